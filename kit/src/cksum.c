/* cksum: print the CRC checksum and byte count of files.
 * No options. Each line is "CRC SIZE NAME"; without a file operand,
 * standard input is read and the name is left out. */
#include <stdlib.h>

#include "crc32.h"

static bool checksum(const char* path, const char* shown) {
  FILE* in = kit_open(path);
  if (in == NULL) return false;
  crc32_state state;
  crc32_start(&state);
  unsigned char chunk[65536];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, in)) > 0) crc32_add(&state, chunk, got);
  if (!kit_close(in, path)) return false;
  uintmax_t length = state.length;
  printf("%lu %ju", (unsigned long)crc32_finish(&state), length);
  if (shown != NULL) printf(" %s", shown);
  putchar('\n');
  return true;
}

int main(int argc, char** argv) {
  kit_init(argc, argv, "[FILE]...");
  kit_options options;
  kit_options_begin(&options, argc, argv, "", NULL);
  while (kit_next_option(&options) != -1) kit_usage(EXIT_FAILURE);
  int status = EXIT_SUCCESS;
  if (options.operand_count == 0) {
    if (!checksum("-", NULL)) status = EXIT_FAILURE;
  }
  for (size_t i = 0; i < options.operand_count; ++i) {
    if (!checksum(options.operands[i], options.operands[i])) status = EXIT_FAILURE;
  }
  return kit_finish(status, EXIT_FAILURE);
}
