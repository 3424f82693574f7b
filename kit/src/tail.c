/* tail: write the last part of files.
 * Options: -n [+]N (the last N lines, or from line N on), -c [+]N (the same
 * in bytes), -q (never print headers), -v (always print them), -z (lines
 * end with NUL), their long names, and the traditional -N[cl] and +N[cl]
 * in place of the options when they are the only other argument, or come
 * before a single file (or before "--" and a single file).
 * Default: -n 10; headers when there is more than one file. A count of 0
 * from the end asks for nothing, so no file is even opened. Only what is
 * kept stays in memory, however long the input. */
#include <stdlib.h>
#include <string.h>

#include "kit.h"

static bool count_bytes;
static bool from_start;
static uintmax_t count = 10;
static int delimiter = '\n';

static void parse_count(const char* text) {
  char sign;
  count = kit_parse_count_argument(text, count_bytes ? "bytes" : "lines", &sign);
  from_start = sign == '+';
}

/* Whether the command line is "tail -N[cl] [FILE]" or "tail +N[cl] [FILE]"
 * (the traditional form, taken only where it cannot be anything else).
 * Sets the count and the unit when it is. */
static bool traditional_form(int argc, char** argv) {
  bool second_is_file = argc == 3 && !(argv[2][0] == '-' && argv[2][1] != '\0');
  bool then_dashes = (argc == 3 || argc == 4) && strcmp(argv[2], "--") == 0;
  if (argc != 2 && !second_is_file && !then_dashes) return false;
  const char* word = argv[1];
  if (word[0] != '-' && word[0] != '+') return false;
  size_t digits = strspn(word + 1, "0123456789");
  if (digits == 0 && word[0] == '-') return false; /* "-" and "-c" are what they always are */
  const char* unit = word + 1 + digits;
  if (unit[0] != '\0' && !((unit[0] == 'c' || unit[0] == 'l') && unit[1] == '\0')) return false;
  char text[64];
  if (digits + 2 > sizeof text) digits = sizeof text - 2; /* still far beyond any count */
  text[0] = word[0];
  memcpy(text + 1, word + 1, digits);
  text[digits + 1] = '\0';
  if (digits == 0) strcpy(text, "+10");
  count_bytes = unit[0] == 'c';
  parse_count(text);
  return true;
}

/* From line or byte `count` on (1-based; 0 means 1). */
static void tail_from_start(FILE* in) {
  uintmax_t skip = count > 0 ? count - 1 : 0;
  int c = 0;
  while (skip > 0 && (c = getc(in)) != EOF) {
    if (count_bytes || c == delimiter) --skip;
  }
  char chunk[65536];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, in)) > 0) fwrite(chunk, 1, got, stdout);
}

static void tail_from_end(FILE* in) {
  kit_window window = {.delimiter = count_bytes ? -1 : delimiter};
  while (kit_window_read(&window, in)) {
    if (count_bytes) {
      kit_window_keep_bytes(&window, count, NULL);
    } else {
      kit_window_keep_lines(&window, count, NULL);
    }
  }
  kit_window_write(&window, stdout);
  kit_window_free(&window);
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
  kit_init(argc, argv, "[-n [+]N | -c [+]N] [-qvz] [FILE]...");
  int headers = -1; /* -1: when more than one file */
  bool traditional = traditional_form(argc, argv);
  kit_options options;
  kit_options_begin(&options, traditional ? argc - 1 : argc, traditional ? argv + 1 : argv, "n:c:qvz", long_options);
  const char* count_text = NULL;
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
  if (count == 0 && !from_start) return kit_finish(EXIT_SUCCESS, EXIT_FAILURE);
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
    if (from_start) {
      tail_from_start(in);
    } else {
      tail_from_end(in);
    }
    if (!kit_close(in, *files)) status = EXIT_FAILURE;
  }
  return kit_finish(status, EXIT_FAILURE);
}
