/* tr: translate, squeeze or delete bytes of standard input.
 * Usage: tr [-ct] SET1 SET2 | tr [-c] -d SET1 | tr [-c] -s SET1 |
 *        tr [-c] -ds SET1 SET2 | tr [-ct] -s SET1 SET2
 * Options: -c (use the complement of SET1), -d (delete the bytes of SET1),
 * -s (squeeze runs of one byte of the last set into one), -t (first cut
 * SET1 down to the length of SET2), and their long names, all before the
 * sets. A shorter SET2 is extended with its
 * last byte. In SET2, [:upper:] and [:lower:] must face one of them in
 * SET1 and no other class may appear. */
#include <stdlib.h>
#include <string.h>

#include "charset.h"

/* The rules a translation's sets must follow. */
static void check_translation(const tr_set* from, const tr_set* to, bool complement, bool truncate) {
  if (to->has_equivalence) kit_die(EXIT_FAILURE, "[=c=] expressions may not appear in string2 when translating");
  if (complement && from->has_class) {
    /* A complemented class has no order to map one by one: every byte of
     * it must go to the same one. */
    bool single = to->len > 0 && (!truncate || to->len >= from->len);
    for (size_t i = 1; i < to->len && single; ++i) single = to->bytes[i] == to->bytes[0];
    if (!single) {
      kit_die(EXIT_FAILURE,
              "when translating with complemented character classes,\nstring2 must map all characters "
              "in the domain to one");
    }
  }
  if (to->other_class) {
    kit_die(EXIT_FAILURE,
            "when translating, the only character classes that may appear in string2 are 'upper' and 'lower'");
  }
  for (size_t i = 0; i < to->case_classes && !complement; ++i) {
    if (to->case_class_at[i] > from->len) continue; /* beyond SET1: never reached */
    bool faced = false;
    for (size_t j = 0; j < from->case_classes; ++j) faced |= from->case_class_at[j] == to->case_class_at[i];
    if (!faced) kit_die(EXIT_FAILURE, "misaligned [:upper:] and/or [:lower:] construct");
  }
  if (to->ends_with_class && from->len > to->len && !truncate) {
    kit_die(EXIT_FAILURE,
            "when translating with string1 longer than string2,\nthe latter string must not end with a character "
            "class");
  }
}

/* Whether place i of both sets lies in [:upper:] facing [:upper:], or
 * [:lower:] facing [:lower:]: such a pair maps nothing, so it never undoes
 * an earlier mapping of the same byte. */
static bool same_class_at(const tr_set* from, const tr_set* to, size_t i) {
  for (size_t a = 0; a < from->case_classes; ++a) {
    size_t start = from->case_class_at[a];
    if (i < start || i >= start + 26) continue; /* 26 letters in the C locale */
    for (size_t b = 0; b < to->case_classes; ++b) {
      if (to->case_class_at[b] == start && to->case_class_kind[b] == from->case_class_kind[a]) return true;
    }
  }
  return false;
}

static const kit_long_option long_options[] = {
    {"complement", KIT_NO_ARGUMENT, 'c'},
    {"delete", KIT_NO_ARGUMENT, 'd'},
    {"squeeze-repeats", KIT_NO_ARGUMENT, 's'},
    {"truncate-set1", KIT_NO_ARGUMENT, 't'},
    {NULL, KIT_NO_ARGUMENT, 0},
};

int main(int argc, char** argv) {
  kit_init(argc, argv, "[-cdst] SET1 [SET2]");
  bool complement = false, delete = false, squeeze = false, truncate = false;
  kit_options options;
  kit_options_begin(&options, argc, argv, "cCdst", long_options);
  options.in_order = true; /* as its namesake: a set may start with '-' */
  int option;
  while ((option = kit_next_option(&options)) != -1) {
    switch (option) {
      case 'c':
      case 'C':
        complement = true;
        break;
      case 'd':
        delete = true;
        break;
      case 's':
        squeeze = true;
        break;
      case 't':
        truncate = true;
        break;
      default:
        kit_usage(EXIT_FAILURE);
    }
  }
  char* const* sets = options.operands;
  int operands = (int)options.operand_count;
  bool translate = !delete &&operands == 2;
  int wanted = delete &&squeeze ? 2 : delete ? 1 : squeeze ? (operands >= 2 ? 2 : 1) : 2;
  kit_require_operands(&options, (size_t)wanted);
  kit_check_operands(&options, (size_t)wanted);

  tr_set set1, set2;
  tr_parse_set(sets[0], false, &set1);
  if (complement) tr_complement(&set1);
  memset(&set2, 0, sizeof set2);
  if (operands == 2) tr_parse_set(sets[1], true, &set2);

  unsigned char map[256];
  for (int c = 0; c < 256; ++c) map[c] = (unsigned char)c;
  if (translate) {
    tr_fill(&set2, set1.len);
    check_translation(&set1, &set2, complement, truncate);
    if (truncate && set1.len > set2.len) set1.len = set2.len;
    if (set2.len == 0 && set1.len > 0) kit_die(EXIT_FAILURE, "when not truncating set1, string2 must be non-empty");
    for (size_t i = 0; i < set1.len; ++i) {
      if (!same_class_at(&set1, &set2, i)) map[set1.bytes[i]] = i < set2.len ? set2.bytes[i] : set2.bytes[set2.len - 1];
    }
  } else if (set2.has_fill) {
    kit_die(EXIT_FAILURE, "the [c*] construct may appear in string2 only when translating");
  }
  bool deleted[256], squeezed[256];
  memset(deleted, 0, sizeof deleted);
  memset(squeezed, 0, sizeof squeezed);
  if (delete) tr_members(&set1, deleted);
  if (squeeze) tr_members(operands == 2 ? &set2 : &set1, squeezed);

  int last = -1;
  int c;
  while ((c = getchar()) != EOF) {
    if (deleted[c]) continue;
    int out = map[c];
    if (squeezed[out] && out == last) continue;
    putchar(out);
    last = out;
  }
  int status = kit_close(stdin, "-") ? EXIT_SUCCESS : EXIT_FAILURE;
  return kit_finish(status, EXIT_FAILURE);
}
