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
#include <unistd.h>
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
static bool reverse_input(kit_input* input, void* context) {
  (void)context;
  const char* name = input->fd == STDIN_FILENO ? "stdin" : input->name;
  kit_line line;
  uintmax_t number = 0;
  while (kit_input_line(input, '\n', &line)) {
    bool newline = line.data[line.len - 1] == '\n';
    size_t len = line.len - (newline ? 1 : 0);
    size_t count;
    if (!split_characters(line.data, len, &count)) {
      errno = EILSEQ;
      const char* reason = strerror(errno);
      kit_warn("%s: %ju: %s", name, number, reason);
      return false;
    }
    size_t end = len;
    for (size_t i = count; i-- > 0;) {
      kit_write(line.data + end - widths[i], widths[i]);
      end -= widths[i];
    }
    if (newline) kit_write_byte('\n');
    number++;
  }
  return true;
}

int main(int argc, char** argv) {
  setlocale(LC_ALL, "");
  kit_init(argc, argv, "[FILE]...");
  kit_options options;
  kit_options_begin(&options, argc, argv, "hV", NULL);
  int option;
  /* The namesake's short spellings of --help and --version. */
  while ((option = kit_next_option(&options)) != -1) kit_answer_standard_option(option == 'h');
  /* Without operands standard input is read; an operand "-" is a file. */
  bool named = options.operand_count > 0;
  int status =
      kit_each_file(kit_operand_files(&options), &(kit_each){.process = reverse_input, .dash_is_a_file = named});
  return kit_finish(status, EXIT_FAILURE);
}
