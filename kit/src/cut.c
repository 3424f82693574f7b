/* cut: write selected parts of each line.
 * Options: -b LIST (bytes), -c LIST (characters, which are bytes here),
 * -f LIST (fields), -d CHAR (the field delimiter, default TAB; empty means
 * NUL), -s (with -f: leave out lines without a delimiter), -n (ignored).
 * Selected parts come out in input order; lines without a delimiter are
 * written whole under -f; every line ends with a newline. */
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "fields.h"

static cut_list list;
static bool by_fields, only_delimited;
static char delimiter = '\t';

static void cut_bytes(const char* text, size_t len) {
  for (size_t i = 0; i < len; ++i) {
    if (cut_selected(&list, i + 1)) putchar(text[i]);
  }
  putchar('\n');
}

static void cut_fields(const char* text, size_t len) {
  if (memchr(text, delimiter, len) == NULL) {
    if (!only_delimited) {
      fwrite(text, 1, len, stdout);
      putchar('\n');
    }
    return;
  }
  bool written = false;
  size_t field = 1;
  for (size_t start = 0; start <= len; ++field) {
    const char* end = memchr(text + start, delimiter, len - start);
    size_t stop = end != NULL ? (size_t)(end - text) : len;
    if (cut_selected(&list, field)) {
      if (written) putchar(delimiter);
      fwrite(text + start, 1, stop - start, stdout);
      written = true;
    }
    start = stop + 1;
  }
  putchar('\n');
}

int main(int argc, char** argv) {
  kit_init(argc, argv, "-b LIST | -c LIST | -f LIST [-d CHAR] [-s] [-n] [FILE]...");
  const char* list_text = NULL;
  int lists = 0;
  bool delimiter_given = false;
  int option;
  while ((option = getopt(argc, argv, "b:c:f:d:sn")) != -1) {
    switch (option) {
      case 'b':
      case 'c':
      case 'f':
        by_fields = option == 'f';
        list_text = optarg;
        ++lists;
        break;
      case 'd':
        if (strlen(optarg) > 1) {
          kit_warn("the delimiter must be a single character");
          kit_usage(EXIT_FAILURE);
        }
        delimiter = optarg[0];
        delimiter_given = true;
        break;
      case 's':
        only_delimited = true;
        break;
      case 'n':
        break;
      default:
        kit_usage(EXIT_FAILURE);
    }
  }
  if (lists == 0) {
    kit_warn("you must specify a list of bytes, characters, or fields");
    kit_usage(EXIT_FAILURE);
  }
  if (lists > 1) {
    kit_warn("only one list may be specified");
    kit_usage(EXIT_FAILURE);
  }
  if (!by_fields && (delimiter_given || only_delimited)) {
    kit_warn("-d and -s make sense only with fields (-f)");
    kit_usage(EXIT_FAILURE);
  }
  cut_parse_list(list_text, by_fields, &list);

  char* const* files = kit_operands(argc, argv);
  int status = EXIT_SUCCESS;
  kit_buf line = {0};
  for (; *files != NULL; ++files) {
    FILE* in = kit_open(*files);
    if (in == NULL) {
      status = EXIT_FAILURE;
      continue;
    }
    while (kit_read_line(in, &line, '\n')) {
      size_t len = line.len - (line.data[line.len - 1] == '\n');
      if (by_fields) {
        cut_fields(line.data, len);
      } else {
        cut_bytes(line.data, len);
      }
    }
    if (!kit_close(in, *files)) status = EXIT_FAILURE;
  }
  kit_buf_free(&line);
  free(list.ranges);
  return kit_finish(status, EXIT_FAILURE);
}
