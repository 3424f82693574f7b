/* Parsing of cut's position lists. */
#include "fields.h"

#include <stdlib.h>
#include <string.h>

/* Turns the text of a position list into sorted ranges that share no position, and finds the range
   that holds a given position. cut_parse_list reads the items through read_position, collects them
   in a growing array and finishes with merge_ranges; cut_complement and cut_range_of rely on the
   resulting order. An invalid list ends the process, so callers get no failure result to check. */
static _Noreturn void list_error(const char* message) {
  kit_warn("%s", message);
  kit_usage(EXIT_FAILURE);
}

/* Set by cut_parse_list before it reads any position, since read_position needs it to word its
   message. */
static bool list_fields;

static void merge_ranges(cut_list* list);

/* Reads a position; an empty text is not one. */
static bool read_position(const char** at, size_t* value) {
  const char* p = *at;
  size_t result = 0;
  if (*p < '0' || *p > '9') return false;
  for (; *p >= '0' && *p <= '9'; ++p) {
    size_t digit = (size_t)(*p - '0');
    /* Tested before multiplying, so nothing wraps. The largest position accepted is SIZE_MAX - 1,
       because SIZE_MAX marks an open end. */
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
    /* read_position leaves its target alone when there are no digits, so "4-" keeps SIZE_MAX as
       its high end. */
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
    /* Past a separator another item must follow: "1," or "1,,2" meets an empty item and is
       rejected. */
    ++p;
  }
  merge_ranges(list);
}

static int by_low(const void* a, const void* b) {
  const cut_range* x = a;
  const cut_range* y = b;
  return x->low < y->low ? -1 : x->low > y->low ? 1 : 0;
}

/* Ranges that share a position become one; ranges that only touch stay
 * apart, since an output delimiter goes between them. */
static void merge_ranges(cut_list* list) {
  /* With the lows in order, each range need only be compared with the last one kept: 6-8,2-5,1-3
     becomes 1-5 and 6-8. */
  qsort(list->ranges, list->count, sizeof *list->ranges, by_low);
  size_t kept = 0;
  for (size_t i = 0; i < list->count; ++i) {
    cut_range range = list->ranges[i];
    if (kept > 0 && range.low <= list->ranges[kept - 1].high) {
      if (range.high > list->ranges[kept - 1].high) list->ranges[kept - 1].high = range.high;
    } else {
      list->ranges[kept++] = range;
    }
  }
  list->count = kept;
}

/* Needs sorted ranges: 2-3 and 5 give 1-1, 4-4 and 6 to the open end. A list covering everything
   leaves a count of 0. */
void cut_complement(cut_list* list) {
  cut_range* gaps = kit_alloc((list->count + 1) * sizeof *gaps);
  size_t count = 0;
  size_t next = 1; /* the first position not yet accounted for; 0 once the end is reached */
  for (size_t i = 0; i < list->count && next != 0; ++i) {
    if (list->ranges[i].low > next) {
      gaps[count].low = next;
      gaps[count++].high = list->ranges[i].low - 1;
    }
    next = list->ranges[i].high == SIZE_MAX ? 0 : list->ranges[i].high + 1;
  }
  if (next != 0) {
    gaps[count].low = next;
    gaps[count++].high = SIZE_MAX;
  }
  free(list->ranges);
  list->ranges = gaps;
  list->count = count;
}

size_t cut_range_of(const cut_list* list, size_t n) {
  for (size_t i = 0; i < list->count; ++i) {
    /* The later ranges start higher still, so none can hold n. */
    if (n < list->ranges[i].low) break;
    if (n <= list->ranges[i].high) return i;
  }
  return SIZE_MAX;
}
