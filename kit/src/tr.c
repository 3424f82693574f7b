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

typedef struct {
  bool complement, delete, squeeze, truncate;
  char* const* sets;
  int operands;
} settings;

static settings parse_command_line(int argc, char** argv) {
  settings s = {0};
  kit_options options;
  kit_options_begin(&options, argc, argv, "cCdst", long_options);
  options.in_order = true; /* as its namesake: a set may start with '-' */
  int option;
  while ((option = kit_next_option(&options)) != -1) {
    switch (option) {
      case 'c':
      case 'C':
        s.complement = true;
        break;
      case 'd':
        s.delete = true;
        break;
      case 's':
        s.squeeze = true;
        break;
      case 't':
        s.truncate = true;
        break;
      default:
        kit_usage(EXIT_FAILURE);
    }
  }
  s.sets = options.operands;
  s.operands = (int)options.operand_count;
  int wanted = s.delete &&s.squeeze ? 2 : s.delete ? 1 : s.squeeze ? (s.operands >= 2 ? 2 : 1) : 2;
  kit_require_operands(&options, (size_t)wanted);
  kit_check_operands(&options, (size_t)wanted);
  return s;
}

/* What happens to each byte: its replacement, whether it is deleted, and
 * whether a run of it is squeezed to one. */
typedef struct {
  unsigned char map[256];
  bool deleted[256], squeezed[256];
  bool plain; /* translation only: no byte is deleted or squeezed */
} tables;

static void make_tables(const settings* s, tables* t) {
  tr_set set1, set2;
  tr_parse_set(s->sets[0], false, &set1);
  if (s->complement) tr_complement(&set1);
  memset(&set2, 0, sizeof set2);
  if (s->operands == 2) tr_parse_set(s->sets[1], true, &set2);

  for (int c = 0; c < 256; ++c) t->map[c] = (unsigned char)c;
  if (!s->delete &&s->operands == 2) {
    tr_fill(&set2, set1.len);
    check_translation(&set1, &set2, s->complement, s->truncate);
    if (s->truncate && set1.len > set2.len) set1.len = set2.len;
    if (set2.len == 0 && set1.len > 0) kit_die(EXIT_FAILURE, "when not truncating set1, string2 must be non-empty");
    for (size_t i = 0; i < set1.len; ++i) {
      if (!same_class_at(&set1, &set2, i)) {
        t->map[set1.bytes[i]] = i < set2.len ? set2.bytes[i] : set2.bytes[set2.len - 1];
      }
    }
  } else if (set2.has_fill) {
    kit_die(EXIT_FAILURE, "the [c*] construct may appear in string2 only when translating");
  }
  memset(t->deleted, 0, sizeof t->deleted);
  memset(t->squeezed, 0, sizeof t->squeezed);
  if (s->delete) tr_members(&set1, t->deleted);
  if (s->squeeze) tr_members(s->operands == 2 ? &set2 : &set1, t->squeezed);
  t->plain = !s->delete &&!s->squeeze;
}

/* Translates a block into `out`; returns how many bytes it holds. `last`
 * is the last byte written, across blocks, for squeezing. */
static size_t translate(const tables* t, const unsigned char* in, size_t count, char* out, int* last) {
  if (t->plain) {
    for (size_t i = 0; i < count; ++i) out[i] = (char)t->map[in[i]];
    return count;
  }
  size_t kept = 0;
  for (size_t i = 0; i < count; ++i) {
    if (t->deleted[in[i]]) continue;
    int c = t->map[in[i]];
    if (t->squeezed[c] && c == *last) continue;
    out[kept++] = (char)c;
    *last = c;
  }
  return kept;
}

int main(int argc, char** argv) {
  kit_init(argc, argv, "[-cdst] SET1 [SET2]");
  settings s = parse_command_line(argc, argv);
  tables t;
  make_tables(&s, &t);
  kit_input input;
  kit_input_open(&input, "-");
  char* out = kit_alloc(KIT_BLOCK);
  int last = -1;
  const char* block;
  size_t got;
  while ((got = kit_input_block(&input, &block)) > 0) {
    kit_write(out, translate(&t, (const unsigned char*)block, got, out, &last));
  }
  free(out);
  int status = kit_input_close(&input) ? EXIT_SUCCESS : EXIT_FAILURE;
  return kit_finish(status, EXIT_FAILURE);
}
