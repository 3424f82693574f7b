/* head: write the first part of files.
 * Options: -n [-]N (the first N lines, or all but the last N), -c [-]N
 * (the same in bytes), N with the namesake's multiplier suffixes, -q (never
 * print headers), -v (always print them), -z (lines end with NUL), their
 * long names, and the traditional -N[bcklmqvz] as the first argument.
 * Default: -n 10; headers when there is more than one file. Standard input
 * that can seek is left just after what was printed, so that the next
 * reader of it continues there. Lines of any length stream through. */
#include <ctype.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "kit.h"

static bool count_bytes;
static bool all_but_last;
static uintmax_t count = 10;
static int delimiter = '\n';
static int headers = -1; /* -1: when more than one file */

static const char* unit(void) { return count_bytes ? "bytes" : "lines"; }

static void parse_count(const char* text) {
  all_but_last = text[0] == '-';
  count = kit_size_argument(all_but_last ? text + 1 : text, unit());
}

/* Whether the command line starts with the traditional -N followed by
 * option letters, in place of -n N: c counts bytes, and so do the
 * multipliers b, k and m; l counts lines. Sets the count when it does. */
static bool traditional_form(int argc, char** argv) {
  const char* word = argc > 1 ? argv[1] : "";
  if (word[0] != '-' || !isdigit((unsigned char)word[1])) return false;
  size_t digits = strspn(word + 1, "0123456789");
  char multiplier = '\0';
  for (const char* p = word + 1 + digits; *p != '\0'; ++p) {
    switch (*p) {
      case 'b':
      case 'k':
      case 'm':
        multiplier = *p;
        count_bytes = true;
        break;
      case 'c':
        multiplier = '\0';
        count_bytes = true;
        break;
      case 'l':
        count_bytes = false;
        break;
      case 'q':
        headers = 0;
        break;
      case 'v':
        headers = 1;
        break;
      case 'z':
        delimiter = '\0';
        break;
      default:
        kit_warn("invalid trailing option -- %c", *p);
        kit_usage(EXIT_FAILURE);
    }
  }
  char* text = kit_traditional_count(word + 1, digits, multiplier);
  count = kit_size_argument(text, unit());
  free(text);
  return true;
}

/* Standard input may be read on by another program: where it can seek,
 * its offset goes back to just after the part that was printed, whatever
 * was read beyond it. */
static bool head_file(kit_input* in, void* context) {
  (void)context;
  off_t start = strcmp(in->name, "-") == 0 ? lseek(in->fd, 0, SEEK_CUR) : -1;
  int unit_end = count_bytes ? -1 : delimiter;
  uintmax_t written = all_but_last ? kit_keep_last(in, count, unit_end, KIT_WRITE_DROPPED)
                                   : kit_pass_first(in, count, unit_end, KIT_WRITE_DROPPED);
  if (start >= 0) lseek(in->fd, start + (off_t)written, SEEK_SET);
  return true;
}

static const kit_long_option long_options[] = {
    {"bytes", KIT_REQUIRED_ARGUMENT, 'c'},
    {"lines", KIT_REQUIRED_ARGUMENT, 'n'},
    {"quiet", KIT_NO_ARGUMENT, 'q'},
    {"silent", KIT_NO_ARGUMENT, 'q'},
    {"verbose", KIT_NO_ARGUMENT, 'v'},
    {"zero-terminated", KIT_NO_ARGUMENT, 'z'},
    {NULL, KIT_NO_ARGUMENT, 0},
};

int main(int argc, char** argv) {
  kit_init(argc, argv, "[-n [-]N | -c [-]N] [-qvz] [FILE]...");
  int traditional = traditional_form(argc, argv);
  kit_options options;
  kit_options_begin(&options, argc - traditional, argv + traditional, "n:c:qvz", long_options);
  const char* count_text = NULL;
  int option;
  while ((option = kit_next_option(&options)) != -1) {
    switch (option) {
      case 'n':
      case 'c':
        count_bytes = option == 'c';
        count_text = options.argument;
        break;
      case 'q':
        headers = 0;
        break;
      case 'v':
        headers = 1;
        break;
      case 'z':
        delimiter = '\0';
        break;
      default:
        kit_usage(EXIT_FAILURE);
    }
  }
  if (count_text != NULL) parse_count(count_text);
  if (headers < 0) headers = options.operand_count > 1;
  int status = kit_each_file(kit_operand_files(&options), &(kit_each){.headers = headers, .process = head_file});
  return kit_finish(status, EXIT_FAILURE);
}
