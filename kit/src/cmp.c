/* cmp: compare two files byte by byte.
 * Usage: cmp [-b] [-l | -s] [-i SKIP[:SKIP2]] [-n LIMIT] FILE1 [FILE2 [SKIP1 [SKIP2]]]
 * Options: -b (also show the differing bytes), -l (list every difference:
 * offset and both bytes in octal), -s (say nothing, only the status),
 * -i SKIP (skip that many bytes of both files, or SKIP1:SKIP2 for each),
 * -n LIMIT (compare at most LIMIT bytes). A missing FILE2, or "-", is
 * standard input. Status: 0 when equal, 1 when different, 2 on trouble. */
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "kit.h"

enum { SAME = 0, DIFFERENT = 1, TROUBLE = 2 };

static bool show_bytes, list_all, silent;

static _Noreturn void usage_error(void) { kit_usage(TROUBLE); }

static uintmax_t parse_size(const char* text, const char* what) {
  uintmax_t value;
  if (kit_parse_unsigned(text, &value) != KIT_NUMBER_OK) {
    kit_warn("invalid %s value '%s'", what, text);
    usage_error();
  }
  return value;
}

/* The byte the way -b shows it: ^X for control bytes, M- for the upper half. */
static void notation(int c, char out[8]) {
  char* p = out;
  if (c >= 128) {
    *p++ = 'M';
    *p++ = '-';
    c -= 128;
  }
  if (c < 32) {
    *p++ = '^';
    *p++ = (char)(c + 64);
  } else if (c == 127) {
    *p++ = '^';
    *p++ = '?';
  } else {
    *p++ = (char)c;
  }
  *p = '\0';
}

/* How many bytes can be compared at most, for the width of -l offsets:
 * the smallest remaining size of a regular file, and the limit. */
static int offset_width(FILE* files[2], const uintmax_t skip[2], bool limited, uintmax_t limit) {
  uintmax_t most = limited ? limit : UINTMAX_MAX;
  bool known = limited;
  for (int i = 0; i < 2; ++i) {
    struct stat status;
    if (fstat(fileno(files[i]), &status) == 0 && S_ISREG(status.st_mode)) {
      uintmax_t size = (uintmax_t)status.st_size;
      size = size > skip[i] ? size - skip[i] : 0;
      if (!known || size < most) most = size;
      known = true;
    }
  }
  if (!known) most = INTMAX_MAX;
  int digits = 1;
  for (; most >= 10; most /= 10) ++digits;
  return digits;
}

static bool skip_bytes(FILE* file, uintmax_t count) {
  for (; count > 0; --count) {
    if (getc(file) == EOF) return false;
  }
  return true;
}

static const kit_long_option long_options[] = {
    {"print-bytes", KIT_NO_ARGUMENT, 'b'},
    {"print-chars", KIT_NO_ARGUMENT, 'b'},
    {"ignore-initial", KIT_REQUIRED_ARGUMENT, 'i'},
    {"verbose", KIT_NO_ARGUMENT, 'l'},
    {"bytes", KIT_REQUIRED_ARGUMENT, 'n'},
    {"quiet", KIT_NO_ARGUMENT, 's'},
    {"silent", KIT_NO_ARGUMENT, 's'},
    {NULL, KIT_NO_ARGUMENT, 0},
};

/* The end-of-file report when one file is a prefix of the other: where the
 * shorter one ended, and in which line, or after which whole lines. */
static void report_eof(const char* name, uintmax_t offset, uintmax_t newlines, bool after_newline) {
  if (offset == 0) {
    kit_warn("EOF on %s which is empty", name);
  } else if (list_all) {
    kit_warn("EOF on %s after byte %ju", name, offset);
  } else if (after_newline) {
    kit_warn("EOF on %s after byte %ju, line %ju", name, offset, newlines);
  } else {
    kit_warn("EOF on %s after byte %ju, in line %ju", name, offset, newlines + 1);
  }
}

