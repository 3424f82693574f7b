/* fold: wrap input lines to a width.
 * Options: -w N (width in columns, default 80), -b (count bytes, not
 * columns), -s (break after the last blank before the width when there is
 * one), -N (the same as -w N), and their long names. Columns: a tab moves
 * to the next multiple of 8, a backspace one back, a carriage return to 0;
 * any other byte is one column. A byte that alone is wider than the width
 * starts a line of its own, and the line breaks after it unless the next
 * byte moves back within the width. */
#include <stdlib.h>
#include <string.h>

#include "kit.h"

static size_t width = 80;
static bool count_bytes, at_spaces;

static size_t advance(size_t column, unsigned char c) {
  if (count_bytes) return column + 1;
  switch (c) {
    case '\b':
      return column > 0 ? column - 1 : 0;
    case '\r':
      return 0;
    case '\t':
      return column + 8 - column % 8;
    default:
      return column + 1;
  }
}

static size_t measure(const char* text, size_t len) {
  size_t column = 0;
  for (size_t i = 0; i < len; ++i) column = advance(column, (unsigned char)text[i]);
  return column;
}

static void fold_line(const char* text, size_t len, bool newline) {
  kit_buf segment = {0};
  size_t column = 0;
  for (size_t i = 0; i < len;) {
    unsigned char c = (unsigned char)text[i];
    size_t next = advance(column, c);
    if (next <= width || segment.len == 0) { /* one too wide even alone stands on its own line */
      kit_buf_push(&segment, (char)c);
      column = next;
      ++i;
      continue;
    }
    size_t cut = segment.len;
    if (at_spaces) {
      for (size_t j = segment.len; j-- > 0;) {
        if (segment.data[j] == ' ' || segment.data[j] == '\t') {
          cut = j + 1;
          break;
        }
      }
    }
    fwrite(segment.data, 1, cut, stdout);
    putchar('\n');
    size_t rest = segment.len - cut;
    memmove(segment.data, segment.data + cut, rest);
    segment.len = rest;
    column = measure(segment.data, segment.len);
  }
  fwrite(segment.data, 1, segment.len, stdout);
  if (newline) putchar('\n');
  kit_buf_free(&segment);
}

static const kit_long_option long_options[] = {
    {"bytes", KIT_NO_ARGUMENT, 'b'},
    {"spaces", KIT_NO_ARGUMENT, 's'},
    {"width", KIT_REQUIRED_ARGUMENT, 'w'},
    {NULL, KIT_NO_ARGUMENT, 0},
};

static void parse_width(const char* text) {
  uintmax_t value;
  char sign;
  /* The bound leaves room for a tab stop beyond the width. */
  if (kit_parse_signed_count(text, &sign, &value) != KIT_NUMBER_OK || sign == '-' || value == 0 ||
      value > SIZE_MAX - 9) {
    kit_die(EXIT_FAILURE, "invalid number of columns: '%s'", text);
  }
  width = (size_t)value;
}

/* -N, the traditional -w N: the digit starts the number, the rest of the
 * word goes on with it. */
static void parse_digit_width(int digit, const char* rest) {
  char* text = kit_digit_option_text(digit, rest);
  parse_width(text);
  free(text);
}

int main(int argc, char** argv) {
  kit_init(argc, argv, "[-bs] [-w WIDTH | -WIDTH] [FILE]...");
  kit_options options;
  kit_options_begin(&options, argc, argv, "bsw:0::1::2::3::4::5::6::7::8::9::", long_options);
  int option;
  while ((option = kit_next_option(&options)) != -1) {
    switch (option) {
      case 'b':
        count_bytes = true;
        break;
      case 's':
        at_spaces = true;
        break;
      case 'w':
        parse_width(options.argument);
        break;
      default:
        if (option < '0' || option > '9') kit_usage(EXIT_FAILURE);
        parse_digit_width(option, options.argument);
    }
  }
  char* const* files = kit_operand_files(&options);
  int status = EXIT_SUCCESS;
  kit_buf line = {0};
  for (; *files != NULL; ++files) {
    FILE* in = kit_open(*files);
    if (in == NULL) {
      status = EXIT_FAILURE;
      continue;
    }
    while (kit_read_line(in, &line, '\n')) {
      size_t len = kit_line_content(&line, '\n');
      fold_line(line.data, len, len < line.len);
    }
    if (!kit_close(in, *files)) status = EXIT_FAILURE;
  }
  kit_buf_free(&line);
  return kit_finish(status, EXIT_FAILURE);
}
