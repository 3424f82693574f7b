/* cksum: print the CRC checksum and byte count of files.
 * No options. Each line is "CRC SIZE NAME"; without a file operand,
 * standard input is read and the name is left out. */
#include <stdlib.h>

#include "crc32.h"

static bool named;

static bool checksum(kit_input* input, void* context) {
  (void)context;
  crc32_state state;
  crc32_start(&state);
  const char* block;
  size_t got;
  while ((got = kit_input_block(input, &block)) > 0) crc32_add(&state, (const unsigned char*)block, got);
  if (input->error != 0) return true; /* reported when the input is closed */
  uintmax_t length = state.length;
  kit_write_number(crc32_finish(&state), 0, ' ');
  kit_write_byte(' ');
  kit_write_number(length, 0, ' ');
  if (named) {
    kit_write_byte(' ');
    kit_write_string(input->name);
  }
  kit_write_byte('\n');
  return true;
}

int main(int argc, char** argv) {
  kit_init(argc, argv, "[FILE]...");
  kit_options options;
  kit_options_begin(&options, argc, argv, "", NULL);
  while (kit_next_option(&options) != -1) kit_usage(EXIT_FAILURE);
  named = options.operand_count > 0;
  int status = kit_each_file(kit_operand_files(&options), &(kit_each){.process = checksum});
  return kit_finish(status, EXIT_FAILURE);
}
