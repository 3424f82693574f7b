/* paste: join corresponding lines of files.
 * Options: -d LIST (delimiters used in turn, starting again on each output
 * line; escapes \n \t \\ and \0 for none; default TAB), -s (join the lines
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

static void put_delimiter(kit_buf* out, size_t index) {
  char c = delimiters[index % delimiter_count];
  if (c != '\0') kit_buf_push(out, c);
}

static int paste_serial(char* const* files, int count) {
  int status = EXIT_SUCCESS;
  kit_buf line = {0};
  for (int i = 0; i < count; ++i) {
    FILE* in = kit_open(files[i]);
    if (in == NULL) {
      status = EXIT_FAILURE;
      continue;
    }
    /* Written line by line: the joined line may be as long as the file. */
    kit_buf out = {0};
    for (size_t n = 0; kit_read_line(in, &line, (unsigned char)line_end); ++n) {
      out.len = 0;
      if (n > 0) put_delimiter(&out, n - 1);
      kit_buf_append(&out, line.data, kit_line_content(&line, line_end));
      fwrite(out.data, 1, out.len, stdout);
    }
    putchar(line_end);
    kit_buf_free(&out);
    if (!kit_close(in, files[i])) status = EXIT_FAILURE;
  }
  kit_buf_free(&line);
  return status;
}

static int paste_parallel(char* const* files, int count) {
  FILE** inputs = kit_alloc((size_t)count * sizeof *inputs);
  bool* ended = kit_alloc((size_t)count * sizeof *ended);
  for (int i = 0; i < count; ++i) {
    inputs[i] = kit_open(files[i]);
    if (inputs[i] == NULL) return EXIT_FAILURE; /* nothing is written with an input missing */
    ended[i] = false;
  }
  kit_buf line = {0}, out = {0};
  for (;;) {
    bool any = false;
    out.len = 0;
    for (int i = 0; i < count; ++i) {
      if (!ended[i] && kit_read_line(inputs[i], &line, (unsigned char)line_end)) {
        kit_buf_append(&out, line.data, kit_line_content(&line, line_end));
        any = true;
      } else {
        ended[i] = true;
      }
      if (i + 1 < count) put_delimiter(&out, (size_t)i);
    }
    if (!any) break;
    kit_buf_push(&out, line_end);
    fwrite(out.data, 1, out.len, stdout);
  }
  int status = EXIT_SUCCESS;
  for (int i = 0; i < count; ++i) {
    bool again = false; /* standard input is closed once */
    for (int j = 0; j < i; ++j) again |= inputs[j] == inputs[i];
    if (!again && !kit_close(inputs[i], files[i])) status = EXIT_FAILURE;
  }
  kit_buf_free(&line);
  kit_buf_free(&out);
  free(inputs);
  free(ended);
  return status;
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
  int status = serial ? paste_serial(files, count) : paste_parallel(files, count);
  return kit_finish(status, EXIT_FAILURE);
}
