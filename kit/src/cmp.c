/* cmp: compare two files byte by byte.
 * Usage: cmp [-b] [-l | -s] [-i SKIP[:SKIP2]] [-n LIMIT] FILE1 [FILE2 [SKIP1 [SKIP2]]]
 * Options: -b (also show the differing bytes), -l (list every difference:
 * offset and both bytes in octal), -s (say nothing, only the status),
 * -i SKIP (skip that many bytes of both files, or SKIP1:SKIP2 for each),
 * -n LIMIT (compare at most LIMIT bytes). A missing FILE2, or "-", is
 * standard input. Status: 0 when equal, 1 when different, 2 on trouble. */
#include <ctype.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kit.h"

enum { SAME = 0, DIFFERENT = 1, TROUBLE = 2 };

typedef struct {
  bool show_bytes, list_all, silent;
  uintmax_t skip[2];
  bool limited;
  uintmax_t limit;
  const char* names[2];
} settings;

static _Noreturn void usage_error(void) { kit_usage(TROUBLE); }

static int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

/* An offset or count as C writes an integer constant: leading blanks and a
 * sign, then decimal digits, an octal number after a 0, or a hexadecimal
 * one after 0x. It must fit in intmax_t; the sign may only be '-' before
 * zero. */
static bool parse_number(const char* text, uintmax_t* value) {
  while (isspace((unsigned char)*text)) ++text;
  bool negative = *text == '-';
  if (*text == '+' || *text == '-') ++text;
  unsigned base = 10;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text += 2;
  } else if (text[0] == '0') {
    base = 8;
  }
  if (*text == '\0') return false;
  uintmax_t sum = 0;
  for (; *text != '\0'; ++text) {
    unsigned digit = (unsigned)digit_value(*text);
    if (digit >= base) return false;
    if (sum > ((uintmax_t)INTMAX_MAX - digit) / base) return false;
    sum = sum * base + digit;
  }
  *value = sum;
  return !negative || sum == 0;
}

