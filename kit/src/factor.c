/* factor: print the prime factors of numbers.
 * No options. The numbers come from the operands, or else from standard
 * input separated by white space; each may have leading blanks and a '+'.
 * Numbers up to 2^64-1 are supported; a larger one, or anything that is
 * not a positive integer, is reported and makes the status 1. */
#include <ctype.h>
#include <inttypes.h>
#include <stdlib.h>
#include <string.h>

#include "primes.h"

static bool factor_text(const char* text) {
  const char* p = text;
  while (isspace((unsigned char)*p)) ++p;
  if (*p == '+') ++p;
  uintmax_t value;
  enum kit_number parsed = kit_parse_unsigned(p, &value);
  if (parsed == KIT_NUMBER_OK && value > UINT64_MAX) parsed = KIT_NUMBER_TOO_LARGE;
  if (parsed == KIT_NUMBER_INVALID) {
    kit_warn("'%s' is not a valid positive integer", text);
    return false;
  }
  if (parsed == KIT_NUMBER_TOO_LARGE) {
    kit_warn("'%s' is too large: numbers up to %" PRIu64 " are supported", text, UINT64_MAX);
    return false;
  }
  uint64_t factors[PRIMES_MAX_FACTORS];
  size_t count = primes_factor((uint64_t)value, factors);
  printf("%" PRIu64 ":", (uint64_t)value);
  for (size_t i = 0; i < count; ++i) printf(" %" PRIu64, factors[i]);
  putchar('\n');
  return true;
}

int main(int argc, char** argv) {
  kit_init(argc, argv, "[NUMBER]...");
  kit_options options;
  kit_options_begin(&options, argc, argv, "", NULL);
  while (kit_next_option(&options) != -1) kit_usage(EXIT_FAILURE);
  int status = EXIT_SUCCESS;
  if (options.operand_count > 0) {
    for (size_t i = 0; i < options.operand_count; ++i) {
      if (!factor_text(options.operands[i])) status = EXIT_FAILURE;
    }
    return kit_finish(status, EXIT_FAILURE);
  }
  kit_buf word = {0};
  int c;
  do {
    c = getchar();
    if (c != EOF && !isspace(c)) {
      kit_buf_push(&word, (char)c);
      continue;
    }
    if (word.len == 0) continue;
    kit_buf_push(&word, '\0');
    if (!factor_text(word.data)) status = EXIT_FAILURE;
    word.len = 0;
    fflush(stdout); /* one answer per number, as it is read */
  } while (c != EOF);
  kit_buf_free(&word);
  if (!kit_close(stdin, "-")) status = EXIT_FAILURE;
  return kit_finish(status, EXIT_FAILURE);
}
