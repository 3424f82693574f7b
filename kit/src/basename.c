/* basename: strip the directory and a suffix from file names.
 * Usage: basename NAME [SUFFIX] | basename -a [-s SUFFIX] [-z] NAME...
 * Options: -a (every operand is a NAME), -s SUFFIX (remove SUFFIX; implies
 * -a), -z (end each result with NUL instead of newline). Trailing slashes
 * are ignored; a name of only slashes gives "/". A suffix is removed only
 * when something is left. */
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "kit.h"

static void put_base(const char* name, const char* suffix, char end) {
  size_t len = strlen(name);
  while (len > 1 && name[len - 1] == '/') --len;
  if (len == 1 && name[0] == '/') {
    printf("/%c", end);
    return;
  }
  size_t start = len;
  while (start > 0 && name[start - 1] != '/') --start;
  size_t base_len = len - start;
  size_t suffix_len = suffix != NULL ? strlen(suffix) : 0;
  if (suffix_len > 0 && suffix_len < base_len && memcmp(name + len - suffix_len, suffix, suffix_len) == 0) {
    base_len -= suffix_len;
  }
  fwrite(name + start, 1, base_len, stdout);
  putchar(end);
}

int main(int argc, char** argv) {
  kit_init(argc, argv, "NAME [SUFFIX] | -a [-s SUFFIX] [-z] NAME...");
  bool multiple = false;
  const char* suffix = NULL;
  char end = '\n';
  int option;
  while ((option = getopt(argc, argv, "as:z")) != -1) {
    switch (option) {
      case 'a':
        multiple = true;
        break;
      case 's':
        suffix = optarg;
        multiple = true;
        break;
      case 'z':
        end = '\0';
        break;
      default:
        kit_usage(EXIT_FAILURE);
    }
  }
  int operands = argc - optind;
  if (operands == 0) {
    kit_warn("missing operand");
    kit_usage(EXIT_FAILURE);
  }
  if (multiple) {
    for (int i = optind; i < argc; ++i) put_base(argv[i], suffix, end);
  } else {
    if (operands > 2) {
      kit_warn("extra operand '%s'", argv[optind + 2]);
      kit_usage(EXIT_FAILURE);
    }
    put_base(argv[optind], operands == 2 ? argv[optind + 1] : NULL, end);
  }
  return kit_finish(EXIT_SUCCESS, EXIT_FAILURE);
}
