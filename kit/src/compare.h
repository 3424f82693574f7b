/* Line comparison of sort: keys, their options and the last resort. */
#ifndef COMPARE_H
#define COMPARE_H

#include "kit.h"

/* How a key's text is ordered. */
enum sort_type {
  SORT_TEXT,    /* bytes, after -f, -d and -i */
  SORT_NUMERIC, /* -n: [blanks][-]digits[.digits] */
  SORT_GENERAL, /* -g: floating point as strtold reads it */
  SORT_HUMAN,   /* -h: -n with a K, M, G, ... suffix */
  SORT_MONTH,   /* -M: JAN < ... < DEC, anything else first */
  SORT_VERSION, /* -V: digit runs by value, as version numbers */
  SORT_RANDOM,  /* -R: by a keyed hash, so that equal keys stay together */
};

typedef struct {
  size_t start_field, start_char; /* from 1; start_char 0 means 1 */
  size_t end_field, end_char;     /* end_field 0: to the end of the line; end_char 0: end of that field */
  bool skip_start_blanks, skip_end_blanks;
  bool fold, dictionary, printable, reverse;
  enum sort_type type;     /* the last ordering given; -R wins over -V */
  unsigned char orderings; /* a bit (1 << type) for each ordering given */
} sort_key;

typedef struct {
  sort_key* keys;
  size_t key_count;
  int separator;          /* -t, or -1 for blank-to-non-blank transitions */
  bool last_resort;       /* compare whole lines when all keys are equal */
  bool reverse;           /* -r: also turns the last resort around */
  uint64_t random_key[2]; /* the key of -R's hash */
} sort_order;

/* Applies one ordering option letter (b d f g h i M n R r V) to a key; false
 * for any other letter. `end` says that it follows the end position, where
 * 'b' skips the blanks before the end instead of the start. */
bool sort_key_option(sort_key* key, char letter, bool end);

/* Ends the process with status 2 when the key's options cannot go together
 * (two orderings other than -R with -V, or -d/-i with a numeric one or -M). */
void sort_check_key(const sort_key* key);

/* The number of bytes of random data that -R's hash key is made of. */
enum { SORT_RANDOM_KEY_SIZE = 16 };

/* Makes `bytes` (SORT_RANDOM_KEY_SIZE of them) the key of -R's hash. */
void sort_set_random_key(sort_order* order, const unsigned char* bytes);

/* Parses a -k argument: F[.C][OPTS][,F[.C][OPTS]], each number after
 * optional white space and '+'. `has_options` tells whether it named any
 * option; a key without options of its own takes the global ones. Ends the
 * process with status 2 for an invalid key. */
void sort_parse_key(const char* text, sort_key* key, bool* has_options);

/* The traditional form of a key: +F[.C][OPTS], fields and characters
 * counted from 0, optionally followed by its end -F[.C][OPTS]. Each returns
 * false, changing nothing, when the text is not of that form. */
bool sort_parse_old_start(const char* text, sort_key* key, bool* has_options);
bool sort_parse_old_end(const char* text, sort_key* key, bool* has_options);

/* <0, 0 or >0 as line a sorts before, with or after line b. */
int sort_compare(const sort_order* order, const kit_line* a, const kit_line* b);

/* When the first key compares as its bytes (after -b and -f; not with -d,
 * -i or an ordering), lines whose sort_key_prefix differ compare as those
 * prefixes do, whatever follows: returns 1 then, or -1 when the key is
 * reversed; 0 when the first key compares otherwise. */
int sort_prefix_direction(const sort_order* order);

/* The first eight bytes of the first key of `line`, folded as -f asks, the
 * first one highest and zeros after a shorter key; equal prefixes tell
 * nothing. */
uint64_t sort_key_prefix(const sort_order* order, const kit_line* line);

/* The same without the last resort: whether two lines are equal for -u. */
int sort_compare_keys(const sort_order* order, const kit_line* a, const kit_line* b);

#endif
