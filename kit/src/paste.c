/* paste: join corresponding lines of files.
 * Options: -d LIST (delimiters used in turn, starting again on each output
 * line; escapes \n \t \\ and \0 for none; default TAB), -s (join the lines
 * of each file into one line instead). "-" is standard input, and several
 * "-" take its lines in turn. Every output line ends with a newline. */
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "kit.h"

/* The delimiters; a NUL entry stands for "no delimiter". */
static char* delimiters = "\t";
static size_t delimiter_count = 1;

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

static int paste_serial(char** files, int count) {
  int status = EXIT_SUCCESS;
  kit_buf line = {0};
  for (int i = 0; i < count; ++i) {
    FILE* in = kit_open(files[i]);
    if (in == NULL) {
      status = EXIT_FAILURE;
      continue;
    }
    kit_buf out = {0};
    for (size_t n = 0; kit_read_line(in, &line, '\n'); ++n) {
      if (n > 0) put_delimiter(&out, n - 1);
      kit_buf_append(&out, line.data, line.len - (line.data[line.len - 1] == '\n'));
    }
    kit_buf_push(&out, '\n');
    fwrite(out.data, 1, out.len, stdout);
    kit_buf_free(&out);
    if (!kit_close(in, files[i])) status = EXIT_FAILURE;
  }
  kit_buf_free(&line);
  return status;
}

static int paste_parallel(char** files, int count) {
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
      if (!ended[i] && kit_read_line(inputs[i], &line, '\n')) {
        kit_buf_append(&out, line.data, line.len - (line.data[line.len - 1] == '\n'));
        any = true;
      } else {
        ended[i] = true;
      }
      if (i + 1 < count) put_delimiter(&out, (size_t)i);
    }
    if (!any) break;
    kit_buf_push(&out, '\n');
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

int main(int argc, char** argv) {
  kit_init(argc, argv, "[-s] [-d LIST] [FILE]...");
  bool serial = false;
  int option;
  while ((option = getopt(argc, argv, "d:s")) != -1) {
    switch (option) {
      case 'd':
        parse_delimiters(optarg);
        break;
      case 's':
        serial = true;
        break;
      default:
        kit_usage(EXIT_FAILURE);
    }
  }
  static char* standard_input[] = {"-", NULL};
  char** files = optind < argc ? argv + optind : standard_input;
  int count = optind < argc ? argc - optind : 1;
  int status = serial ? paste_serial(files, count) : paste_parallel(files, count);
  return kit_finish(status, EXIT_FAILURE);
}
