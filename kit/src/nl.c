/* nl: number the lines of files.
 * Options: -b STYLE, -h STYLE, -f STYLE (numbering of body, header and
 * footer lines: a all, t non-empty, n none, pREGEX those that match the
 * basic regular expression; default -bt -hn -fn), -d CC
 * (section delimiter characters, default "\:"; one character keeps the
 * second, any other length is the whole delimiter, and "" means none), -i N (increment), -n FORMAT
 * (ln left-aligned, rn right-aligned, rz zero-padded), -p (no restart at
 * sections), -s STRING (after the number, default TAB), -v N (first
 * number), -w N (number width, default 6), -l N (with style a, only the
 * last of N empty lines in a row is numbered), and their long names.
 * A line of exactly CCCCCC, CCCC or CC (the delimiter three times, twice
 * or once) starts a header, body or footer
 * section; it is written as an empty line and restarts the numbering.
 * The files are read as one input; every line is written with a newline. */
#include <errno.h>
#include <inttypes.h>
#include <limits.h>
#include <regex.h>
#include <stdlib.h>
#include <string.h>

#include "kit.h"

enum section { HEADER, BODY, FOOTER };

static char styles[3] = {'n', 't', 'n'};
static regex_t patterns[3]; /* for style 'p' */
static uintmax_t blank_join = 1;
static uintmax_t blank_run; /* empty lines since the last numbered one under -l */
static kit_buf delimiter;   /* set up in main: "\\:" */
static intmax_t increment = 1;
static const char* format = "rn";
static bool restart = true;
static const char* separator = "\t";
static intmax_t first_number = 1;
static int width = 6;

static enum section section = BODY;
static intmax_t number;

static intmax_t parse_signed(const char* text, const char* what) {
  char* end;
  errno = 0;
  intmax_t value = strtoimax(text, &end, 10);
  if (end == text || *end != '\0' || errno != 0) kit_die(EXIT_FAILURE, "invalid %s: '%s'", what, text);
  return value;
}

static void parse_style(const char* text, enum section which, const char* what) {
  if ((text[0] == 'a' || text[0] == 't' || text[0] == 'n') && text[1] == '\0') {
    styles[which] = text[0];
    return;
  }
  if (text[0] != 'p') kit_die(EXIT_FAILURE, "invalid %s numbering style: '%s'", what, text);
  if (styles[which] == 'p') regfree(&patterns[which]);
  int error = regcomp(&patterns[which], text + 1, REG_NOSUB);
  if (error != 0) {
    char message[256];
    regerror(error, &patterns[which], message, sizeof message);
    kit_die(EXIT_FAILURE, "%s", message);
  }
  styles[which] = 'p';
}

/* Whether a line of the current section gets a number. REG_STARTEND lets
 * the line hold NUL bytes. */
static bool numbered(const char* text, size_t len) {
  switch (styles[section]) {
    case 'a':
      if (blank_join > 1 && len == 0 && ++blank_run < blank_join) return false;
      blank_run = 0;
      return true;
    case 't':
      return len > 0;
    case 'p': {
      regmatch_t whole = {0, (regoff_t)len};
      if ((size_t)whole.rm_eo != len || whole.rm_eo < 0) kit_die(EXIT_FAILURE, "line too long to match");
      return regexec(&patterns[section], len > 0 ? text : "", 1, &whole, REG_STARTEND) == 0;
    }
    default:
      return false;
  }
}

/* The section a line starts, or -1 when it is an ordinary line. */
static int delimiter_section(const char* text, size_t len) {
  size_t unit = delimiter.len;
  if (unit == 0 || len == 0 || len > 3 * unit || len % unit != 0) return -1;
  for (size_t i = 0; i < len; i += unit) {
    if (memcmp(text + i, delimiter.data, unit) != 0) return -1;
  }
  return len == 3 * unit ? HEADER : len == 2 * unit ? BODY : FOOTER;
}

static void set_delimiter(const char* text) {
  size_t len = strlen(text);
  if (len == 1 && delimiter.len >= 2) {
    delimiter.data[0] = text[0];
    delimiter.len = 2;
    return;
  }
  delimiter.len = 0;
  kit_buf_append(&delimiter, text, len);
}

static void write_blanks(size_t count) {
  for (; count > 0; --count) kit_write_byte(' ');
}

/* The number in `width` columns: right-aligned, left-aligned (ln) or
 * zero-padded after its sign (rz), as printf's %*jd, %-*jd and %0*jd. */
