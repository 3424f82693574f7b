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

/* The line being folded, which may arrive in pieces: its column, and
 * whether any byte went onto the current output line yet. With -s the
 * output line is held back until it breaks, to break it after its last
 * blank; otherwise bytes go out as they come. */
typedef struct {
  size_t column;
  bool started;
  kit_buf held;
} fold_state;

static void fold_piece(fold_state* state, const char* text, size_t len) {
  size_t start = 0;
  for (size_t i = 0; i < len; ++i) {
    size_t next = advance(state->column, (unsigned char)text[i]);
    if (next > width && state->started) { /* one too wide even alone stands on its own line */
      kit_write(text + start, i - start);
      kit_write_byte('\n');
      start = i;
      next = advance(0, (unsigned char)text[i]);
    }
    state->column = next;
    state->started = true;
  }
  kit_write(text + start, len - start);
}

static void break_held(fold_state* state) {
  kit_buf* held = &state->held;
  size_t cut = held->len;
  for (size_t j = held->len; j-- > 0;) {
    if (held->data[j] == ' ' || held->data[j] == '\t') {
      cut = j + 1;
      break;
    }
  }
  kit_write(held->data, cut);
  kit_write_byte('\n');
  size_t rest = held->len - cut;
  memmove(held->data, held->data + cut, rest);
  held->len = rest;
  state->column = measure(held->data, held->len);
}

static void fold_piece_at_spaces(fold_state* state, const char* text, size_t len) {
  kit_buf* held = &state->held;
  for (size_t i = 0; i < len;) {
    size_t next = advance(state->column, (unsigned char)text[i]);
    if (next <= width || held->len == 0) {
      kit_buf_push(held, text[i]);
      state->column = next;
      ++i;
    } else {
      break_held(state);
    }
  }
}

/* The end of a line, or of the input's last line without a newline. */
static void end_line(fold_state* state, bool newline) {
  kit_write(state->held.data, state->held.len);
  if (newline) kit_write_byte('\n');
  state->held.len = 0;
  state->column = 0;
  state->started = false;
}

static bool fold_input(kit_input* input, void* context) {
  fold_state* state = context;
  const char* piece;
  bool ends_line;
  size_t len;
  while ((len = kit_input_piece(input, '\n', &piece, &ends_line)) > 0) {
    size_t content = len - (ends_line ? 1 : 0);
    if (at_spaces) {
      fold_piece_at_spaces(state, piece, content);
    } else {
      fold_piece(state, piece, content);
    }
    if (ends_line) end_line(state, true);
  }
  end_line(state, false);
  return true;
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

static void parse_command_line(int argc, char** argv, kit_options* options) {
  kit_options_begin(options, argc, argv, "bsw:0::1::2::3::4::5::6::7::8::9::", long_options);
  int option;
  while ((option = kit_next_option(options)) != -1) {
    switch (option) {
      case 'b':
        count_bytes = true;
        break;
      case 's':
        at_spaces = true;
        break;
      case 'w':
        parse_width(options->argument);
        break;
      default:
        if (option < '0' || option > '9') kit_usage(EXIT_FAILURE);
        parse_digit_width(option, options->argument);
    }
  }
}

int main(int argc, char** argv) {
  kit_init(argc, argv, "[-bs] [-w WIDTH | -WIDTH] [FILE]...");
  kit_options options;
  parse_command_line(argc, argv, &options);
  fold_state state = {0};
  int status = kit_each_file(kit_operand_files(&options), &(kit_each){.process = fold_input, .context = &state});
  kit_buf_free(&state.held);
  return kit_finish(status, EXIT_FAILURE);
}
