/* Parsing and use of expand's tab stops. */
#include "tabstops.h"

#include <stdlib.h>
#include <string.h>

static uintmax_t* stops;
static size_t stop_count;
static size_t stop_cap;

void tab_parse(const char* text) {
  for (const char* p = text; *p != '\0';) {
    if (*p == ',' || *p == ' ' || *p == '\t') {
      ++p;
      continue;
    }
    size_t len = strspn(p, "0123456789");
    if (len == 0) kit_die(EXIT_FAILURE, "tab size contains invalid character(s): '%s'", p);
    char digits[64];
    if (len >= sizeof digits) kit_die(EXIT_FAILURE, "tab stop is too large '%.*s'", (int)len, p);
    memcpy(digits, p, len);
    digits[len] = '\0';
    uintmax_t value;
    if (kit_parse_unsigned(digits, &value) != KIT_NUMBER_OK || value > UINTMAX_MAX / 2) {
      kit_die(EXIT_FAILURE, "tab stop is too large '%s'", digits);
    }
    if (value == 0) kit_die(EXIT_FAILURE, "tab size cannot be 0");
    if (stop_count > 0 && value <= stops[stop_count - 1]) kit_die(EXIT_FAILURE, "tab sizes must be ascending");
    if (stop_count == stop_cap) {
      stop_cap = stop_cap == 0 ? 8 : stop_cap * 2;
      stops = kit_realloc(stops, stop_cap * sizeof *stops);
    }
    stops[stop_count++] = value;
    p += len;
  }
}

uintmax_t tab_next(uintmax_t column) {
  if (stop_count <= 1) {
    uintmax_t size = stop_count == 0 ? 8 : stops[0];
    return column + size - column % size;
  }
  for (size_t i = 0; i < stop_count; ++i) {
    if (stops[i] > column) return stops[i];
  }
  return column + 1;
}
