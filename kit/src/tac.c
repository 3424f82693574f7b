/* tac: write each file with its records in reverse order.
 * Options: -b (the separator starts a record), -s STRING (the separator;
 * default newline). Each file is reversed on its own. */
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "kit.h"

static const char* separator = "\n";
static size_t separator_len = 1;
static bool before;

/* The rightmost start p of the separator with p + separator_len <= limit. */
static bool find_last(const kit_buf* text, size_t limit, size_t* start) {
  if (separator_len > limit) return false;
  for (size_t p = limit - separator_len + 1; p-- > 0;) {
    if (memcmp(text->data + p, separator, separator_len) == 0) {
      *start = p;
      return true;
    }
  }
  return false;
}

/* Matching runs from the end, so that overlapping separators split where
 * a backward reader finds them. */
static void reverse(const kit_buf* text) {
  size_t record_end = text->len;
  size_t limit = text->len;
  size_t p;
  while (separator_len > 0 && find_last(text, limit, &p)) {
    size_t record_start = before ? p : p + separator_len;
    fwrite(text->data + record_start, 1, record_end - record_start, stdout);
    record_end = record_start;
    limit = p;
  }
  fwrite(text->data, 1, record_end, stdout);
}

int main(int argc, char** argv) {
  kit_init(argc, argv, "[-b] [-s SEPARATOR] [FILE]...");
  int option;
  while ((option = getopt(argc, argv, "bs:")) != -1) {
    switch (option) {
      case 'b':
        before = true;
        break;
      case 's':
        separator = optarg;
        separator_len = strlen(optarg);
        break;
      default:
        kit_usage(EXIT_FAILURE);
    }
  }
  char* const* files = kit_operands(argc, argv);
  int status = EXIT_SUCCESS;
  kit_buf text = {0};
  for (; *files != NULL; ++files) {
    FILE* in = kit_open(*files);
    if (in == NULL) {
      status = EXIT_FAILURE;
      continue;
    }
    text.len = 0;
    kit_read_all(in, &text);
    if (kit_close(in, *files)) {
      reverse(&text);
    } else {
      status = EXIT_FAILURE;
    }
  }
  kit_buf_free(&text);
  return kit_finish(status, EXIT_FAILURE);
}
