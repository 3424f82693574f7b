/* wc: count lines, words and bytes.
 * Options: -l (newlines), -w (words), -c (bytes), -m (characters, which
 * are bytes here), -L (the widest line, in columns), and their long
 * names. Default: -lwc.
 * Counts come in the order lines, words, characters, bytes, width. A word
 * is a run of bytes that starts with a printable byte and ends at a
 * white-space byte; other control bytes neither start nor end one.
 * Columns are right-aligned to a width that fits the total size of the
 * regular files named (at least 7 when an input is not a regular file),
 * except that a single count of a single input is not padded. */
#include <ctype.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kit.h"

enum { LINES, WORDS, CHARS, BYTES, WIDTH, KINDS };

static bool shown[KINDS];
static uintmax_t total[KINDS];
static int column_width = 1;

static void count(FILE* in, uintmax_t counts[KINDS]) {
  bool in_word = false;
  uintmax_t column = 0;
  int c;
  while ((c = getc(in)) != EOF) {
    counts[BYTES]++;
    if (isspace(c)) {
      in_word = false;
    } else if (isprint(c) && !in_word) {
      in_word = true;
      counts[WORDS]++;
    }
    if (c == '\n') counts[LINES]++;
    if (c == '\n' || c == '\r' || c == '\f') {
      if (column > counts[WIDTH]) counts[WIDTH] = column;
      column = 0;
    } else if (c == '\t') {
      column += 8 - column % 8;
    } else if (isprint(c)) {
      column++;
    }
  }
  if (column > counts[WIDTH]) counts[WIDTH] = column;
  counts[CHARS] = counts[BYTES];
}

static void print_counts(const uintmax_t counts[KINDS], const char* name) {
  const char* space = "";
  for (int kind = 0; kind < KINDS; ++kind) {
    if (!shown[kind]) continue;
    printf("%s%*ju", space, column_width, counts[kind]);
    space = " ";
  }
  if (name != NULL) printf(" %s", name);
  putchar('\n');
}

/* The width from the sizes of the inputs, looked at before any is read. */
static void choose_width(char* const* files, int file_count, int kinds_shown) {
  if (file_count == 1 && kinds_shown == 1) return;
  uintmax_t sizes = 0;
  int minimum = 1;
  for (int i = 0; i < file_count; ++i) {
    struct stat status;
    const char* path = files[i];
    int result = path[0] == '-' && path[1] == '\0' ? fstat(STDIN_FILENO, &status) : stat(path, &status);
    if (result != 0) continue;
    if (S_ISREG(status.st_mode)) {
      sizes += (uintmax_t)status.st_size;
    } else {
      minimum = 7;
    }
  }
  int digits = 1;
  for (; sizes >= 10; sizes /= 10) ++digits;
  column_width = digits > minimum ? digits : minimum;
}

static const kit_long_option long_options[] = {
    {"bytes", KIT_NO_ARGUMENT, 'c'}, {"chars", KIT_NO_ARGUMENT, 'm'},           {"lines", KIT_NO_ARGUMENT, 'l'},
    {"words", KIT_NO_ARGUMENT, 'w'}, {"max-line-length", KIT_NO_ARGUMENT, 'L'}, {NULL, KIT_NO_ARGUMENT, 0},
};

int main(int argc, char** argv) {
  kit_init(argc, argv, "[-clmwL] [FILE]...");
  kit_options options;
  kit_options_begin(&options, argc, argv, "clmwL", long_options);
  int option;
  while ((option = kit_next_option(&options)) != -1) {
    switch (option) {
      case 'c':
        shown[BYTES] = true;
        break;
      case 'l':
        shown[LINES] = true;
        break;
      case 'm':
        shown[CHARS] = true;
        break;
      case 'w':
        shown[WORDS] = true;
        break;
      case 'L':
        shown[WIDTH] = true;
        break;
      default:
        kit_usage(EXIT_FAILURE);
    }
  }
  int kinds_shown = 0;
  for (int kind = 0; kind < KINDS; ++kind) kinds_shown += shown[kind];
  if (kinds_shown == 0) {
    shown[LINES] = shown[WORDS] = shown[BYTES] = true;
    kinds_shown = 3;
  }
  bool named = options.operand_count > 0;
  char* const* files = kit_operand_files(&options);
  int file_count = named ? (int)options.operand_count : 1;
  choose_width(files, file_count, kinds_shown);

  int status = EXIT_SUCCESS;
  for (int i = 0; i < file_count; ++i) {
    FILE* in = kit_open(files[i]);
    if (in == NULL) {
      status = EXIT_FAILURE;
      continue;
    }
    uintmax_t counts[KINDS] = {0};
    count(in, counts);
    if (!kit_close(in, files[i])) status = EXIT_FAILURE;
    for (int kind = 0; kind < KINDS; ++kind) {
      if (kind == WIDTH) {
        if (counts[kind] > total[kind]) total[kind] = counts[kind];
      } else {
        total[kind] += counts[kind];
      }
    }
    print_counts(counts, named ? files[i] : NULL);
  }
  if (file_count > 1) print_counts(total, "total");
  return kit_finish(status, EXIT_FAILURE);
}
