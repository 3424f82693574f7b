/* Parsing of cut's position lists. */
#include "fields.h"

#include <stdlib.h>
#include <string.h>

static _Noreturn void list_error(const char* message) {
  kit_warn("%s", message);
  kit_usage(EXIT_FAILURE);
}

static bool list_fields;

/* Reads a position; an empty text is not one. */
static bool read_position(const char** at, size_t* value) {
  const char* p = *at;
  size_t result = 0;
  if (*p < '0' || *p > '9') return false;
  for (; *p >= '0' && *p <= '9'; ++p) {
    size_t digit = (size_t)(*p - '0');
    if (result > (SIZE_MAX - 1 - digit) / 10) {
      kit_warn("%s number '%.*s' is too large", list_fields ? "field" : "byte/character",
               (int)strspn(*at, "0123456789"), *at);
      kit_usage(EXIT_FAILURE);
    }
    result = result * 10 + digit;
  }
  *at = p;
  *value = result;
  return true;
}

void cut_parse_list(const char* text, bool fields, cut_list* list) {
  const char* numbered = fields ? "fields are numbered from 1" : "byte/character positions are numbered from 1";
  list_fields = fields;
  list->ranges = NULL;
  list->count = 0;
  size_t cap = 0;
  const char* p = text;
  for (;;) {
    cut_range range = {1, SIZE_MAX};
    bool has_low = read_position(&p, &range.low);
    if (has_low && range.low == 0) list_error(numbered);
    if (*p == '-') {
      ++p;
      bool has_high = read_position(&p, &range.high);
      if (!has_low && !has_high) list_error("invalid range with no endpoint: -");
      if (has_high && range.high == 0) list_error(numbered);
      if (!has_low) range.low = 1;
      if (range.high < range.low) list_error("invalid decreasing range");
    } else if (!has_low) {
      list_error(fields ? "invalid field value" : "invalid byte or character range");
    } else {
      range.high = range.low;
    }
    if (*p != '\0' && *p != ',' && *p != ' ' && *p != '\t') {
      list_error(fields ? "invalid field value" : "invalid byte or character range");
    }
    if (list->count == cap) {
      cap = cap == 0 ? 8 : cap * 2;
      list->ranges = kit_realloc(list->ranges, cap * sizeof *list->ranges);
    }
    list->ranges[list->count++] = range;
    if (*p == '\0') break;
    ++p;
  }
}

bool cut_selected(const cut_list* list, size_t n) {
  for (size_t i = 0; i < list->count; ++i) {
    if (n >= list->ranges[i].low && n <= list->ranges[i].high) return true;
  }
  return false;
}
