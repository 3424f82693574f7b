/* yes: write a line over and over until the output fails.
 * Usage: yes [STRING]...
 * The line is the operands separated by blanks, or "y". It stops only when
 * writing fails (a closed pipe ends it with a message and status 1, or by
 * the signal when that is not ignored). */
#include <stdlib.h>
#include <string.h>

#include "kit.h"

int main(int argc, char** argv) {
  kit_init(argc, argv, "[STRING]...");
  kit_options options;
  kit_options_begin(&options, argc, argv, "", NULL);
  while (kit_next_option(&options) != -1) kit_usage(EXIT_FAILURE);
  kit_buf line = {0};
  if (options.operand_count == 0) {
    kit_buf_append(&line, "y", 1);
  }
  for (size_t i = 0; i < options.operand_count; ++i) {
    if (i > 0) kit_buf_push(&line, ' ');
    kit_buf_append(&line, options.operands[i], strlen(options.operands[i]));
  }
  kit_buf_push(&line, '\n');
  /* Whole lines fill a large block, so each write carries many of them. */
  kit_buf block = {0};
  do {
    kit_buf_append(&block, line.data, line.len);
  } while (block.len < KIT_BLOCK);
  while (!kit_output_failed()) kit_write(block.data, block.len);
  kit_warn_errno("standard output");
  return EXIT_FAILURE;
}
