/* base64: encode or decode base64 data.
 * Usage: base64 [-d [-i]] [-w COLUMNS] [FILE]
 * Options: -d/--decode, -i/--ignore-garbage (when decoding, skip bytes
 * outside the alphabet), -w/--wrap COLUMNS (wrap encoded lines, default 76;
 * 0 for none).
 * Decoding skips newlines; any other byte outside the alphabet, or a group
 * left incomplete, is invalid input (status 1, after the data decoded
 * before it). "-" or no FILE is standard input. */
#include <stdlib.h>

#include "codec.h"

static const kit_long_option long_options[] = {
    {"decode", KIT_NO_ARGUMENT, 'd'},
    {"ignore-garbage", KIT_NO_ARGUMENT, 'i'},
    {"wrap", KIT_REQUIRED_ARGUMENT, 'w'},
    {NULL, KIT_NO_ARGUMENT, 0},
};

typedef struct {
  bool decode, ignore_garbage;
  size_t wrap;
  const char* path;
} settings;

static settings parse_command_line(int argc, char** argv) {
  settings s = {.wrap = 76};
  kit_options options;
  kit_options_begin(&options, argc, argv, "diw:", long_options);
  int option;
  while ((option = kit_next_option(&options)) != -1) {
    switch (option) {
      case 'd':
        s.decode = true;
        break;
      case 'i':
        s.ignore_garbage = true;
        break;
      case 'w':
        if (!kit_parse_count(options.argument, &s.wrap)) {
          kit_die(EXIT_FAILURE, "invalid wrap size: '%s'", options.argument);
        }
        break;
      default:
        kit_usage(EXIT_FAILURE);
    }
  }
  kit_check_operands(&options, 1);
  s.path = kit_operand_files(&options)[0];
  return s;
}

static bool decode(kit_input* input, bool ignore_garbage) {
  b64_decoder decoder;
  b64_decode_start(&decoder, ignore_garbage);
  const char* block;
  size_t got;
  bool valid = true;
  while (valid && (got = kit_input_block(input, &block)) > 0) {
    valid = b64_decode(&decoder, (const unsigned char*)block, got);
  }
  return b64_decode_finish(&decoder) && valid;
}

static void encode(kit_input* input, size_t wrap) {
  b64_encoder encoder;
  b64_encode_start(&encoder, wrap);
  const char* block;
  size_t got;
  while ((got = kit_input_block(input, &block)) > 0) b64_encode(&encoder, (const unsigned char*)block, got);
  b64_encode_finish(&encoder);
}

int main(int argc, char** argv) {
  kit_init(argc, argv, "[-d [-i]] [-w COLUMNS] [FILE]");
  settings s = parse_command_line(argc, argv);
  kit_input input;
  if (!kit_input_open(&input, s.path)) return EXIT_FAILURE;
  bool valid = true;
  if (s.decode) {
    valid = decode(&input, s.ignore_garbage);
  } else {
    encode(&input, s.wrap);
  }
  int status = EXIT_SUCCESS;
  if (!kit_input_close(&input)) status = EXIT_FAILURE;
  if (!valid) {
    kit_warn("invalid input");
    status = EXIT_FAILURE;
  }
  return kit_finish(status, EXIT_FAILURE);
}
