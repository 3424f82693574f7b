/* Parsing and use of expand's tab stops. */
#include "tabstops.h"

#include <stdlib.h>
#include <string.h>

static uintmax_t* stops;
static size_t stop_count;
static size_t stop_cap;
/* After the last stop: '/' for every multiple of repeat_size, '+' for
 * every repeat_size columns from the last stop, 0 for single blanks. */
static char repeat_kind;
static uintmax_t repeat_size;

/* Reads the number at p (its length is len) into *value. */
static uintmax_t read_value(const char* p, size_t len) {
  char digits[64];
  if (len >= sizeof digits) kit_die(EXIT_FAILURE, "tab stop is too large '%.*s'", (int)len, p);
  memcpy(digits, p, len);
  digits[len] = '\0';
  uintmax_t value = 0;
  if (len > 0 && (kit_parse_unsigned(digits, &value) != KIT_NUMBER_OK || value > UINTMAX_MAX / 2)) {
    kit_die(EXIT_FAILURE, "tab stop is too large '%s'", digits);
  }
  return value;
}

static void add_stop(uintmax_t value) {
  if (value == 0) kit_die(EXIT_FAILURE, "tab size cannot be 0");
  if (stop_count > 0 && value <= stops[stop_count - 1]) kit_die(EXIT_FAILURE, "tab sizes must be ascending");
  if (stop_count == stop_cap) {
    stop_cap = stop_cap == 0 ? 8 : stop_cap * 2;
    stops = kit_realloc(stops, stop_cap * sizeof *stops);
  }
  stops[stop_count++] = value;
}

void tab_parse(const char* text) {
  for (const char* p = text; *p != '\0';) {
    if (*p == ',' || *p == ' ' || *p == '\t') {
      ++p;
      continue;
    }
    if (repeat_kind != 0) kit_die(EXIT_FAILURE, "'%c' specifier only allowed with the last value", repeat_kind);
    char kind = *p == '/' || *p == '+' ? *p++ : 0;
    size_t len = strspn(p, "0123456789");
    if (p[len] == '/' || p[len] == '+') {
      kit_die(EXIT_FAILURE, "'%c' specifier not at start of number: '%s'", p[len], p + len);
    }
    if (len == 0 && kind == 0) kit_die(EXIT_FAILURE, "tab size contains invalid character(s): '%s'", p);
    uintmax_t value = read_value(p, len);
    if (kind != 0) {
      repeat_kind = kind;
      repeat_size = value;
    } else {
      add_stop(value);
    }
    p += len;
  }
}

uintmax_t tab_next(uintmax_t column) {
  if (repeat_size == 0 && stop_count <= 1) { /* "/0" or "+0" repeats nothing */
    uintmax_t size = stop_count == 0 ? 8 : stops[0];
    return column + size - column % size;
  }
  for (size_t i = 0; i < stop_count; ++i) {
    if (stops[i] > column) return stops[i];
  }
  if (repeat_size == 0) return column + 1;
  if (repeat_kind == '/') return column + repeat_size - column % repeat_size;
  uintmax_t last = stop_count > 0 ? stops[stop_count - 1] : 0;
  return last + ((column - last) / repeat_size + 1) * repeat_size;
}