static void write_line_number(intmax_t value) {
  uintmax_t magnitude = value < 0 ? -(uintmax_t)value : (uintmax_t)value;
  char digits[24];
  size_t len = 0;
  do {
    digits[sizeof digits - ++len] = (char)('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  size_t shown = len + (value < 0 ? 1 : 0);
  size_t pad = (size_t)width > shown ? (size_t)width - shown : 0;
  bool zeros = strcmp(format, "rz") == 0, left = strcmp(format, "ln") == 0;
  if (!zeros && !left) write_blanks(pad);
  if (value < 0) kit_write_byte('-');
  for (size_t i = 0; zeros && i < pad; ++i) kit_write_byte('0');
  kit_write(digits + sizeof digits - len, len);
  if (left) write_blanks(pad);
}

static void number_line(const char* text, size_t len) {
  int kind = delimiter_section(text, len);
  if (kind >= 0) {
    section = (enum section)kind;
    if (restart) number = first_number;
    kit_write_byte('\n');
    return;
  }
  if (numbered(text, len)) {
    write_line_number(number);
    kit_write_string(separator);
    number += increment;
  } else {
    write_blanks((size_t)width + strlen(separator));
  }
  kit_write(text, len);
  kit_write_byte('\n');
}

static const kit_long_option long_options[] = {
    {"body-numbering", KIT_REQUIRED_ARGUMENT, 'b'},   {"header-numbering", KIT_REQUIRED_ARGUMENT, 'h'},
    {"footer-numbering", KIT_REQUIRED_ARGUMENT, 'f'}, {"section-delimiter", KIT_REQUIRED_ARGUMENT, 'd'},
    {"line-increment", KIT_REQUIRED_ARGUMENT, 'i'},   {"join-blank-lines", KIT_REQUIRED_ARGUMENT, 'l'},
    {"number-format", KIT_REQUIRED_ARGUMENT, 'n'},    {"no-renumber", KIT_NO_ARGUMENT, 'p'},
    {"number-separator", KIT_REQUIRED_ARGUMENT, 's'}, {"starting-line-number", KIT_REQUIRED_ARGUMENT, 'v'},
    {"number-width", KIT_REQUIRED_ARGUMENT, 'w'},     {NULL, KIT_NO_ARGUMENT, 0},
};

static void parse_command_line(int argc, char** argv, kit_options* options) {
  set_delimiter("\\:");
  kit_options_begin(options, argc, argv, "b:h:f:d:i:l:n:ps:v:w:", long_options);
  int option;
  while ((option = kit_next_option(options)) != -1) {
    const char* arg = options->argument;
    switch (option) {
      case 'b':
        parse_style(arg, BODY, "body");
        break;
      case 'h':
        parse_style(arg, HEADER, "header");
        break;
      case 'f':
        parse_style(arg, FOOTER, "footer");
        break;
      case 'l': {
        intmax_t value = parse_signed(arg, "line number of blank lines");
        if (value < 1) kit_die(EXIT_FAILURE, "invalid line number of blank lines: '%s'", arg);
        blank_join = (uintmax_t)value;
        break;
      }
      case 'd':
        set_delimiter(arg);
        break;
      case 'i':
        increment = parse_signed(arg, "line number increment");
        break;
      case 'n':
        if (strcmp(arg, "ln") != 0 && strcmp(arg, "rn") != 0 && strcmp(arg, "rz") != 0) {
          kit_die(EXIT_FAILURE, "invalid line numbering format: '%s'", arg);
        }
        format = arg;
        break;
      case 'p':
        restart = false;
        break;
      case 's':
        separator = arg;
        break;
      case 'v':
        first_number = parse_signed(arg, "starting line number");
        break;
      case 'w': {
        intmax_t value = parse_signed(arg, "line number field width");
        if (value < 1 || value > INT_MAX / 2) kit_die(EXIT_FAILURE, "invalid line number field width: '%s'", arg);
        width = (int)value;
        break;
      }
      default:
        kit_usage(EXIT_FAILURE);
    }
  }
}

static bool number_input(kit_input* input, void* context) {
  (void)context;
  kit_line line;
  while (kit_input_line(input, '\n', &line)) {
    number_line(line.data, line.len - (line.data[line.len - 1] == '\n' ? 1 : 0));
  }
  return true;
}

int main(int argc, char** argv) {
  kit_init(argc, argv,
           "[-b STYLE] [-h STYLE] [-f STYLE] [-d CC] [-i N] [-l N] [-n FORMAT] [-p] [-s STRING] [-v N] [-w N] "
           "[FILE]...");
  kit_options options;
  parse_command_line(argc, argv, &options);
  number = first_number;
  int status = kit_each_file(kit_operand_files(&options), &(kit_each){.process = number_input});
  kit_buf_free(&delimiter);
  return kit_finish(status, EXIT_FAILURE);
}
