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
    kit_write(output_delimiter, output_delimiter_len);
  } else if (by_fields) {
    kit_write_byte(delimiter);
  }
}

/* Where a line being cut stands; lines arrive in pieces, so that a long
 * one never needs to be held whole. */
typedef struct {
  /* -b and -c: the position of the piece's first byte (from 1), the first
   * range that may still select bytes, and the range written last. */
  size_t position, range, written_range;
  /* -f: the field the piece starts in (from 1), whether the line has a
   * delimiter, whether a selected field was written, and the first field,
   * held while it is not known whether the line is written whole. */
  size_t field;
  bool delimited, written;
  kit_buf held;
} line_state;

static void start_line(line_state* state) {
  state->position = 1;
  state->range = 0;
  state->written_range = SIZE_MAX;
  state->field = 1;
  state->delimited = state->written = false;
  state->held.len = 0;
}

/* The selected bytes of a piece, range by range. */
static void cut_bytes(line_state* state, const char* text, size_t len) {
  size_t first = state->position, last = state->position + len - 1;
  for (; state->range < list.count && list.ranges[state->range].low <= last; ++state->range) {
    const cut_range* r = &list.ranges[state->range];
    if (r->high >= first) {
      size_t low = r->low > first ? r->low : first;
      size_t high = r->high < last ? r->high : last;
      if (state->written_range != SIZE_MAX && state->written_range != state->range) put_output_delimiter();
      kit_write(text + (low - first), high - low + 1);
      state->written_range = state->range;
    }
    if (r->high > last) break; /* it goes on in the next piece */
  }
  state->position += len;
}

static bool selected(size_t field) { return cut_range_of(&list, field) != SIZE_MAX; }

/* The first field must wait for the line's first delimiter only when
 * that decides whether it is written: selected under -s, or not selected
 * without -s (a line without delimiter is written whole). */
static bool holds_first_field(void) { return selected(1) == only_delimited; }

/* Bytes of field `state->field`, which goes on after them. */
static void field_bytes(line_state* state, const char* text, size_t len) {
  if (state->field == 1 && !state->delimited) {
    if (holds_first_field()) {
      kit_buf_append(&state->held, text, len);
    } else if (selected(1)) {
      kit_write(text, len);
      state->written = true;
    }
  } else if (selected(state->field)) {
    kit_write(text, len);
  }
}

/* A delimiter ends the current field. */
static void next_field(line_state* state) {
  if (!state->delimited) {
    state->delimited = true;
    if (selected(1)) {
      if (holds_first_field()) kit_write(state->held.data, state->held.len);
      state->written = true;
    }
  }
  if (++state->field < SIZE_MAX && selected(state->field)) {
    if (state->written) put_output_delimiter();
    state->written = true;
  }
}

static void cut_fields(line_state* state, const char* text, size_t len) {
  const char* end = text + len;
  for (const char* p = text; p < end;) {
    const char* found = memchr(p, delimiter, (size_t)(end - p));
    const char* stop = found != NULL ? found : end;
    field_bytes(state, p, (size_t)(stop - p));
    if (found == NULL) break;
    next_field(state);
    p = found + 1;
  }
}

static void end_line(line_state* state) {
  if (by_fields && !state->delimited) {
    if (only_delimited) return;
    if (holds_first_field()) kit_write(state->held.data, state->held.len);
  }
  kit_write_byte(line_end);
}

/* A file of one line, seen as a line of fields: without its delimiter it
 * has none; with it, it is one field that stands as delimited, except that
 * -s drops it when the field is not selected. */
static void put_single_field(const kit_line* line) {
  bool ends = line->len > 0 && line->data[line->len - 1] == line_end;
  if (!ends) {
    if (!only_delimited) {
      kit_write(line->data, line->len);
      kit_write_byte(line_end);
    }
  } else if (selected(1)) {
    kit_write(line->data, line->len);
  } else if (!only_delimited) {
    kit_write_byte(line_end);
  }
}

static size_t content_of(const kit_line* line) {
  return line->len > 0 && line->data[line->len - 1] == line_end ? line->len - 1 : line->len;
}

/* The field delimiter is the line delimiter: the file is one line whose
 * fields are its lines, written as they are read. Only the first is held
 * back, until a second shows that the line has a delimiter at all. */
static void cut_input_as_one_line(kit_input* input) {
  kit_line line;
  if (!kit_input_line(input, line_end, &line)) return;
  kit_buf first = {0};
  kit_buf_append(&first, line.data, line.len);
  if (!kit_input_line(input, line_end, &line)) {
    put_single_field(&(kit_line){first.data, first.len});
  } else {
    if (selected(1)) kit_write(first.data, first.len - 1);
    bool written = selected(1);
    size_t field = 2;
    do {
      if (selected(field)) {
        if (written) put_output_delimiter();
        kit_write(line.data, content_of(&line));
        written = true;
      }
      ++field;
    } while (kit_input_line(input, line_end, &line));
    kit_write_byte(line_end);
  }
  kit_buf_free(&first);
}

static bool cut_input(kit_input* input, void* context) {
  line_state* state = context;
  if (by_fields && delimiter == line_end) {
    cut_input_as_one_line(input);
    return true;
  }
  const char* piece;
  bool ends_line;
  size_t len;
  bool in_line = false;
  while ((len = kit_input_piece(input, line_end, &piece, &ends_line)) > 0) {
    if (!in_line) start_line(state);
    size_t content = len - (ends_line ? 1 : 0);
    if (by_fields) {
      cut_fields(state, piece, content);
    } else if (content > 0) {
      cut_bytes(state, piece, content);
    }
    in_line = !ends_line;
    if (ends_line) end_line(state);
  }
  if (in_line) end_line(state);
  return true;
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

static void parse_command_line(int argc, char** argv, kit_options* options) {
  const char* list_text = NULL;
  int lists = 0;
  bool delimiter_given = false;
  kit_options_begin(options, argc, argv, "b:c:f:d:snz", long_options);
  int option;
  while ((option = kit_next_option(options)) != -1) {
    switch (option) {
      case 'b':
      case 'c':
      case 'f':
        by_fields = option == 'f';
        list_text = options->argument;
        ++lists;
        break;
      case 'd':
        if (strlen(options->argument) > 1) usage_error("the delimiter must be a single character");
        delimiter = options->argument[0];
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
        output_delimiter = options->argument;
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
}

int main(int argc, char** argv) {
  kit_init(argc, argv,
           "-b LIST | -c LIST | -f LIST [-d CHAR] [-s] [-n] [-z] [--complement] [--output-delimiter=STRING] "
           "[FILE]...");
  kit_options options;
  parse_command_line(argc, argv, &options);
  line_state state = {0};
  int status = kit_each_file(kit_operand_files(&options), &(kit_each){.process = cut_input, .context = &state});
  kit_buf_free(&state.held);
  free(list.ranges);
  return kit_finish(status, EXIT_FAILURE);
}
