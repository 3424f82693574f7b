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

/* What each byte does to the counts, looked up once per byte. */
enum { SPACE = 1, PRINTABLE = 2, LINE_END = 4, COLUMN_RESET = 8, TAB = 16 };
static unsigned char byte_class[256];

static void make_byte_classes(void) {
  for (int c = 0; c < 256; ++c) {
    byte_class[c] =
        (unsigned char)((isspace(c) ? SPACE : 0) | (isprint(c) ? PRINTABLE : 0) | (c == '\n' ? LINE_END : 0) |
                        (c == '\n' || c == '\r' || c == '\f' ? COLUMN_RESET : 0) | (c == '\t' ? TAB : 0));
  }
}

typedef struct {
  uintmax_t counts[KINDS];
  bool in_word;
  uintmax_t column;
} counter;

static void count_block(counter* state, const unsigned char* data, size_t len) {
  uintmax_t* counts = state->counts;
  bool in_word = state->in_word;
  uintmax_t column = state->column;
  for (size_t i = 0; i < len; ++i) {
    unsigned kind = byte_class[data[i]];
    if (kind & SPACE) {
      in_word = false;
    } else if ((kind & PRINTABLE) && !in_word) {
      in_word = true;
      counts[WORDS]++;
    }
    if (kind & LINE_END) counts[LINES]++;
    if (kind & COLUMN_RESET) {
      if (column > counts[WIDTH]) counts[WIDTH] = column;
      column = 0;
    } else if (kind & TAB) {
      column += 8 - column % 8;
    } else if (kind & PRINTABLE) {
      column++;
    }
  }
  state->in_word = in_word;
  state->column = column;
}

/* Only lines and bytes are asked for: no byte needs a look of its own. */
static bool lines_only(void) { return !shown[WORDS] && !shown[WIDTH]; }

static void count(kit_input* input, uintmax_t counts[KINDS]) {
  counter state = {0};
  bool fast = lines_only();
  const char* block;
  size_t got;
  while ((got = kit_input_block(input, &block)) > 0) {
    state.counts[BYTES] += got;
    if (fast) {
      state.counts[LINES] += kit_count_byte(block, got, '\n');
    } else {
      count_block(&state, (const unsigned char*)block, got);
    }
  }
  if (state.column > state.counts[WIDTH]) state.counts[WIDTH] = state.column;
  state.counts[CHARS] = state.counts[BYTES];
  for (int kind = 0; kind < KINDS; ++kind) counts[kind] = state.counts[kind];
}

static void print_counts(const uintmax_t counts[KINDS], const char* name) {
  bool first = true;
  for (int kind = 0; kind < KINDS; ++kind) {
    if (!shown[kind]) continue;
    if (!first) kit_write_byte(' ');
    kit_write_number(counts[kind], column_width, ' ');
    first = false;
  }
  if (name != NULL) {
    kit_write_byte(' ');
    kit_write_string(name);
  }
  kit_write_byte('\n');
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

/* The options into `shown`, the default when none is given; returns how
 * many counts are shown. */
static int parse_command_line(int argc, char** argv, kit_options* options) {
  kit_options_begin(options, argc, argv, "clmwL", long_options);
  int option;
  while ((option = kit_next_option(options)) != -1) {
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
  return kinds_shown;
}

typedef struct {
  bool named;
  uintmax_t counts[KINDS];
} file_counts;

static bool count_file(kit_input* input, void* context) {
  count(input, ((file_counts*)context)->counts);
  return true;
}

/* After the input's own messages: its line, and its share of the total. */
static void print_file(const char* name, bool ok, void* context) {
  (void)ok;
  file_counts* file = context;
  for (int kind = 0; kind < KINDS; ++kind) {
    if (kind == WIDTH) {
      if (file->counts[kind] > total[kind]) total[kind] = file->counts[kind];
    } else {
      total[kind] += file->counts[kind];
    }
  }
  print_counts(file->counts, file->named ? name : NULL);
}

int main(int argc, char** argv) {
  kit_init(argc, argv, "[-clmwL] [FILE]...");
  kit_options options;
  int kinds_shown = parse_command_line(argc, argv, &options);
  make_byte_classes();
  file_counts file = {.named = options.operand_count > 0};
  char* const* files = kit_operand_files(&options);
  int file_count = file.named ? (int)options.operand_count : 1;
  choose_width(files, file_count, kinds_shown);
  int status = kit_each_file(files, &(kit_each){.process = count_file, .after = print_file, .context = &file});
  if (file_count > 1) print_counts(total, "total");
  return kit_finish(status, EXIT_FAILURE);
}
