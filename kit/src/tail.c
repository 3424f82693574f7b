/* tail: write the last part of files.
 * Options: -n [+]N (the last N lines, or from line N on), -c [+]N (the same
 * in bytes), -q (never print headers), -v (always print them).
 * Default: -n 10; headers when there is more than one file. A count of 0
 * from the end asks for nothing, so no file is even opened. */
#include <stdlib.h>
#include <unistd.h>

#include "kit.h"

static bool count_bytes;
static bool from_start;
static uintmax_t count = 10;

static void parse_count(const char* text) {
  char sign;
  const char* what = count_bytes ? "bytes" : "lines";
  switch (kit_parse_signed_count(text, &sign, &count)) {
    case KIT_NUMBER_OK:
      break;
    case KIT_NUMBER_INVALID:
      kit_die(EXIT_FAILURE, "invalid number of %s: '%s'", what, text);
    case KIT_NUMBER_TOO_LARGE:
      kit_die(EXIT_FAILURE, "invalid number of %s: '%s': value too large", what, text);
  }
  from_start = sign == '+';
}

/* From line or byte `count` on (1-based; 0 means 1). */
static void tail_from_start(FILE* in) {
  uintmax_t skip = count > 0 ? count - 1 : 0;
  int c = 0;
  while (skip > 0 && (c = getc(in)) != EOF) {
    if (count_bytes || c == '\n') --skip;
  }
  char chunk[65536];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, in)) > 0) fwrite(chunk, 1, got, stdout);
}

static void tail_from_end(FILE* in) {
  kit_buf text = {0};
  kit_read_all(in, &text);
  size_t start;
  if (count_bytes) {
    start = count >= text.len ? 0 : text.len - (size_t)count;
  } else {
    start = kit_last_lines_start(text.data, text.len, count, '\n');
  }
  fwrite(text.data + start, 1, text.len - start, stdout);
  kit_buf_free(&text);
}

int main(int argc, char** argv) {
  kit_init(argc, argv, "[-n [+]N | -c [+]N] [-qv] [FILE]...");
  int headers = -1; /* -1: when more than one file */
  const char* count_text = NULL;
  int option;
  while ((option = getopt(argc, argv, "n:c:qv")) != -1) {
    switch (option) {
      case 'n':
      case 'c':
        count_bytes = option == 'c';
        count_text = optarg;
        break;
      case 'q':
        headers = 0;
        break;
      case 'v':
        headers = 1;
        break;
      default:
        kit_usage(EXIT_FAILURE);
    }
  }
  if (count_text != NULL) parse_count(count_text);
  if (count == 0 && !from_start) return kit_finish(EXIT_SUCCESS, EXIT_FAILURE);
  char* const* files = kit_operands(argc, argv);
  if (headers < 0) headers = argc - optind > 1;
  bool first = true;
  int status = EXIT_SUCCESS;
  for (; *files != NULL; ++files) {
    FILE* in = kit_open(*files);
    if (in == NULL) {
      status = EXIT_FAILURE;
      continue;
    }
    if (headers) kit_file_header(*files, &first);
    if (from_start) {
      tail_from_start(in);
    } else {
      tail_from_end(in);
    }
    if (!kit_close(in, *files)) status = EXIT_FAILURE;
  }
  return kit_finish(status, EXIT_FAILURE);
}
