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

/* -N[,M...]: the digit is the start of the list, the rest of the word its
 * continuation. */
static void parse_digit_list(int digit, const char* rest) {
  char* text = kit_digit_option_text(digit, rest);
  tab_parse(text);
  free(text);
}

int main(int argc, char** argv) {
  kit_init(argc, argv, "[-i] [-t N | -t LIST | -N] [FILE]...");
  bool initial_only = false;
  kit_options options;
  kit_options_begin(&options, argc, argv, "it:0::1::2::3::4::5::6::7::8::9::", long_options);
  int option;
  while ((option = kit_next_option(&options)) != -1) {
    switch (option) {
      case 'i':
        initial_only = true;
        break;
      case 't':
        tab_parse(options.argument);
        break;
      default:
        if (option < '0' || option > '9') kit_usage(EXIT_FAILURE);
        parse_digit_list(option, options.argument);
    }
  }
  char* const* files = kit_operand_files(&options);
  int status = EXIT_SUCCESS;
  uintmax_t column = 0;
  bool leading = true; /* still among the blanks that start the line */
  for (; *files != NULL; ++files) {
    FILE* in = kit_open(*files);
    if (in == NULL) {
      status = EXIT_FAILURE;
      continue;
    }
    int c;
    while ((c = getc(in)) != EOF) {
      if (c == '\t' && (leading || !initial_only)) {
        uintmax_t next = tab_next(column);
        for (; column < next; ++column) putchar(' ');
        continue;
      }
      putchar(c);
      if (c == '\n') {
        column = 0;
        leading = true;
      } else if (c == '\b') {
        if (column > 0) --column;
        leading = false;
      } else {
        ++column;
        if (c != ' ' && c != '\t') leading = false;
      }
    }
    if (!kit_close(in, *files)) status = EXIT_FAILURE;
  }
  return kit_finish(status, EXIT_FAILURE);
}
