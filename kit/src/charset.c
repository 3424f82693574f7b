/* Parsing of tr's sets. */
#include "charset.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

/* Appends without looking for duplicates, because order and repetition count in a set. The
   capacity starts at 256 and doubles, so pointers into bytes may go stale after a call. */
static void add_byte(tr_set* set, unsigned char byte) {
  if (set->len == set->cap) {
    set->cap = set->cap == 0 ? 256 : set->cap * 2;
    set->bytes = kit_realloc(set->bytes, set->cap);
  }
  set->bytes[set->len++] = byte;
}

/* Reads one possibly escaped character at *p and advances past it. */
static unsigned char read_char(const char** p) {
  const char* s = *p;
  if (s[0] != '\\') {
    *p = s + 1;
    return (unsigned char)s[0];
  }
  /* Only the backslash is passed over, so that *p stops at the terminator and the caller's loop
     ends. */
  if (s[1] == '\0') {
    kit_warn("warning: an unescaped backslash at end of string is not portable");
    *p = s + 1;
    return '\\';
  }
  if (s[1] >= '0' && s[1] <= '7') {
    unsigned value = 0;
    int digits = 0;
    for (s += 1; digits < 3 && *s >= '0' && *s <= '7'; ++s, ++digits) {
      unsigned next = value * 8 + (unsigned)(*s - '0');
      /* A digit that would take the value past 255 is left unread. "\400" gives 4, then 32, and
         256 is refused: the result is byte 32, followed by a literal '0'. */
      if (next > 255) break;
      value = next;
    }
    *p = s;
    return (unsigned char)value;
  }
  *p = s + 2;
  switch (s[1]) {
    case 'a':
      return '\a';
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    case 'v':
      return '\v';
    default:
      return (unsigned char)s[1];
  }
}

/* The name lies inside the set's text and has no terminator of its own, so the length is compared
   before the bytes. */
static int (*class_test(const char* name, size_t len))(int) {
  static const struct {
    const char* name;
    int (*test)(int);
  } classes[] = {
      {"alnum", isalnum}, {"alpha", isalpha}, {"blank", isblank}, {"cntrl", iscntrl},
      {"digit", isdigit}, {"graph", isgraph}, {"lower", islower}, {"print", isprint},
      {"punct", ispunct}, {"space", isspace}, {"upper", isupper}, {"xdigit", isxdigit},
  };
  for (size_t i = 0; i < sizeof classes / sizeof classes[0]; ++i) {
    if (strlen(classes[i].name) == len && memcmp(classes[i].name, name, len) == 0) return classes[i].test;
  }
  return NULL;
}

/* [:name:] at p; returns false when p does not start one. An unknown name
 * is an error when `report` is set, else only no class. */
static bool parse_class(const char** p, tr_set* set, bool report) {
  const char* s = *p;
  if (s[0] != '[' || s[1] != ':') return false;
  const char* end = strstr(s + 2, ":]");
  if (end == NULL) return false;
  size_t len = (size_t)(end - (s + 2));
  if (len == 0) kit_die(EXIT_FAILURE, "missing character class name '[::]'");
  int (*test)(int) = class_test(s + 2, len);
  /* *p has not moved yet, so the caller can still try the same text as a repeat. */
  if (test == NULL && !report) return false;
  if (test == NULL) kit_die(EXIT_FAILURE, "invalid character class '%.*s'", (int)len, s + 2);
  set->has_class = true;
  bool upper = test == isupper, lower = test == islower;
  if (upper || lower) {
    if (set->case_classes == TR_MAX_CLASSES) kit_die(EXIT_FAILURE, "too many character classes");
    /* Recorded before the members are added, so it is the index of the first of them. */
    set->case_class_at[set->case_classes] = set->len;
    set->case_class_kind[set->case_classes++] = upper ? 'u' : 'l';
  } else {
    set->other_class = true;
  }
  for (int c = 0; c < 256; ++c) {
    if (test(c)) add_byte(set, (unsigned char)c);
  }
  *p = end + 2;
  return true;
}

/* [=c=] at p; more than one character in it is an error when `report` is
 * set, else only no equivalence class. */
static bool parse_equivalence(const char** p, tr_set* set, bool report) {
  const char* s = *p;
  if (s[0] != '[' || s[1] != '=') return false;
  const char* end = strstr(s + 2, "=]");
  if (end == NULL) return false;
  if (end == s + 2) kit_die(EXIT_FAILURE, "missing equivalence class character '[==]'");
  const char* q = s + 2;
  unsigned char c = read_char(&q);
  /* read_char may take an escape of several characters, so the test is whether it stopped exactly
     at the "=]", not how long the operand is. */
  if (q != end && !report) return false;
  if (q != end)
    kit_die(EXIT_FAILURE, "%.*s: equivalence class operand must be a single character", (int)(end - (s + 2)), s + 2);
  add_byte(set, c);
  set->has_equivalence = true;
  *p = q + 2;
  return true;
}

