/* cut: write selected parts of each line.
 * Options: -b LIST (bytes), -c LIST (characters, which are bytes here),
 * -f LIST (fields), -d CHAR (the field delimiter, default TAB; empty means
 * NUL), -s (with -f: leave out lines without a delimiter), -n (ignored),
 * --complement (select what the list does not), --output-delimiter=STRING
 * (between fields, or between the byte ranges written; empty means NUL),
 * -z (lines end with NUL), and their long names.
 * Selected parts come out in input order; lines without a delimiter are
 * written whole under -f; every line ends with the line delimiter. When
 * the field delimiter is the line delimiter, each file is one line whose
 * fields are its lines. */
#include <stdlib.h>
#include <string.h>

#include "fields.h"

static cut_list list;
static bool by_fields, only_delimited, complement;
static char delimiter = '\t';
static char line_end = '\n';
static const char* output_delimiter; /* NULL: the input's delimiter for fields, nothing for bytes */
static size_t output_delimiter_len;

static void put_output_delimiter(void) {
  if (output_delimiter != NULL) {
    fwrite(output_delimiter, 1, output_delimiter_len, stdout);
  } else if (by_fields) {
    putchar(delimiter);
  }
}

static void cut_bytes(const char* text, size_t len) {
  size_t last_range = SIZE_MAX;
  for (size_t i = 0; i < len; ++i) {
    size_t range = cut_range_of(&list, i + 1);
    if (range == SIZE_MAX) continue;
    if (last_range != SIZE_MAX && range != last_range) put_output_delimiter();
    putchar(text[i]);
    last_range = range;
  }
  putchar(line_end);
}

/* Field `field` of a line being written piece by piece. */
static void put_field_piece(size_t field, const char* text, size_t len, bool* written) {
  if (cut_range_of(&list, field) == SIZE_MAX) return;
  if (*written) put_output_delimiter();
  fwrite(text, 1, len, stdout);
  *written = true;
}

static void cut_fields(const char* text, size_t len) {
  if (memchr(text, delimiter, len) == NULL) {
    if (!only_delimited) {
      fwrite(text, 1, len, stdout);
      putchar(line_end);
    }
    return;
  }
  bool written = false;
  size_t field = 1;
  for (size_t start = 0; start <= len; ++field) {
    const char* end = memchr(text + start, delimiter, len - start);
    size_t stop = end != NULL ? (size_t)(end - text) : len;
    put_field_piece(field, text + start, stop - start, &written);
    start = stop + 1;
  }
  putchar(line_end);
}

static void cut_line(const char* text, size_t len) {
  if (by_fields) {
    cut_fields(text, len);
  } else {
    cut_bytes(text, len);
  }
}

/* A file of one line, seen as a line of fields: without its delimiter it
 * has none; with it, it is one field that stands as delimited, except that
 * -s drops it when the field is not selected. */
static void put_single_field(const kit_buf* line) {
  size_t len = kit_line_content(line, line_end);
  if (len == line->len) {
    cut_fields(line->data, len);
  } else if (cut_range_of(&list, 1) != SIZE_MAX) {
    fwrite(line->data, 1, line->len, stdout);
  } else if (!only_delimited) {
    putchar(line_end);
  }
}

/* The field delimiter is the line delimiter: the file is one line whose
 * fields are its lines, written as they are read. Only the first is held
 * back, until a second shows that the line has a delimiter at all. */
static void cut_file_as_one_line(FILE* in) {
  kit_buf first = {0}, line = {0};
  if (!kit_read_line(in, &first, (unsigned char)line_end)) return;
  if (!kit_read_line(in, &line, (unsigned char)line_end)) {
    put_single_field(&first);
  } else {
    bool written = false;
    put_field_piece(1, first.data, kit_line_content(&first, line_end), &written);
    size_t field = 2;
    do {
      put_field_piece(field++, line.data, kit_line_content(&line, line_end), &written);
    } while (kit_read_line(in, &line, (unsigned char)line_end));
    putchar(line_end);
  }
  kit_buf_free(&first);
  kit_buf_free(&line);
}

static void cut_file(FILE* in) {
  if (by_fields && delimiter == line_end) {
    cut_file_as_one_line(in);
    return;
  }
  kit_buf line = {0};
  while (kit_read_line(in, &line, (unsigned char)line_end)) cut_line(line.data, kit_line_content(&line, line_end));
  kit_buf_free(&line);
}

enum { OPTION_COMPLEMENT = KIT_LONG_KEY, OPTION_OUTPUT_DELIMITER };

static const kit_long_option long_options[] = {
    {"bytes", KIT_REQUIRED_ARGUMENT, 'b'},
    {"characters", KIT_REQUIRED_ARGUMENT, 'c'},
    {"fields", KIT_REQUIRED_ARGUMENT, 'f'},
    {"delimiter", KIT_REQUIRED_ARGUMENT, 'd'},
    {"only-delimited", KIT_NO_ARGUMENT, 's'},
    {"complement", KIT_NO_ARGUMENT, OPTION_COMPLEMENT},
    {"output-delimiter", KIT_REQUIRED_ARGUMENT, OPTION_OUTPUT_DELIMITER},
    {"zero-terminated", KIT_NO_ARGUMENT, 'z'},
    {NULL, KIT_NO_ARGUMENT, 0},
};

static void usage_error(const char* message) {
  kit_warn("%s", message);
  kit_usage(EXIT_FAILURE);
}

int main(int argc, char** argv) {
  kit_init(argc, argv,
           "-b LIST | -c LIST | -f LIST [-d CHAR] [-s] [-n] [-z] [--complement] [--output-delimiter=STRING] "
           "[FILE]...");
  const char* list_text = NULL;
  int lists = 0;
  bool delimiter_given = false;
  kit_options options;
  kit_options_begin(&options, argc, argv, "b:c:f:d:snz", long_options);
  int option;
  while ((option = kit_next_option(&options)) != -1) {
    switch (option) {
      case 'b':
      case 'c':
      case 'f':
        by_fields = option == 'f';
        list_text = options.argument;
        ++lists;
        break;
      case 'd':
        if (strlen(options.argument) > 1) usage_error("the delimiter must be a single character");
        delimiter = options.argument[0];
        delimiter_given = true;
        break;
      case 's':
        only_delimited = true;
        break;
      case 'n':
        break;
      case 'z':
        line_end = '\0';
        break;
      case OPTION_COMPLEMENT:
        complement = true;
        break;
      case OPTION_OUTPUT_DELIMITER:
        output_delimiter = options.argument;
        output_delimiter_len = output_delimiter[0] == '\0' ? 1 : strlen(output_delimiter);
        break;
      default:
        kit_usage(EXIT_FAILURE);
    }
  }
  if (lists == 0) usage_error("you must specify a list of bytes, characters, or fields");
  if (lists > 1) usage_error("only one list may be specified");
  if (!by_fields && (delimiter_given || only_delimited)) {
    usage_error("-d and -s make sense only with fields (-f)");
  }
  cut_parse_list(list_text, by_fields, &list);
  if (complement) cut_complement(&list);

  char* const* files = kit_operand_files(&options);
  int status = EXIT_SUCCESS;
  for (; *files != NULL; ++files) {
    FILE* in = kit_open(*files);
    if (in == NULL) {
      status = EXIT_FAILURE;
      continue;
    }
    cut_file(in);
    if (!kit_close(in, *files)) status = EXIT_FAILURE;
  }
  free(list.ranges);
  return kit_finish(status, EXIT_FAILURE);
}
