/* cat: concatenate files to standard output.
 * Options: -A -b -e -E -n -s -t -T -u -v, and their long names. */
#include <stdlib.h>

#include "kit.h"

static bool number_all, number_nonblank, squeeze, show_ends, show_tabs, show_nonprinting;

/* State carried from one file to the next: the input is one stream. */
static bool at_line_start = true;
static int blank_run;
static uintmax_t line_number;
static bool pending_cr; /* a CR held back to see whether a newline follows (-E) */

static void put_number(void) { printf("%6ju\t", ++line_number); }

static void put_visible(int c) {
  if (c == '\t' && show_tabs) {
    fputs("^I", stdout);
    return;
  }
  if (show_nonprinting && c != '\t' && c != '\n') {
    if (c >= 128) {
      fputs("M-", stdout);
      c -= 128;
    }
    if (c < 32) {
      putchar('^');
      putchar(c + 64);
      return;
    }
    if (c == 127) {
      fputs("^?", stdout);
      return;
    }
  }
  putchar(c);
}

static void put_byte(int c) {
  if (pending_cr) {
    pending_cr = false;
    if (c == '\n') {
      fputs("^M", stdout);
    } else {
      putchar('\r');
    }
  }
  if (at_line_start) {
    if (c == '\n') {
      if (++blank_run > 1 && squeeze) return;
      if (number_all && !number_nonblank) put_number();
    } else {
      blank_run = 0;
      if (number_all || number_nonblank) put_number();
    }
  }
  if (c == '\n') {
    if (show_ends) putchar('$');
    putchar('\n');
    at_line_start = true;
    return;
  }
  at_line_start = false;
  if (c == '\r' && show_ends && !show_nonprinting) {
    pending_cr = true;
    return;
  }
  put_visible(c);
}

static void copy_plain(FILE* in) {
  char chunk[65536];
  size_t count;
  while ((count = fread(chunk, 1, sizeof chunk, in)) > 0) fwrite(chunk, 1, count, stdout);
}

static void copy_shown(FILE* in) {
  int c;
  while ((c = getc(in)) != EOF) put_byte(c);
}

static const kit_long_option long_options[] = {
    {"show-all", KIT_NO_ARGUMENT, 'A'},         {"number-nonblank", KIT_NO_ARGUMENT, 'b'},
    {"show-ends", KIT_NO_ARGUMENT, 'E'},        {"number", KIT_NO_ARGUMENT, 'n'},
    {"squeeze-blank", KIT_NO_ARGUMENT, 's'},    {"show-tabs", KIT_NO_ARGUMENT, 'T'},
    {"show-nonprinting", KIT_NO_ARGUMENT, 'v'}, {NULL, KIT_NO_ARGUMENT, 0},
};

int main(int argc, char** argv) {
  kit_init(argc, argv, "[-AbeEnstTuv] [FILE]...");
  kit_options options;
  kit_options_begin(&options, argc, argv, "AbeEnstTuv", long_options);
  int option;
  while ((option = kit_next_option(&options)) != -1) {
    switch (option) {
      case 'A':
        show_nonprinting = show_ends = show_tabs = true;
        break;
      case 'b':
        number_nonblank = true;
        break;
      case 'e':
        show_nonprinting = show_ends = true;
        break;
      case 'E':
        show_ends = true;
        break;
      case 'n':
        number_all = true;
        break;
      case 's':
        squeeze = true;
        break;
      case 't':
        show_nonprinting = show_tabs = true;
        break;
      case 'T':
        show_tabs = true;
        break;
      case 'u':
        break; /* output is unbuffered enough already */
      case 'v':
        show_nonprinting = true;
        break;
      default:
        kit_usage(EXIT_FAILURE);
    }
  }
  bool shown = number_all || number_nonblank || squeeze || show_ends || show_tabs || show_nonprinting;
  char* const* files = kit_operand_files(&options);
  int status = EXIT_SUCCESS;
  for (; *files != NULL; ++files) {
    FILE* in = kit_open(*files);
    if (in == NULL) {
      status = EXIT_FAILURE;
      continue;
    }
    if (shown) {
      copy_shown(in);
    } else {
      copy_plain(in);
    }
    if (!kit_close(in, *files)) status = EXIT_FAILURE;
  }
  if (pending_cr) putchar('\r');
  return kit_finish(status, EXIT_FAILURE);
}
