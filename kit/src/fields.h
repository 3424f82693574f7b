/* Position lists of cut: "N", "N-", "-M" and "N-M" items separated by
 * commas or blanks, numbered from 1. A parsed list is sorted, with the
 * ranges that overlap merged into one. */
#ifndef FIELDS_H
#define FIELDS_H

#include "kit.h"

typedef struct {
  size_t low;
  size_t high; /* SIZE_MAX for an open end */
} cut_range;

typedef struct {
  cut_range* ranges;
  size_t count;
} cut_list;

/* Parses a list; `fields` only changes the wording of errors. Ends the
 * process with status 1 and a message for an invalid list. */
void cut_parse_list(const char* text, bool fields, cut_list* list);

/* Replaces the list by the positions that are not in it. */
void cut_complement(cut_list* list);

/* The index of the range that holds position `n` (from 1), or SIZE_MAX
 * when no range holds it. */
size_t cut_range_of(const cut_list* list, size_t n);

#endif
