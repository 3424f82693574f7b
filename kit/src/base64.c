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

int main(int argc, char** argv) {
  kit_init(argc, argv, "[-d [-i]] [-w COLUMNS] [FILE]");
  bool decode = false, ignore_garbage = false;
  size_t wrap = 76;
  kit_options options;
  kit_options_begin(&options, argc, argv, "diw:", long_options);
  int option;
  while ((option = kit_next_option(&options)) != -1) {
    switch (option) {
      case 'd':
        decode = true;
        break;
      case 'i':
        ignore_garbage = true;
        break;
      case 'w':
        if (!kit_parse_count(options.argument, &wrap)) {
          kit_die(EXIT_FAILURE, "invalid wrap size: '%s'", options.argument);
        }
        break;
      default:
        kit_usage(EXIT_FAILURE);
    }
  }
  kit_check_operands(&options, 1);
  const char* path = kit_operand_files(&options)[0];
  FILE* in = kit_open(path);
  if (in == NULL) return EXIT_FAILURE;

  unsigned char chunk[65536];
  size_t got;
  bool valid = true;
  if (decode) {
    b64_decoder decoder;
    b64_decode_start(&decoder, ignore_garbage);
    while (valid && (got = fread(chunk, 1, sizeof chunk, in)) > 0) valid = b64_decode(&decoder, chunk, got, stdout);
    if (valid) valid = b64_decode_finish(&decoder, stdout);
  } else {
    b64_encoder encoder;
    b64_encode_start(&encoder, wrap);
    while ((got = fread(chunk, 1, sizeof chunk, in)) > 0) b64_encode(&encoder, chunk, got, stdout);
    b64_encode_finish(&encoder, stdout);
  }
  int status = EXIT_SUCCESS;
  if (!kit_close(in, path)) status = EXIT_FAILURE;
  if (!valid) {
    kit_warn("invalid input");
    status = EXIT_FAILURE;
  }
  return kit_finish(status, EXIT_FAILURE);
}
