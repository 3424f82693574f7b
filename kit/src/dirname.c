/* dirname: strip the last component from file names.
 * Usage: dirname [-z] NAME...
 * Options: -z/--zero (end each result with NUL instead of newline), also
 * among the names. A name
 * without a slash gives "."; one whose directory is only slashes gives
 * "/". Slashes inside the result are kept as they are. */
#include <stdlib.h>
#include <string.h>

#include "kit.h"

static void put_directory(const char* name, char end) {
  size_t len = strlen(name);
  while (len > 1 && name[len - 1] == '/') --len; /* trailing slashes */
  while (len > 0 && name[len - 1] != '/') --len; /* the last component */
  if (len == 0) {
    kit_write_byte('.');
    kit_write_byte(end);
    return;
  }
  while (len > 0 && name[len - 1] == '/') --len; /* the slashes before it */
  if (len == 0) {
    kit_write_byte('/');
    kit_write_byte(end);
    return;
  }
  kit_write(name, len);
  kit_write_byte(end);
}

static const kit_long_option long_options[] = {
    {"zero", KIT_NO_ARGUMENT, 'z'},
    {NULL, KIT_NO_ARGUMENT, 0},
};

int main(int argc, char** argv) {
  kit_init(argc, argv, "[-z] NAME...");
  char end = '\n';
  kit_options options;
  kit_options_begin(&options, argc, argv, "z", long_options);
  int option;
  while ((option = kit_next_option(&options)) != -1) {
    switch (option) {
      case 'z':
        end = '\0';
        break;
      default:
        kit_usage(EXIT_FAILURE);
    }
  }
  kit_require_operands(&options, 1);
  for (size_t i = 0; i < options.operand_count; ++i) put_directory(options.operands[i], end);
  return kit_finish(EXIT_SUCCESS, EXIT_FAILURE);
}
