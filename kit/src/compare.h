/* Line comparison of sort: keys, their options and the last resort. */
#ifndef COMPARE_H
#define COMPARE_H

#include "kit.h"

typedef struct {
  size_t start_field, start_char; /* from 1; start_char 0 means 1 */
  size_t end_field, end_char;     /* end_field 0: to the end of the line; end_char 0: end of that field */
  bool skip_start_blanks, skip_end_blanks;
  bool fold, numeric, reverse;
} sort_key;

typedef struct {
  sort_key* keys;
  size_t key_count;
  int separator;    /* -t, or -1 for blank-to-non-blank transitions */
  bool last_resort; /* compare whole lines when all keys are equal */
  bool reverse;     /* -r: also turns the last resort around */
} sort_order;

/* Parses a -k argument: F[.C][bfnr][,F[.C][bfnr]]. A key without options of
 * its own takes the global ones. Ends the process with status 2 for an
 * invalid key. */
void sort_parse_key(const char* text, sort_key* key, bool* has_options);

/* <0, 0 or >0 as line a sorts before, with or after line b. */
int sort_compare(const sort_order* order, const kit_line* a, const kit_line* b);

/* The same without the last resort: whether two lines are equal for -u. */
int sort_compare_keys(const sort_order* order, const kit_line* a, const kit_line* b);

#endif
