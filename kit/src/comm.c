/* comm: compare two sorted files line by line.
 * Options: -1, -2, -3 (leave out column 1: lines only in FILE1, column 2:
 * lines only in FILE2, column 3: lines in both), --output-delimiter=STRING
 * (between columns instead of a TAB; an empty one is a NUL byte),
 * --total (a last line with the three counts and "total"),
 * -z/--zero-terminated (lines end with NUL, in and out), --check-order
 * (stop with status 1 at the first line out of order) and --nocheck-order
 * (never check). Lines compare byte by byte. By default, once a line has
 * been found in only one file, each line read from then on is checked to
 * follow its file's previous line (at the end of a file, its last line the
 * one before); a file out of order is reported once, and the status is then
 * 1. "-" is standard input. */
#include <stdlib.h>
#include <string.h>

#include "kit.h"

static bool shown[4] = {false, true, true, true};
static const char* delimiter; /* between columns; NULL for a TAB */
static char line_end = '\n';

/* When lines are checked to be in order. */
static enum { CHECK_AFTER_UNPAIRED, CHECK_ALWAYS, CHECK_NEVER } order_check = CHECK_AFTER_UNPAIRED;

static int compare(const kit_buf* a, const kit_buf* b) {
  size_t len = a->len < b->len ? a->len : b->len;
  int result = memcmp(a->data, b->data, len);
  if (result != 0) return result;
  return a->len < b->len ? -1 : a->len > b->len ? 1 : 0;
}

static void put_column(int column, const kit_buf* line) {
  if (!shown[column]) return;
  for (int before = 1; before < column; ++before) {
    if (!shown[before]) continue;
    if (delimiter == NULL) {
      kit_write_byte('\t');
    } else if (*delimiter == '\0') {
      kit_write_byte('\0');
    } else {
      kit_write_string(delimiter);
    }
  }
  kit_write(line->data, line->len);
  kit_write_byte(line_end);
}

typedef struct {
  kit_input* source; /* its own, or the first input's when both are "-" */
  kit_input own;
  const char* name;
  kit_buf line, previous, spare;
  bool has_line, has_previous;
  bool disorder_reported;
} input;

static bool unpaired_seen;

static bool read_into(input* in, kit_buf* buf) {
  kit_line line;
  if (!kit_input_line(in->source, line_end, &line)) return false;
  buf->len = 0;
  /* compared and written without its end */
  kit_buf_append(buf, line.data, line.len - (line.data[line.len - 1] == line_end ? 1 : 0));
  return true;
}

/* Moves past the current line. Once a line has been found in one file
 * only, each step checks the file's last two lines: the line before the
 * new one and the new one, or at the end of the file its last two. */
static void advance(input* in, int number) {
  if (read_into(in, &in->spare)) {
    kit_buf swap = in->previous;
    in->previous = in->line;
    in->line = in->spare;
    in->spare = swap;
    in->has_previous = true;
  } else {
    in->has_line = false;
  }
  bool checked = order_check == CHECK_ALWAYS || (order_check == CHECK_AFTER_UNPAIRED && unpaired_seen);
  if (checked && in->has_previous && !in->disorder_reported && compare(&in->previous, &in->line) > 0) {
    kit_warn("file %d is not in sorted order", number);
    in->disorder_reported = true;
    if (order_check == CHECK_ALWAYS) exit(kit_finish(EXIT_FAILURE, EXIT_FAILURE));
  }
}

enum {
  OPTION_CHECK_ORDER = KIT_LONG_KEY,
  OPTION_NOCHECK_ORDER,
  OPTION_OUTPUT_DELIMITER,
  OPTION_TOTAL,
};

static const kit_long_option long_options[] = {
    {"check-order", KIT_NO_ARGUMENT, OPTION_CHECK_ORDER},
    {"nocheck-order", KIT_NO_ARGUMENT, OPTION_NOCHECK_ORDER},
    {"output-delimiter", KIT_REQUIRED_ARGUMENT, OPTION_OUTPUT_DELIMITER},
    {"total", KIT_NO_ARGUMENT, OPTION_TOTAL},
    {"zero-terminated", KIT_NO_ARGUMENT, 'z'},
    {NULL, KIT_NO_ARGUMENT, 0},
};

