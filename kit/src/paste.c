/* paste: join corresponding lines of files.
 * Options: -d LIST (delimiters used in turn, starting again on each output
 * line; escapes \n \t \b \f \r \v \\ and \0 for none; default TAB), -s (join the lines
 * of each file into one line instead), -z (lines end with NUL), and their
 * long names. "-" is standard input, and several
 * "-" take its lines in turn. Every output line ends with the line
 * delimiter. */
#include <stdlib.h>
#include <string.h>

#include "kit.h"

/* The delimiters; a NUL entry stands for "no delimiter". */
static char* delimiters = "\t";
static size_t delimiter_count = 1;
static char line_end = '\n';

static void parse_delimiters(const char* text) {
  size_t len = strlen(text);
  delimiters = kit_alloc(len + 1);
  delimiter_count = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    char c = *p;
    if (c == '\\') {
      ++p;
      switch (*p) {
        case '\0':
          kit_die(EXIT_FAILURE, "delimiter list ends with an unescaped backslash: %s", text);
        case 'n':
          c = '\n';
          break;
        case 't':
          c = '\t';
          break;
        case 'b':
          c = '\b';
          break;
        case 'f':
          c = '\f';
          break;
        case 'r':
          c = '\r';
          break;
        case 'v':
          c = '\v';
          break;
        case '0':
          c = '\0';
          break;
        default:
          c = *p;
          break;
      }
    }
    delimiters[delimiter_count++] = c;
  }
  if (delimiter_count == 0) delimiters[delimiter_count++] = '\0';
}

static void put_delimiter(size_t index) {
  char c = delimiters[index % delimiter_count];
  if (c != '\0') kit_write_byte(c);
}

/* Copies the rest of the input's current line, without its end, piece by
 * piece: a line of any length passes in bounded memory. Returns false when
 * the input had no line left. */
static bool copy_line(kit_input* input) {
  const char* piece;
  bool ends_line = false;
  size_t len;
  bool any = false;
  while (!ends_line && (len = kit_input_piece(input, line_end, &piece, &ends_line)) > 0) {
    kit_write(piece, len - (ends_line ? 1 : 0));
    any = true;
  }
  return any;
}

/* All lines of one input on one output line. */
static bool paste_serially(kit_input* input, void* context) {
  (void)context;
  for (size_t n = 0; kit_input_fill(input) > 0; ++n) {
    if (n > 0) put_delimiter(n - 1);
    copy_line(input);
  }
  kit_write_byte(line_end);
  return true;
}

/* The inputs of parallel mode; every "-" shares standard input's, so that
 * they take its lines in turn. */
typedef struct {
  kit_input** inputs;
  kit_input standard_input;
  bool standard_input_open;
  int count;
} parallel_inputs;

static bool open_inputs(parallel_inputs* p, char* const* files, int count) {
  p->inputs = kit_alloc((size_t)count * sizeof *p->inputs);
  p->count = 0;
  for (int i = 0; i < count; ++i) {
    if (strcmp(files[i], "-") == 0) {
      if (!p->standard_input_open) kit_input_open(&p->standard_input, "-");
      p->standard_input_open = true;
      p->inputs[i] = &p->standard_input;
    } else {
      p->inputs[i] = kit_alloc(sizeof **p->inputs);
      if (!kit_input_open(p->inputs[i], files[i])) {
        free(p->inputs[i]);
        return false;
      }
    }
    p->count = i + 1;
  }
  return true;
}

/* Closes every input opened; false when reading one failed. */
static bool close_inputs(parallel_inputs* p) {
  bool ok = true;
  for (int i = 0; i < p->count; ++i) {
    if (p->inputs[i] == &p->standard_input) continue;
    if (!kit_input_close(p->inputs[i])) ok = false;
    free(p->inputs[i]);
  }
  if (p->standard_input_open && !kit_input_close(&p->standard_input)) ok = false;
  free(p->inputs);
  return ok;
}

static int paste_parallel(char* const* files, int count) {
  parallel_inputs p = {0};
  if (!open_inputs(&p, files, count)) {
    close_inputs(&p);
    return EXIT_FAILURE; /* nothing is written with an input missing */
  }
  bool* ended = kit_alloc((size_t)count * sizeof *ended);
  for (int i = 0; i < count; ++i) ended[i] = false;
  for (;;) {
    /* A line is written only when some input still has one. */
    int next = 0;
    while (next < count && (ended[next] || kit_input_fill(p.inputs[next]) == 0)) ended[next++] = true;
    if (next == count) break;
    for (int i = 0; i < count; ++i) {
      if (!ended[i] && !copy_line(p.inputs[i])) ended[i] = true;
      if (i + 1 < count) put_delimiter((size_t)i);
    }
    kit_write_byte(line_end);
  }
  free(ended);
  return close_inputs(&p) ? EXIT_SUCCESS : EXIT_FAILURE;
}

static const kit_long_option long_options[] = {
    {"delimiters", KIT_REQUIRED_ARGUMENT, 'd'},
    {"serial", KIT_NO_ARGUMENT, 's'},
    {"zero-terminated", KIT_NO_ARGUMENT, 'z'},
    {NULL, KIT_NO_ARGUMENT, 0},
};

int main(int argc, char** argv) {
  kit_init(argc, argv, "[-sz] [-d LIST] [FILE]...");
  bool serial = false;
  kit_options options;
  kit_options_begin(&options, argc, argv, "d:sz", long_options);
  int option;
  while ((option = kit_next_option(&options)) != -1) {
    switch (option) {
      case 'd':
        parse_delimiters(options.argument);
        break;
      case 's':
        serial = true;
        break;
      case 'z':
        line_end = '\0';
        break;
      default:
        kit_usage(EXIT_FAILURE);
    }
  }
  char* const* files = kit_operand_files(&options);
  int count = options.operand_count > 0 ? (int)options.operand_count : 1;
  int status = serial ? kit_each_file(files, &(kit_each){.process = paste_serially}) : paste_parallel(files, count);
  return kit_finish(status, EXIT_FAILURE);
}
