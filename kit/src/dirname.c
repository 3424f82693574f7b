/* dirname: strip the last component from file names.
 * Usage: dirname [-z] NAME...
 * Options: -z (end each result with NUL instead of newline). A name
 * without a slash gives "."; one whose directory is only slashes gives
 * "/". Slashes inside the result are kept as they are. */
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "kit.h"

static void put_directory(const char* name, char end) {
  size_t len = strlen(name);
  while (len > 1 && name[len - 1] == '/') --len; /* trailing slashes */
  while (len > 0 && name[len - 1] != '/') --len; /* the last component */
  if (len == 0) {
    printf(".%c", end);
    return;
  }
  while (len > 0 && name[len - 1] == '/') --len; /* the slashes before it */
  if (len == 0) {
    printf("/%c", end);
    return;
  }
  fwrite(name, 1, len, stdout);
  putchar(end);
}

int main(int argc, char** argv) {
  kit_init(argc, argv, "[-z] NAME...");
  char end = '\n';
  int option;
  while ((option = getopt(argc, argv, "z")) != -1) {
    switch (option) {
      case 'z':
        end = '\0';
        break;
      default:
        kit_usage(EXIT_FAILURE);
    }
  }
  if (optind == argc) {
    kit_warn("missing operand");
    kit_usage(EXIT_FAILURE);
  }
  for (int i = optind; i < argc; ++i) put_directory(argv[i], end);
  return kit_finish(EXIT_SUCCESS, EXIT_FAILURE);
}
