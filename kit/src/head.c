/* head: write the first part of files.
 * Options: -n [-]N (the first N lines, or all but the last N), -c [-]N
 * (the same in bytes), -q (never print headers), -v (always print them).
 * Default: -n 10; headers when there is more than one file. */
#include <stdlib.h>
#include <unistd.h>

#include "kit.h"

static bool count_bytes;
static bool all_but_last;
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
  all_but_last = sign == '-';
}

static void head_lines(FILE* in) {
  kit_buf line = {0};
  for (uintmax_t n = 0; n < count && kit_read_line(in, &line, '\n'); ++n) fwrite(line.data, 1, line.len, stdout);
  kit_buf_free(&line);
}

static void head_bytes(FILE* in) {
  char chunk[65536];
  uintmax_t left = count;
  while (left > 0) {
    size_t want = left < sizeof chunk ? (size_t)left : sizeof chunk;
    size_t got = fread(chunk, 1, want, in);
    if (got == 0) break;
    fwrite(chunk, 1, got, stdout);
    left -= got;
  }
}

/* Everything except the last `count` lines or bytes. */
static void head_all_but_last(FILE* in) {
  kit_buf text = {0};
  kit_read_all(in, &text);
  size_t end = text.len;
  if (count_bytes) {
    end = count >= end ? 0 : end - (size_t)count;
  } else {
    end = kit_last_lines_start(text.data, text.len, count, '\n');
  }
  fwrite(text.data, 1, end, stdout);
  kit_buf_free(&text);
}

int main(int argc, char** argv) {
  kit_init(argc, argv, "[-n [-]N | -c [-]N] [-qv] [FILE]...");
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
    if (all_but_last) {
      head_all_but_last(in);
    } else if (count_bytes) {
      head_bytes(in);
    } else {
      head_lines(in);
    }
    if (!kit_close(in, *files)) status = EXIT_FAILURE;
  }
  return kit_finish(status, EXIT_FAILURE);
}
