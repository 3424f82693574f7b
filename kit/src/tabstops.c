/* Parsing and use of expand's tab stops. */
#include "tabstops.h"

#include <stdlib.h>
#include <string.h>

static uintmax_t* stops;
static size_t stop_count;
static size_t stop_cap;
/* After the last stop: '/' for every multiple of repeat_size, '+' for
 * every repeat_size columns from the last stop; single blanks when
 * repeat_size is 0. */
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

/* The size after a specifier. A size of 0 sets nothing; the size of a
 * kind is only given once, and '/' and '+' do not go together. */
static void set_repeat(char kind, uintmax_t size) {
  if (repeat_size != 0 && repeat_kind == kind) {
    kit_die(EXIT_FAILURE, "'%c' specifier only allowed with the last value", kind);
  }
  if (size == 0) return;
  if (repeat_size != 0) kit_die(EXIT_FAILURE, "'/' specifier is mutually exclusive with '+'");
  repeat_kind = kind;
  repeat_size = size;
}

void tab_parse(const char* text) {
  /* A '/' or '+' waits for the next number, separators or not; of several
   * in a row the last one counts, one that no number follows is ignored,
   * and one followed by 0 waits on for the next number. A repeat must be
   * its list's last number, though a later list may still add stops
   * before it. */
  char kind = 0;
  bool repeat_in_list = false;
  for (const char* p = text; *p != '\0';) {
    if (*p == ',' || *p == ' ' || *p == '\t') {
      ++p;
      continue;
    }
    if (*p == '/' || *p == '+') {
      kind = *p++;
      continue;
    }
    size_t len = strspn(p, "0123456789");
    if (p[len] == '/' || p[len] == '+') {
      kit_die(EXIT_FAILURE, "'%c' specifier not at start of number: '%s'", p[len], p + len);
    }
    if (len == 0) kit_die(EXIT_FAILURE, "tab size contains invalid character(s): '%s'", p);
    uintmax_t value = read_value(p, len);
    p += len;
    if (kind != 0) {
      set_repeat(kind, value);
      if (value == 0) continue; /* the specifier still waits for a size */
      repeat_in_list = true;
    } else if (repeat_in_list) {
      kit_die(EXIT_FAILURE, "'%c' specifier only allowed with the last value", repeat_kind);
    } else {
      add_stop(value);
    }
    kind = 0;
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
