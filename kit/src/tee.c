/* tee: copy standard input to standard output and to files.
 * Options: -a (append to the files instead of replacing them), -i (ignore
 * the interrupt signal), and their long names. Every operand is a file
 * name, "-" included. Data is passed on as it arrives. */
#include <signal.h>
#include <stdlib.h>
#include <string.h>

#include "kit.h"

typedef struct {
  FILE* file;
  const char* name;
} output;

/* Writes one chunk at once, standard output through kit_write; an output
 * that fails is reported once and dropped. */
static bool put_chunk(output* out, const char* data, size_t len) {
  if (out->file == NULL) return true;
  if (out->file == stdout) {
    kit_write(data, len);
    if (kit_write_flush()) return true;
  } else if (fwrite(data, 1, len, out->file) == len && fflush(out->file) == 0) {
    return true;
  }
  kit_warn_errno(out->name);
  if (out->file != stdout) fclose(out->file);
  out->file = NULL;
  return false;
}

static const kit_long_option long_options[] = {
    {"append", KIT_NO_ARGUMENT, 'a'},
    {"ignore-interrupts", KIT_NO_ARGUMENT, 'i'},
    {NULL, KIT_NO_ARGUMENT, 0},
};

int main(int argc, char** argv) {
  kit_init(argc, argv, "[-ai] [FILE]...");
  bool append = false;
  kit_options options;
  kit_options_begin(&options, argc, argv, "ai", long_options);
  int option;
  while ((option = kit_next_option(&options)) != -1) {
    switch (option) {
      case 'a':
        append = true;
        break;
      case 'i':
        signal(SIGINT, SIG_IGN);
        break;
      default:
        kit_usage(EXIT_FAILURE);
    }
  }
  int status = EXIT_SUCCESS;
  size_t count = options.operand_count + 1;
  output* outputs = kit_alloc(count * sizeof *outputs);
  outputs[0].file = stdout;
  outputs[0].name = "standard output";
  for (size_t i = 1; i < count; ++i) {
    outputs[i].name = options.operands[i - 1];
    outputs[i].file = fopen(outputs[i].name, append ? "a" : "w");
    if (outputs[i].file == NULL) {
      kit_warn_errno(outputs[i].name);
      status = EXIT_FAILURE;
    }
  }
  kit_input input;
  kit_input_open(&input, "-");
  const char* chunk;
  size_t got;
  while ((got = kit_input_block(&input, &chunk)) > 0) {
    for (size_t i = 0; i < count; ++i) {
      if (!put_chunk(&outputs[i], chunk, got)) status = EXIT_FAILURE;
    }
  }
  if (!kit_input_close(&input)) status = EXIT_FAILURE;
  for (size_t i = 1; i < count; ++i) {
    if (outputs[i].file != NULL && fclose(outputs[i].file) != 0) {
      kit_warn_errno(outputs[i].name);
      status = EXIT_FAILURE;
    }
  }
  bool stdout_open = outputs[0].file != NULL;
  free(outputs);
  return stdout_open ? kit_finish(status, EXIT_FAILURE) : status;
}
