/* expand: turn tabs into blanks.
 * Options: -t N (a stop every N columns, default 8), -t LIST (stops at the
 * listed columns, separated by commas or blanks; past the last a tab is one
 * blank, or with a last /N or +N as those ask), -N and -LIST (the same as
 * -t; several add up like several -t), -i (only tabs before the first
 * non-blank of a line), and their long names. A backspace
 * moves one column back; every other byte is one column. The files are
 * read as one input, so a last line without newline continues in the next
 * file. */
#include <stdlib.h>

#include "tabstops.h"

static const kit_long_option long_options[] = {
    {"initial", KIT_NO_ARGUMENT, 'i'},
    {"tabs", KIT_REQUIRED_ARGUMENT, 't'},
    {NULL, KIT_NO_ARGUMENT, 0},
};

/* Where the input stands, carried from one file to the next. */
typedef struct {
  bool initial_only;
  uintmax_t column;
  bool leading; /* still among the blanks that start the line */
} expansion;

/* -N[,M...]: the digit is the start of the list, the rest of the word its
 * continuation. */
static void parse_digit_list(int digit, const char* rest) {
  char* text = kit_digit_option_text(digit, rest);
  tab_parse(text);
  free(text);
}

static bool parse_options(int argc, char** argv, kit_options* options) {
  bool initial_only = false;
  kit_options_begin(options, argc, argv, "it:0::1::2::3::4::5::6::7::8::9::", long_options);
  int option;
  while ((option = kit_next_option(options)) != -1) {
    switch (option) {
      case 'i':
        initial_only = true;
        break;
      case 't':
        tab_parse(options->argument);
        break;
      default:
        if (option < '0' || option > '9') kit_usage(EXIT_FAILURE);
        parse_digit_list(option, options->argument);
    }
  }
  return initial_only;
}

static void put_blanks(uintmax_t count) {
  static const char blanks[64] = "                                                                ";
  for (; count > sizeof blanks; count -= sizeof blanks) kit_write(blanks, sizeof blanks);
  kit_write(blanks, (size_t)count);
}

/* The bytes up to the next tab, newline or backspace only move the column
 * on, so they are written as a run. */
static size_t plain_run(const char* p, const char* end) {
  const char* q = p;
  while (q < end && *q != '\t' && *q != '\n' && *q != '\b') ++q;
  return (size_t)(q - p);
}

static bool all_spaces(const char* p, size_t len) {
  for (size_t i = 0; i < len; ++i) {
    if (p[i] != ' ') return false;
  }
  return true;
}

static void expand_byte(expansion* state, char c) {
  if (c == '\t' && (state->leading || !state->initial_only)) {
    uintmax_t next = tab_next(state->column);
    put_blanks(next - state->column);
    state->column = next;
    return;
  }
  kit_write_byte(c);
  if (c == '\n') {
    state->column = 0;
    state->leading = true;
  } else if (c == '\b') {
    if (state->column > 0) --state->column;
    state->leading = false;
  } else {
    ++state->column; /* a tab kept by -i */
  }
}

static bool expand_input(kit_input* input, void* context) {
  expansion* state = context;
  const char* block;
  size_t len;
  while ((len = kit_input_block(input, &block)) > 0) {
    for (const char *p = block, *end = block + len; p < end;) {
      size_t run = plain_run(p, end);
      if (run > 0) {
        kit_write(p, run);
        if (state->leading && !all_spaces(p, run)) state->leading = false;
        state->column += run;
        p += run;
        continue;
      }
      expand_byte(state, *p++);
    }
  }
  return true;
}

int main(int argc, char** argv) {
  kit_init(argc, argv, "[-i] [-t N | -t LIST | -N] [FILE]...");
  kit_options options;
  expansion state = {.initial_only = parse_options(argc, argv, &options), .leading = true};
  int status = kit_each_file(kit_operand_files(&options), &(kit_each){.process = expand_input, .context = &state});
  return kit_finish(status, EXIT_FAILURE);
}
