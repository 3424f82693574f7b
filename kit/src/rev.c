/* rev: write each line with its characters in reverse order.
 * Options: -h (--help), -V (--version). Characters are those of the locale
 * (LC_CTYPE): in the C locale only bytes below 128 are characters, and a
 * line holding anything else is an error that ends the reading of that
 * file. A NUL byte is a character like any other, so a line holding one is
 * reversed whole and nothing after the NUL is lost. Every operand is a
 * file name; "-" is not standard input. */
#include <errno.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "kit.h"

/* Byte lengths of the characters of the current line. */
static size_t* widths;
static size_t widths_cap;

/* Splits `len` bytes into characters; false at an invalid or incomplete one. */
static bool split_characters(const char* text, size_t len, size_t* count) {
  mbstate_t state;
  memset(&state, 0, sizeof state);
  size_t n = 0;
  for (size_t at = 0; at < len;) {
    size_t width = mbrtowc(NULL, text + at, len - at, &state);
    if (width == (size_t)-1 || width == (size_t)-2) return false;
    if (width == 0) width = 1; /* a NUL byte is a character of its own */
    if (n == widths_cap) {
      widths_cap = widths_cap == 0 ? 256 : widths_cap * 2;
      widths = kit_realloc(widths, widths_cap * sizeof *widths);
    }
    widths[n++] = width;
    at += width;
  }
  *count = n;
  return true;
}

/* Returns false, after a message, at the first line that is not text. */
static bool reverse_file(FILE* in, const char* name) {
  kit_buf line = {0};
  uintmax_t number = 0;
  bool ok = true;
  while (kit_read_line(in, &line, '\n')) {
    size_t len = kit_line_content(&line, '\n');
    bool newline = len < line.len;
    size_t count;
    if (!split_characters(line.data, len, &count)) {
      errno = EILSEQ;
      const char* reason = strerror(errno);
      kit_warn("%s: %ju: %s", name, number, reason);
      ok = false;
      break;
    }
    size_t end = len;
    for (size_t i = count; i-- > 0;) {
      fwrite(line.data + end - widths[i], 1, widths[i], stdout);
      end -= widths[i];
    }
    if (newline) putchar('\n');
    number++;
  }
  kit_buf_free(&line);
  return ok;
}

int main(int argc, char** argv) {
  setlocale(LC_ALL, "");
  kit_init(argc, argv, "[FILE]...");
  kit_options options;
  kit_options_begin(&options, argc, argv, "hV", NULL);
  int option;
  /* The namesake's short spellings of --help and --version. */
  while ((option = kit_next_option(&options)) != -1) kit_answer_standard_option(option == 'h');
  int status = EXIT_SUCCESS;
  if (options.operand_count == 0) {
    if (!reverse_file(stdin, "stdin") || !kit_close(stdin, "-")) status = EXIT_FAILURE;
    return kit_finish(status, EXIT_FAILURE);
  }
  for (size_t i = 0; i < options.operand_count; ++i) {
    const char* name = options.operands[i];
    FILE* in = fopen(name, "r");
    if (in == NULL) {
      kit_warn_errno(name);
      status = EXIT_FAILURE;
      continue;
    }
    if (!reverse_file(in, name)) status = EXIT_FAILURE;
    if (!kit_close(in, name)) status = EXIT_FAILURE;
  }
  return kit_finish(status, EXIT_FAILURE);
}
