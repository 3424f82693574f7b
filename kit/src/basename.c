/* basename: strip the directory and a suffix from file names.
 * Usage: basename NAME [SUFFIX] | basename -a [-s SUFFIX] [-z] NAME...
 * Options: -a/--multiple (every operand is a NAME), -s/--suffix SUFFIX
 * (remove SUFFIX; implies -a), -z/--zero (end each result with NUL instead
 * of newline). Options come before the first NAME: a later argument is a
 * NAME or the SUFFIX even when it starts with '-'. Trailing slashes
 * are ignored; a name of only slashes gives "/". A suffix is removed only
 * when something is left. */
#include <stdlib.h>
#include <string.h>

#include "kit.h"

static void put_base(const char* name, const char* suffix, char end) {
  size_t len = strlen(name);
  while (len > 1 && name[len - 1] == '/') --len;
  if (len == 1 && name[0] == '/') {
    kit_write_byte('/');
    kit_write_byte(end);
    return;
  }
  size_t start = len;
  while (start > 0 && name[start - 1] != '/') --start;
  size_t base_len = len - start;
  size_t suffix_len = suffix != NULL ? strlen(suffix) : 0;
  if (suffix_len > 0 && suffix_len < base_len && memcmp(name + len - suffix_len, suffix, suffix_len) == 0) {
    base_len -= suffix_len;
  }
  kit_write(name + start, base_len);
  kit_write_byte(end);
}

static const kit_long_option long_options[] = {
    {"multiple", KIT_NO_ARGUMENT, 'a'},
    {"suffix", KIT_REQUIRED_ARGUMENT, 's'},
    {"zero", KIT_NO_ARGUMENT, 'z'},
    {NULL, KIT_NO_ARGUMENT, 0},
};

int main(int argc, char** argv) {
  kit_init(argc, argv, "NAME [SUFFIX] | -a [-s SUFFIX] [-z] NAME...");
  bool multiple = false;
  const char* suffix = NULL;
  char end = '\n';
  kit_options options;
  kit_options_begin(&options, argc, argv, "as:z", long_options);
  /* "basename NAME -x" is NAME with the suffix "-x". */
  options.in_order = true;
  int option;
  while ((option = kit_next_option(&options)) != -1) {
    switch (option) {
      case 'a':
        multiple = true;
        break;
      case 's':
        suffix = options.argument;
        multiple = true;
        break;
      case 'z':
        end = '\0';
        break;
      default:
        kit_usage(EXIT_FAILURE);
    }
  }
  size_t operands = options.operand_count;
  char** names = options.operands;
  kit_require_operands(&options, 1);
  if (multiple) {
    for (size_t i = 0; i < operands; ++i) put_base(names[i], suffix, end);
  } else {
    kit_check_operands(&options, 2);
    put_base(names[0], operands == 2 ? names[1] : NULL, end);
  }
  return kit_finish(EXIT_SUCCESS, EXIT_FAILURE);
}
