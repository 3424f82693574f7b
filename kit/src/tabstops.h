/* Tab stops of expand: one size N (a stop every N columns) or an
 * ascending list of columns, after the last of which a tab is one blank,
 * unless the list ends with /N (then a stop at every multiple of N) or +N
 * (a stop every N columns after the last one). */
#ifndef TABSTOPS_H
#define TABSTOPS_H

#include "kit.h"

/* Parses a list (several calls add to one list) of numbers separated by
 * commas or blanks; ends the process with status 1 and a message for an
 * invalid one. */
void tab_parse(const char* text);

/* The column the next tab moves to from `column` (columns from 0). */
uintmax_t tab_next(uintmax_t column);

#endif
