/* cat: concatenate files to standard output.
 * Options: -A -b -e -E -n -s -t -T -u -v, and their long names. */
#include <stdlib.h>

#include "kit.h"

/* These flags are set while the command line is parsed and only read afterwards. They choose one
   of three copy routines: byte by byte when something must be made visible, line by line for
   numbering or squeezing, and whole blocks when no flag is set. */
static bool number_all, number_nonblank, squeeze, show_ends, show_tabs, show_nonprinting;
/* Any option that changes what is written. */
static bool shown;

/* State carried from one file to the next: the input is one stream. */
static bool at_line_start = true;
/* Empty lines in a row so far. A file boundary does not reset it, so empty lines that end one file
   and begin the next are squeezed as one run. */
static int blank_run;
static uintmax_t line_number;
static bool pending_cr; /* a CR held back to see whether a newline follows (-E) */

/* The counter goes up before it is written, so the first line is 1. Six is a minimum width: a
   longer number is written in full. */
static void put_number(void) {
  kit_write_number(++line_number, 6, ' ');
  kit_write_byte('\t');
}

/* Byte 138 with show_nonprinting: "M-" is written and 10 is left, which gives '^' and 10 + 64 =
   'J', so "M-^J". */
static void put_visible(int c) {
  if (c == '\t' && show_tabs) {
    kit_write_string("^I");
    return;
  }
  if (show_nonprinting && c != '\t' && c != '\n') {
    if (c >= 128) {
      kit_write_string("M-");
      c -= 128;
    }
    if (c < 32) {
      kit_write_byte('^');
      kit_write_byte((char)(c + 64));
      return;
    }
    if (c == 127) {
      kit_write_string("^?");
      return;
    }
  }
  kit_write_byte((char)c);
}

/* A held CR is settled first because it precedes c in the output. Holding it has already cleared
   at_line_start, so no line number can slip in between. */
static void put_byte(int c) {
  if (pending_cr) {
    pending_cr = false;
    if (c == '\n') {
      kit_write_string("^M");
    } else {
      kit_write_byte('\r');
    }
  }
  if (at_line_start) {
    if (c == '\n') {
      /* Returning here leaves at_line_start set and uses up no line number. */
      if (++blank_run > 1 && squeeze) return;
      if (number_all && !number_nonblank) put_number();
    } else {
      blank_run = 0;
      if (number_all || number_nonblank) put_number();
    }
  }
  if (c == '\n') {
    if (show_ends) kit_write_byte('$');
    kit_write_byte('\n');
    at_line_start = true;
    return;
  }
  at_line_start = false;
  /* With show_nonprinting, put_visible turns each CR into "^M" anyway, so there is nothing to wait
     for. */
  if (c == '\r' && show_ends && !show_nonprinting) {
    pending_cr = true;
    return;
  }
  put_visible(c);
}

static void copy_plain(kit_input* in) {
  const char* block;
  size_t count;
  while ((count = kit_input_block(in, &block)) > 0) kit_write(block, count);
}

/* Numbering and squeezing only: whole lines pass unchanged. */
static void copy_lines(kit_input* in) {
  const char* piece;
  bool ends_line;
  size_t len;
  while ((len = kit_input_piece(in, '\n', &piece, &ends_line)) > 0) {
    /* A line that crosses a block boundary arrives in several pieces, and only its first may be
       counted or numbered. */
    if (at_line_start) {
      if (ends_line && len == 1) {
        if (++blank_run > 1 && squeeze) continue;
        if (number_all && !number_nonblank) put_number();
      } else {
        blank_run = 0;
        if (number_all || number_nonblank) put_number();
      }
    }
    kit_write(piece, len);
    at_line_start = ends_line;
  }
}

static void copy_shown(kit_input* in) {
  const char* block;
  size_t count;
  while ((count = kit_input_block(in, &block)) > 0) {
    /* The cast keeps bytes from 128 up positive where char is signed; put_visible tests for c >=
       128. */
    for (size_t i = 0; i < count; ++i) put_byte((unsigned char)block[i]);
  }
}

static bool copy(kit_input* in, void* context) {
  (void)context;
  if (show_ends || show_tabs || show_nonprinting) {
    copy_shown(in);
  } else if (shown) {
    copy_lines(in);
  } else {
    copy_plain(in);
  }
  /* A read error is not lost: kit_each_file learns of it from kit_input_close. */
  return true;
}

static const kit_long_option long_options[] = {
    {"show-all", KIT_NO_ARGUMENT, 'A'},         {"number-nonblank", KIT_NO_ARGUMENT, 'b'},
    {"show-ends", KIT_NO_ARGUMENT, 'E'},        {"number", KIT_NO_ARGUMENT, 'n'},
    {"squeeze-blank", KIT_NO_ARGUMENT, 's'},    {"show-tabs", KIT_NO_ARGUMENT, 'T'},
    {"show-nonprinting", KIT_NO_ARGUMENT, 'v'}, {NULL, KIT_NO_ARGUMENT, 0},
};

static void parse_command_line(int argc, char** argv, kit_options* options) {
  kit_options_begin(options, argc, argv, "AbeEnstTuv", long_options);
  int option;
  while ((option = kit_next_option(options)) != -1) {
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
  shown = number_all || number_nonblank || squeeze || show_ends || show_tabs || show_nonprinting;
}

int main(int argc, char** argv) {
  kit_init(argc, argv, "[-AbeEnstTuv] [FILE]...");
  kit_options options;
  parse_command_line(argc, argv, &options);
  int status = kit_each_file(kit_operand_files(&options), &(kit_each){.process = copy});
  /* This must wait until the last file is done, since a newline that opens the next file would
     still turn the held CR into "^M". */
  if (pending_cr) kit_write_byte('\r');
  return kit_finish(status, EXIT_FAILURE);
}
