/* head: write the first part of files.
 * Options: -n [-]N (the first N lines, or all but the last N), -c [-]N
 * (the same in bytes), -q (never print headers), -v (always print them),
 * -z (lines end with NUL), their long names, and the traditional -N[clqvz]
 * as the first argument. Default: -n 10; headers when there is more than
 * one file. Standard input that can seek is left just after what was
 * printed, so that the next reader of it continues there. */
#include <stdlib.h>
#include <string.h>

#include "kit.h"

static bool count_bytes;
static bool all_but_last;
static uintmax_t count = 10;
static int delimiter = '\n';
static int headers = -1; /* -1: when more than one file */

static void parse_count(const char* text) {
  char sign;
  count = kit_parse_count_argument(text, count_bytes ? "bytes" : "lines", &sign);
  all_but_last = sign == '-';
}

/* -N followed by option letters, the traditional form of -n N. Returns
 * the count's text, or NULL when `word` is not of that form. */
static char* traditional_count(char* word) {
  if (word[0] != '-' || word[1] < '0' || word[1] > '9') return NULL;
  char* letters = word + 1 + strspn(word + 1, "0123456789");
  for (const char* p = letters; *p != '\0'; ++p) {
    switch (*p) {
      case 'c':
        count_bytes = true;
        break;
      case 'l':
        count_bytes = false;
        break;
      case 'q':
        headers = 0;
        break;
      case 'v':
        headers = 1;
        break;
      case 'z':
        delimiter = '\0';
        break;
      default:
        kit_warn("invalid trailing option -- %c", *p);
        kit_usage(EXIT_FAILURE);
    }
  }
  static char digits[64];
  size_t len = (size_t)(letters - (word + 1));
  if (len >= sizeof digits) len = sizeof digits - 1; /* still far beyond any count */
  memcpy(digits, word + 1, len);
  digits[len] = '\0';
  return digits;
}

static void head_lines(FILE* in) {
  kit_buf line = {0};
  for (uintmax_t n = 0; n < count && kit_read_line(in, &line, delimiter); ++n) fwrite(line.data, 1, line.len, stdout);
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

/* Everything except the last `count` lines or bytes, written as soon as
 * enough of the input follows it. Returns how many bytes were written. */
static uintmax_t head_all_but_last(FILE* in) {
  kit_window window = {.delimiter = count_bytes ? -1 : delimiter};
  while (kit_window_read(&window, in)) {
    if (count_bytes) {
      kit_window_keep_bytes(&window, count, stdout);
    } else {
      kit_window_keep_lines(&window, count, stdout);
    }
  }
  uintmax_t written = kit_window_dropped(&window);
  kit_window_free(&window);
  return written;
}

/* Standard input may be read on by another program: where it can seek,
 * its offset goes back to just after the part that was printed. */
static void give_back_rest(FILE* in, off_t start, uintmax_t used) {
  if (in != stdin || start < 0) return;
  fseeko(in, start + (off_t)used, SEEK_SET);
}

static void head_file(FILE* in) {
  off_t start = in == stdin ? ftello(in) : -1;
  if (all_but_last) {
    uintmax_t written = head_all_but_last(in);
    give_back_rest(in, start, written);
    return;
  }
  if (count_bytes) {
    head_bytes(in);
  } else {
    head_lines(in);
  }
  off_t now = start >= 0 ? ftello(in) : -1;
  if (now >= 0) give_back_rest(in, now, 0); /* stdio read ahead of what it handed out */
}

static const kit_long_option long_options[] = {
    {"bytes", KIT_REQUIRED_ARGUMENT, 'c'},
    {"lines", KIT_REQUIRED_ARGUMENT, 'n'},
    {"quiet", KIT_NO_ARGUMENT, 'q'},
    {"silent", KIT_NO_ARGUMENT, 'q'},
    {"verbose", KIT_NO_ARGUMENT, 'v'},
    {"zero-terminated", KIT_NO_ARGUMENT, 'z'},
    {NULL, KIT_NO_ARGUMENT, 0},
};

int main(int argc, char** argv) {
  kit_init(argc, argv, "[-n [-]N | -c [-]N] [-qvz] [FILE]...");
  const char* count_text = argc > 1 ? traditional_count(argv[1]) : NULL;
  kit_options options;
  if (count_text != NULL) {
    kit_options_begin(&options, argc - 1, argv + 1, "n:c:qvz", long_options);
  } else {
    kit_options_begin(&options, argc, argv, "n:c:qvz", long_options);
  }
  int option;
  while ((option = kit_next_option(&options)) != -1) {
    switch (option) {
      case 'n':
      case 'c':
        count_bytes = option == 'c';
        count_text = options.argument;
        break;
      case 'q':
        headers = 0;
        break;
      case 'v':
        headers = 1;
        break;
      case 'z':
        delimiter = '\0';
        break;
      default:
        kit_usage(EXIT_FAILURE);
    }
  }
  if (count_text != NULL) parse_count(count_text);
  char* const* files = kit_operand_files(&options);
  if (headers < 0) headers = options.operand_count > 1;
  bool first = true;
  int status = EXIT_SUCCESS;
  for (; *files != NULL; ++files) {
    FILE* in = kit_open(*files);
    if (in == NULL) {
      status = EXIT_FAILURE;
      continue;
    }
    if (headers) kit_file_header(*files, &first);
    head_file(in);
    if (!kit_close(in, *files)) status = EXIT_FAILURE;
  }
  return kit_finish(status, EXIT_FAILURE);
}