static uintmax_t parse_size(const char* text, const char* what) {
  uintmax_t value;
  if (!parse_number(text, &value)) {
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

static void parse_skips(char* text, settings* s) {
  char* colon = strchr(text, ':');
  if (colon != NULL) *colon = '\0';
  s->skip[0] = parse_size(text, "--ignore-initial");
  s->skip[1] = colon != NULL ? parse_size(colon + 1, "--ignore-initial") : s->skip[0];
}

static settings parse_command_line(int argc, char** argv) {
  settings s = {0};
  kit_options options;
  kit_options_begin(&options, argc, argv, "bli:n:s", long_options);
  options.failure = TROUBLE;
  int option;
  while ((option = kit_next_option(&options)) != -1) {
    switch (option) {
      case 'b':
        s.show_bytes = true;
        break;
      case 'l':
        s.list_all = true;
        break;
      case 's':
        s.silent = true;
        break;
      case 'n':
        s.limit = parse_size(options.argument, "--bytes");
        s.limited = true;
        break;
      case 'i':
        parse_skips(options.argument, &s);
        break;
      default:
        usage_error();
    }
  }
  if (s.list_all && s.silent) {
    kit_warn("options -l and -s are incompatible");
    usage_error();
  }
  size_t operands = options.operand_count;
  char** operand = options.operands;
  kit_require_operands(&options, 1);
  kit_check_operands(&options, 4);
  s.names[0] = operand[0];
  s.names[1] = operands >= 2 ? operand[1] : "-";
  if (operands >= 3) s.skip[0] = parse_size(operand[2], "--ignore-initial");
  if (operands >= 4) s.skip[1] = parse_size(operand[3], "--ignore-initial");
  return s;
}

/* How many bytes can be compared at most, for the width of -l offsets:
 * the smallest remaining size of a regular file, and the limit. */
static int offset_width(const kit_input inputs[2], const settings* s) {
  uintmax_t most = s->limited ? s->limit : UINTMAX_MAX;
  bool known = s->limited;
  for (int i = 0; i < 2; ++i) {
    struct stat status;
    if (fstat(inputs[i].fd, &status) == 0 && S_ISREG(status.st_mode)) {
      uintmax_t size = (uintmax_t)status.st_size;
      size = size > s->skip[i] ? size - s->skip[i] : 0;
      if (!known || size < most) most = size;
      known = true;
    }
  }
  if (!known) most = INTMAX_MAX;
  int digits = 1;
  for (; most >= 10; most /= 10) ++digits;
  return digits;
}

/* Skips the first `count` bytes: a seek where the input allows it, reading
 * them otherwise. */
static void skip_bytes(kit_input* input, uintmax_t count) {
  struct stat status;
  if (count > 0 && count <= INTMAX_MAX && fstat(input->fd, &status) == 0 && S_ISREG(status.st_mode) &&
      lseek(input->fd, (off_t)count, SEEK_CUR) >= 0) {
    return;
  }
  while (count > 0) {
    size_t got = kit_input_fill(input);
    if (got == 0) return;
    size_t taken = got < count ? got : (size_t)count;
    kit_input_take(input, taken);
    count -= taken;
  }
}

/* The end-of-file report when one file is a prefix of the other: where the
 * shorter one ended, and in which line, or after which whole lines. */
static void report_eof(const settings* s, const char* name, uintmax_t offset, uintmax_t newlines, bool after_newline) {
  if (offset == 0) {
    kit_warn("EOF on %s which is empty", name);
  } else if (s->list_all) {
    kit_warn("EOF on %s after byte %ju", name, offset);
  } else if (after_newline) {
    kit_warn("EOF on %s after byte %ju, line %ju", name, offset, newlines);
  } else {
    kit_warn("EOF on %s after byte %ju, in line %ju", name, offset, newlines + 1);
  }
}

/* A byte in octal, right-aligned in three columns ("%3o"). */
static void write_octal(int c) {
  char digits[3] = {' ', ' ', (char)('0' + (c & 7))};
  if (c >= 8) digits[1] = (char)('0' + (c >> 3 & 7));
  if (c >= 64) digits[0] = (char)('0' + (c >> 6));
  kit_write(digits, sizeof digits);
}

/* The byte in octal and in -b's notation, the notation padded to `pad`. */
static void write_byte_shown(int c, size_t pad) {
  char shown[8];
  notation(c, shown);
  write_octal(c);
  kit_write_byte(' ');
  kit_write_string(shown);
  for (size_t len = strlen(shown); len < pad; ++len) kit_write_byte(' ');
}

static void report_difference(const settings* s, int width, uintmax_t offset, uintmax_t line, int a, int b) {
  if (s->list_all) {
    kit_write_number(offset, width, ' ');
    kit_write_byte(' ');
    if (s->show_bytes) {
      write_byte_shown(a, 4);
      kit_write_byte(' ');
      write_byte_shown(b, 0);
    } else {
      write_octal(a);
      kit_write_byte(' ');
      write_octal(b);
    }
    kit_write_byte('\n');
    return;
  }
  kit_write_string(s->names[0]);
  kit_write_byte(' ');
  kit_write_string(s->names[1]);
  kit_write_string(s->show_bytes ? " differ: byte " : " differ: char ");
  kit_write_number(offset, 0, ' ');
  kit_write_string(", line ");
  kit_write_number(line, 0, ' ');
  if (s->show_bytes) {
    kit_write_string(" is ");
    write_byte_shown(a, 0);
    kit_write_byte(' ');
    write_byte_shown(b, 0);
  }
  kit_write_byte('\n');
}

/* Where the comparison stands. */
typedef struct {
  uintmax_t offset, newlines;
  bool after_newline; /* the last byte both files had was a newline */
  int status;
  int eof_file; /* the input that ended first, or -1 */
} progress;

/* Compares `count` bytes that both inputs have; returns false when the
 * comparison is over. Equal runs are compared as blocks; lines are only
 * counted when a report may name one. */
static bool compare_run(const settings* s, int width, const char* a, const char* b, size_t count, progress* p) {
  bool count_lines = !s->silent && !s->list_all;
  size_t done = 0;
  while (done < count) {
    size_t same = count - done;
    if (memcmp(a + done, b + done, same) != 0) {
      same = 0;
      while (a[done + same] == b[done + same]) ++same;
    }
    if (count_lines) p->newlines += kit_count_byte(a + done, same, '\n');
    if (same > 0) p->after_newline = a[done + same - 1] == '\n';
    done += same;
    p->offset += same;
    if (done == count) break;
    p->offset++;
    p->status = DIFFERENT;
    if (s->silent) return false;
    report_difference(s, width, p->offset, p->newlines + 1, (unsigned char)a[done], (unsigned char)b[done]);
    if (!s->list_all) return false;
    p->after_newline = false;
    done++;
  }
  return true;
}

static void compare(const settings* s, kit_input inputs[2], progress* p) {
  int width = s->list_all ? offset_width(inputs, s) : 0;
  for (int i = 0; i < 2; ++i) skip_bytes(&inputs[i], s->skip[i]);
  while (!s->limited || p->offset < s->limit) {
    size_t na = kit_input_fill(&inputs[0]);
    size_t nb = kit_input_fill(&inputs[1]);
    if (na == 0 || nb == 0) {
      if (na != nb) p->eof_file = na == 0 ? 0 : 1;
      return;
    }
    size_t count = na < nb ? na : nb;
    if (s->limited && s->limit - p->offset < count) count = (size_t)(s->limit - p->offset);
    const char* a = inputs[0].data + inputs[0].start;
    const char* b = inputs[1].data + inputs[1].start;
    bool more = compare_run(s, width, a, b, count, p);
    kit_input_take(&inputs[0], count);
    kit_input_take(&inputs[1], count);
    if (!more) return;
  }
}

static bool same_file(const kit_input inputs[2], const settings* s) {
  struct stat first, second;
  return fstat(inputs[0].fd, &first) == 0 && fstat(inputs[1].fd, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino && s->skip[0] == s->skip[1];
}

int main(int argc, char** argv) {
  kit_init(argc, argv, "[-b] [-l | -s] [-i SKIP[:SKIP2]] [-n LIMIT] FILE1 [FILE2 [SKIP1 [SKIP2]]]");
  settings s = parse_command_line(argc, argv);
  kit_input inputs[2];
  for (int i = 0; i < 2; ++i) {
    /* -s keeps even this quiet: the status tells. */
    if (!(s.silent ? kit_input_try(&inputs[i], s.names[i]) : kit_input_open(&inputs[i], s.names[i]))) return TROUBLE;
  }
  if (same_file(inputs, &s)) return kit_finish(SAME, TROUBLE); /* a file is equal to itself */
  progress p = {.status = SAME, .eof_file = -1};
  compare(&s, inputs, &p);
  for (int i = 0; i < 2; ++i) {
    if (!kit_input_close(&inputs[i])) p.status = TROUBLE;
  }
  if (p.status != TROUBLE && p.eof_file >= 0) {
    /* One file is a prefix of the other: a difference, told on stderr. */
    if (!s.silent) report_eof(&s, s.names[p.eof_file], p.offset, p.newlines, p.after_newline);
    p.status = DIFFERENT;
  }
  return kit_finish(p.status, TROUBLE);
}
