/* The character sets of tr: literal bytes, escapes (\\ \a \b \f \n \r \t
 * \v \NNN), ranges (a-z), classes ([:alpha:] ...), equivalence classes
 * ([=c=], which is c itself) and repeats ([c*n], and [c*] in the second
 * set only, which fills it to the length of the first). */
#ifndef CHARSET_H
#define CHARSET_H

#include "kit.h"

enum { TR_MAX_CLASSES = 64 };

typedef struct {
  unsigned char* bytes; /* the set's bytes in order, repeats kept */
  size_t len;
  size_t cap;
  /* Where [:upper:] and [:lower:] start, for the alignment rule. */
  size_t case_class_at[TR_MAX_CLASSES];
  char case_class_kind[TR_MAX_CLASSES]; /* 'u' or 'l' */
  size_t case_classes;
  bool other_class;     /* a class other than upper and lower appears */
  bool has_class;       /* any class appears (kept by tr_complement) */
  bool has_equivalence; /* a [=c=] appears */
  bool ends_with_class; /* the last element is a class */
  bool has_fill;        /* a [c*] waits for tr_fill */
  size_t fill_at;
  unsigned char fill_byte;
} tr_set;

/* Parses a set operand. `second` allows [c*]. Ends the process with
 * status 1 and a message for an invalid set. */
void tr_parse_set(const char* text, bool second, tr_set* set);

/* Replaces the set by its complement: every byte not in it, ascending. */
void tr_complement(tr_set* set);

/* Expands a [c*] so that the set has `length` bytes (none when it is
 * already that long). */
void tr_fill(tr_set* set, size_t length);

/* A table of the bytes in the set. */
void tr_members(const tr_set* set, bool member[256]);

#endif
