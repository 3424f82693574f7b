/* nl: number the lines of files.
 * Options: -b STYLE, -h STYLE, -f STYLE (numbering of body, header and
 * footer lines: a all, t non-empty, n none; default -bt -hn -fn), -d CC
 * (section delimiter characters, default "\:"), -i N (increment), -n FORMAT
 * (ln left-aligned, rn right-aligned, rz zero-padded), -p (no restart at
 * sections), -s STRING (after the number, default TAB), -v N (first
 * number), -w N (number width, default 6).
 * A line of exactly CCCCCC, CCCC or CC starts a header, body or footer
 * section; it is written as an empty line and restarts the numbering.
 * The files are read as one input; every line is written with a newline. */
#include <errno.h>
#include <inttypes.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "kit.h"

enum section { HEADER, BODY, FOOTER };

static char styles[3] = {'n', 't', 'n'};
static char delimiter[3] = "\\:";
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

static char parse_style(const char* text, const char* what) {
  if ((text[0] == 'a' || text[0] == 't' || text[0] == 'n') && text[1] == '\0') return text[0];
  if (text[0] == 'p') kit_die(EXIT_FAILURE, "regular-expression numbering (%s 'p') is not supported", what);
  kit_die(EXIT_FAILURE, "invalid %s numbering style: '%s'", what, text);
}

/* The section a line starts, or -1 when it is an ordinary line. */
static int delimiter_section(const char* text, size_t len) {
  if (len == 0 || len > 6 || len % 2 != 0) return -1;
  for (size_t i = 0; i < len; i += 2) {
    if (text[i] != delimiter[0] || text[i + 1] != delimiter[1]) return -1;
  }
  return len == 6 ? HEADER : len == 4 ? BODY : FOOTER;
}

static void number_line(const char* text, size_t len) {
  int kind = delimiter_section(text, len);
  if (kind >= 0) {
    section = (enum section)kind;
    if (restart) number = first_number;
    putchar('\n');
    return;
  }
  char style = styles[section];
  if (style == 'a' || (style == 't' && len > 0)) {
    if (strcmp(format, "ln") == 0) {
      printf("%-*jd", width, number);
    } else if (strcmp(format, "rz") == 0) {
      printf("%0*jd", width, number);
    } else {
      printf("%*jd", width, number);
    }
    fputs(separator, stdout);
    number += increment;
  } else {
    printf("%*s", width + (int)strlen(separator), "");
  }
  fwrite(text, 1, len, stdout);
  putchar('\n');
}

int main(int argc, char** argv) {
  kit_init(argc, argv,
           "[-b STYLE] [-h STYLE] [-f STYLE] [-d CC] [-i N] [-n FORMAT] [-p] [-s STRING] [-v N] [-w N] "
           "[FILE]...");
  int option;
  while ((option = getopt(argc, argv, "b:h:f:d:i:n:ps:v:w:")) != -1) {
    switch (option) {
      case 'b':
        styles[BODY] = parse_style(optarg, "body");
        break;
      case 'h':
        styles[HEADER] = parse_style(optarg, "header");
        break;
      case 'f':
        styles[FOOTER] = parse_style(optarg, "footer");
        break;
      case 'd':
        if (optarg[0] == '\0' || strlen(optarg) > 2)
          kit_die(EXIT_FAILURE, "the delimiter must be one or two characters");
        delimiter[0] = optarg[0];
        if (optarg[1] != '\0') delimiter[1] = optarg[1];
        break;
      case 'i':
        increment = parse_signed(optarg, "line number increment");
        break;
      case 'n':
        if (strcmp(optarg, "ln") != 0 && strcmp(optarg, "rn") != 0 && strcmp(optarg, "rz") != 0) {
          kit_die(EXIT_FAILURE, "invalid line numbering format: '%s'", optarg);
        }
        format = optarg;
        break;
      case 'p':
        restart = false;
        break;
      case 's':
        separator = optarg;
        break;
      case 'v':
        first_number = parse_signed(optarg, "starting line number");
        break;
      case 'w': {
        intmax_t value = parse_signed(optarg, "line number field width");
        if (value < 1 || value > INT_MAX / 2) kit_die(EXIT_FAILURE, "invalid line number field width: '%s'", optarg);
        width = (int)value;
        break;
      }
      default:
        kit_usage(EXIT_FAILURE);
    }
  }
  number = first_number;
  char* const* files = kit_operands(argc, argv);
  int status = EXIT_SUCCESS;
  kit_buf line = {0};
  for (; *files != NULL; ++files) {
    FILE* in = kit_open(*files);
    if (in == NULL) {
      status = EXIT_FAILURE;
      continue;
    }
    while (kit_read_line(in, &line, '\n')) {
      size_t len = line.len - (line.data[line.len - 1] == '\n');
      number_line(line.data, len);
    }
    if (!kit_close(in, *files)) status = EXIT_FAILURE;
  }
  kit_buf_free(&line);
  return kit_finish(status, EXIT_FAILURE);
}
