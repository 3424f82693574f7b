/* expand: turn tabs into blanks.
 * Options: -t N (a stop every N columns, default 8), -t LIST (stops at the
 * listed columns, separated by commas or blanks; past the last a tab is one
 * blank), -i (only tabs before the first non-blank of a line). A backspace
 * moves one column back; every other byte is one column. The files are
 * read as one input, so a last line without newline continues in the next
 * file. */
#include <stdlib.h>
#include <unistd.h>

#include "tabstops.h"

int main(int argc, char** argv) {
  kit_init(argc, argv, "[-i] [-t N | -t LIST] [FILE]...");
  bool initial_only = false;
  int option;
  while ((option = getopt(argc, argv, "it:")) != -1) {
    switch (option) {
      case 'i':
        initial_only = true;
        break;
      case 't':
        tab_parse(optarg);
        break;
      default:
        kit_usage(EXIT_FAILURE);
    }
  }
  char* const* files = kit_operands(argc, argv);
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