int main(int argc, char** argv) {
  kit_init(argc, argv, "[-b] [-l | -s] [-i SKIP[:SKIP2]] [-n LIMIT] FILE1 [FILE2 [SKIP1 [SKIP2]]]");
  uintmax_t skip[2] = {0, 0};
  uintmax_t limit = 0;
  bool limited = false;
  kit_options options;
  kit_options_begin(&options, argc, argv, "bli:n:s", long_options);
  options.failure = TROUBLE;
  int option;
  while ((option = kit_next_option(&options)) != -1) {
    switch (option) {
      case 'b':
        show_bytes = true;
        break;
      case 'l':
        list_all = true;
        break;
      case 's':
        silent = true;
        break;
      case 'n':
        limit = parse_size(options.argument, "--bytes");
        limited = true;
        break;
      case 'i': {
        char* colon = strchr(options.argument, ':');
        if (colon != NULL) *colon = '\0';
        skip[0] = parse_size(options.argument, "--ignore-initial");
        skip[1] = colon != NULL ? parse_size(colon + 1, "--ignore-initial") : skip[0];
        break;
      }
      default:
        usage_error();
    }
  }
  if (list_all && silent) {
    kit_warn("options -l and -s are incompatible");
    usage_error();
  }
  size_t operands = options.operand_count;
  char** operand = options.operands;
  kit_require_operands(&options, 1);
  kit_check_operands(&options, 4);
  const char* names[2] = {operand[0], operands >= 2 ? operand[1] : "-"};
  if (operands >= 3) skip[0] = parse_size(operand[2], "--ignore-initial");
  if (operands >= 4) skip[1] = parse_size(operand[3], "--ignore-initial");

  FILE* files[2];
  for (int i = 0; i < 2; ++i) {
    /* -s keeps even this quiet: the status tells. */
    files[i] = silent ? (strcmp(names[i], "-") == 0 ? stdin : fopen(names[i], "r")) : kit_open(names[i]);
    if (files[i] == NULL) return TROUBLE;
  }
  struct stat first, second;
  if (fstat(fileno(files[0]), &first) == 0 && fstat(fileno(files[1]), &second) == 0 && first.st_dev == second.st_dev &&
      first.st_ino == second.st_ino && skip[0] == skip[1]) {
    return kit_finish(SAME, TROUBLE); /* a file is equal to itself */
  }
  int width = list_all ? offset_width(files, skip, limited, limit) : 0;
  bool ended[2];
  for (int i = 0; i < 2; ++i) ended[i] = !skip_bytes(files[i], skip[i]);

  int status = SAME;
  uintmax_t offset = 0, newlines = 0;
  bool after_newline = false; /* the last byte both files had was a newline */
  int eof_file = -1;
  while (!limited || offset < limit) {
    int a = ended[0] ? EOF : getc(files[0]);
    int b = ended[1] ? EOF : getc(files[1]);
    if (a == EOF || b == EOF) {
      if (a != b) eof_file = a == EOF ? 0 : 1;
      break;
    }
    ++offset;
    if (a != b) {
      status = DIFFERENT;
      if (silent) break;
      char na[8], nb[8];
      notation(a, na);
      notation(b, nb);
      if (list_all) {
        if (show_bytes) {
          printf("%*ju %3o %-4s %3o %s\n", width, offset, (unsigned)a, na, (unsigned)b, nb);
        } else {
          printf("%*ju %3o %3o\n", width, offset, (unsigned)a, (unsigned)b);
        }
        continue;
      }
      if (show_bytes) {
        printf("%s %s differ: byte %ju, line %ju is %3o %s %3o %s\n", names[0], names[1], offset, newlines + 1, (unsigned)a, na,
               (unsigned)b, nb);
      } else {
        printf("%s %s differ: char %ju, line %ju\n", names[0], names[1], offset, newlines + 1);
      }
      break;
    }
    after_newline = a == '\n';
    if (after_newline) ++newlines;
  }
  for (int i = 0; i < 2; ++i) {
    bool again = i == 1 && files[1] == files[0];
    if (!again && !kit_close(files[i], names[i])) status = TROUBLE;
  }
  if (status != TROUBLE && eof_file >= 0) {
    /* One file is a prefix of the other: a difference, told on stderr. */
    if (!silent) report_eof(names[eof_file], offset, newlines, after_newline);
    status = DIFFERENT;
  }
  return kit_finish(status, TROUBLE);
}