/* [c*n] or [c*] at p. */
static bool parse_repeat(const char** p, tr_set* set, bool second) {
  const char* s = *p;
  /* With nothing after the '[', read_char would step past the terminator. */
  if (s[0] != '[' || s[1] == '\0') return false;
  const char* q = s + 1;
  unsigned char c = read_char(&q);
  if (*q != '*') return false;
  ++q;
  const char* digits = q;
  /* An escape before the ']' makes it no repeat: "[b*\\9]" is the five
   * characters it shows. */
  q += strcspn(q, "]\\");
  if (*q != ']') return false;
  size_t digit_count = (size_t)(q - digits);
  uintmax_t count = 0;
  if (digit_count > 0) {
    /* A leading 0 makes the count octal, so "[x*010]" is eight x's. */
    int base = digits[0] == '0' ? 8 : 10;
    for (const char* d = digits; d < q; ++d) {
      /* Anything but a digit becomes 10, which is out of range in both bases and so ends in the
         error below. */
      unsigned value = *d >= '0' && *d <= '9' ? (unsigned)(*d - '0') : 10;
      /* The second test runs before the multiplication and keeps count at SIZE_MAX / 2 or less, so
         it cannot wrap. */
      if (value >= (unsigned)base || count > (SIZE_MAX / 2 - value) / (unsigned)base) {
        kit_die(EXIT_FAILURE, "invalid repeat count '%.*s' in [c*n] construct", (int)digit_count, digits);
      }
      count = count * (unsigned)base + value;
    }
  }
  /* Both "[c*]" and an explicit zero such as "[c*0]" come here. No byte is added yet: only the
     position is kept, and later elements are appended as if the repeat were empty, until tr_fill
     opens the gap. */
  if (count == 0) {
    if (!second) kit_die(EXIT_FAILURE, "the [c*] repeat construct may not appear in string1");
    if (set->has_fill) kit_die(EXIT_FAILURE, "only one [c*] repeat construct may appear in string2");
    set->has_fill = true;
    set->fill_at = set->len;
    set->fill_byte = c;
  } else {
    for (uintmax_t i = 0; i < count; ++i) add_byte(set, c);
  }
  *p = q + 1;
  return true;
}

/* Each pass takes one element, trying the bracket forms before a plain character or range. A form
   that does not match leaves p alone, so the next one sees the same text. The old contents of the
   set are overwritten, not freed. */
void tr_parse_set(const char* text, bool second, tr_set* set) {
  memset(set, 0, sizeof *set);
  const char* p = text;
  while (*p != '\0') {
    /* Cleared for every element, so that after the loop it speaks of the last one only. */
    set->ends_with_class = false;
    if (parse_class(&p, set, false)) {
      set->ends_with_class = true;
      continue;
    }
    if (parse_equivalence(&p, set, false)) continue;
    /* Only then a repeat: "[:*3]" and "[=*2]" repeat ':' and '=' even when
     * a ":]" or "=]" follows further on. */
    if (parse_repeat(&p, set, second)) continue;
    parse_class(&p, set, true); /* an unknown class that is no repeat either */
    /* Valid forms were taken above, so these two calls with report set either end the process or
       return false with p unmoved. */
    parse_equivalence(&p, set, true);
    unsigned char first = read_char(&p);
    /* A '-' that ends the text is no range: "a-" is the two bytes 'a' and '-'. */
    if (p[0] == '-' && p[1] != '\0') {
      ++p;
      unsigned char last = read_char(&p);
      if (last < first) {
        kit_die(EXIT_FAILURE, "range-endpoints of '%c-%c' are in reverse collating sequence order", first, last);
      }
      /* The counter is wider than a byte; an unsigned char could never exceed a last of 255 and
         the loop would not end. */
      for (unsigned c = first; c <= last; ++c) add_byte(set, (unsigned char)c);
      continue;
    }
    add_byte(set, first);
  }
}

/* The membership table is taken before len is reset, since add_byte then overwrites the same
   array. */
void tr_complement(tr_set* set) {
  bool member[256];
  tr_members(set, member);
  set->len = 0;
  for (int c = 0; c < 256; ++c) {
    if (!member[c]) add_byte(set, (unsigned char)c);
  }
  /* The recorded positions refer to the old byte order and mean nothing in the new one. */
  set->case_classes = 0;
  set->other_class = false;
  set->ends_with_class = false;
}

/* For "a[b*]c" and length 5, len is 2 and fill_at 1, so extra is 3 and tail 1: the 'c' moves from
   index 1 to 4 and three b's fill the gap, giving "abbbc". */
void tr_fill(tr_set* set, size_t length) {
  if (!set->has_fill) return;
  set->has_fill = false;
  if (set->len >= length) return;
  size_t extra = length - set->len;
  size_t tail = set->len - set->fill_at;
  /* The zeros only make room and raise len; the move and the fill below overwrite them. */
  for (size_t i = 0; i < extra; ++i) add_byte(set, 0);
  memmove(set->bytes + set->fill_at + extra, set->bytes + set->fill_at, tail);
  memset(set->bytes + set->fill_at, set->fill_byte, extra);
  for (size_t i = 0; i < set->case_classes; ++i) {
    /* A class that starts right at the fill point has moved too, hence >= and not >. */
    if (set->case_class_at[i] >= set->fill_at) set->case_class_at[i] += extra;
  }
}

void tr_members(const tr_set* set, bool member[256]) {
  memset(member, 0, 256 * sizeof member[0]);
  for (size_t i = 0; i < set->len; ++i) member[set->bytes[i]] = true;
}