static void set_delimiter(const char* text) {
  if (delimiter != NULL && strcmp(delimiter, text) != 0) kit_die(EXIT_FAILURE, "multiple output delimiters specified");
  delimiter = text;
}

/* The counts of the three columns, shown or not. */
static void put_total(const uintmax_t counts[4]) {
  const char* between = delimiter != NULL ? delimiter : "\t";
  for (int column = 1; column <= 3; ++column) {
    kit_write_number(counts[column], 0, ' ');
    kit_write_string(between);
  }
  kit_write_string("total");
  kit_write_byte(line_end);
}

/* The options; returns whether --total was given. */
static bool parse_command_line(int argc, char** argv, kit_options* options) {
  bool total = false;
  kit_options_begin(options, argc, argv, "123z", long_options);
  int option;
  while ((option = kit_next_option(options)) != -1) {
    switch (option) {
      case '1':
        shown[1] = false;
        break;
      case '2':
        shown[2] = false;
        break;
      case '3':
        shown[3] = false;
        break;
      case 'z':
        line_end = '\0';
        break;
      case OPTION_CHECK_ORDER:
        order_check = CHECK_ALWAYS;
        break;
      case OPTION_NOCHECK_ORDER:
        order_check = CHECK_NEVER;
        break;
      case OPTION_OUTPUT_DELIMITER:
        set_delimiter(options->argument);
        break;
      case OPTION_TOTAL:
        total = true;
        break;
      default:
        kit_usage(EXIT_FAILURE);
    }
  }
  kit_require_operands(options, 2);
  kit_check_operands(options, 2);
  return total;
}

int main(int argc, char** argv) {
  kit_init(argc, argv, "[-123z] [--output-delimiter=STRING] [--total] [--[no]check-order] FILE1 FILE2");
  kit_options options;
  bool total = parse_command_line(argc, argv, &options);
  input inputs[2];
  memset(inputs, 0, sizeof inputs);
  for (int i = 0; i < 2; ++i) {
    inputs[i].name = options.operands[i];
    inputs[i].source = &inputs[i].own;
    if (i == 1 && strcmp(inputs[0].name, "-") == 0 && strcmp(inputs[1].name, "-") == 0) {
      inputs[1].source = inputs[0].source;
    } else if (!kit_input_open(inputs[i].source, inputs[i].name)) {
      return EXIT_FAILURE;
    }
  }
  for (int i = 0; i < 2; ++i) inputs[i].has_line = read_into(&inputs[i], &inputs[i].line);
  uintmax_t counts[4] = {0, 0, 0, 0};
  while (inputs[0].has_line || inputs[1].has_line) {
    int order;
    if (!inputs[1].has_line) {
      order = -1;
    } else if (!inputs[0].has_line) {
      order = 1;
    } else {
      order = compare(&inputs[0].line, &inputs[1].line);
    }
    if (order == 0) {
      ++counts[3];
      put_column(3, &inputs[0].line);
      advance(&inputs[0], 1);
      advance(&inputs[1], 2);
    } else {
      int side = order < 0 ? 0 : 1;
      unpaired_seen = true;
      ++counts[side + 1];
      put_column(side + 1, &inputs[side].line);
      advance(&inputs[side], side + 1);
    }
  }
  if (total) put_total(counts);
  int status = EXIT_SUCCESS;
  for (int i = 0; i < 2; ++i) {
    bool again = inputs[i].source != &inputs[i].own;
    if (!again && !kit_input_close(inputs[i].source)) status = EXIT_FAILURE;
    kit_buf_free(&inputs[i].line);
    kit_buf_free(&inputs[i].previous);
    kit_buf_free(&inputs[i].spare);
  }
  if (inputs[0].disorder_reported || inputs[1].disorder_reported) {
    kit_warn("input is not in sorted order");
    status = EXIT_FAILURE;
  }
  return kit_finish(status, EXIT_FAILURE);
}
