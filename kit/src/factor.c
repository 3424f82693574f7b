/* factor: print the prime factors of numbers.
 * No options. The numbers come from the operands, or else from standard
 * input separated by white space; each may have leading blanks and a '+'.
 * Numbers up to PRIMES_NUMBER_MAX (2^128 - 1 where the compiler has a
 * 128-bit integer type) are supported; a larger one, or anything that is
 * not a positive integer, is reported and makes the status 1. */
#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include "primes.h"

/* The decimal digits of a number at the end of `end`; returns where they
 * start. */
static char* format_number(primes_number n, char* end) {
  for (; n > UINT64_MAX; n /= 10) *--end = (char)('0' + (int)(n % 10));
  uint64_t rest = (uint64_t)n; /* the common case, on cheaper divisions */
  do {
    *--end = (char)('0' + (int)(rest % 10));
    rest /= 10;
  } while (rest != 0);
  return end;
}

enum { NUMBER_DIGITS = 40 }; /* 2^128 has 39 */

/* White space, an optional '+', then decimal digits and nothing else. */
static enum kit_number parse_number(const char* text, size_t len, primes_number* value) {
  const char *p = text, *end = text + len;
  while (p < end && isspace((unsigned char)*p)) ++p;
  if (p < end && *p == '+') ++p;
  if (p == end) return KIT_NUMBER_INVALID;
  const primes_number most = PRIMES_NUMBER_MAX / 10;
  const unsigned last_digit = (unsigned)(PRIMES_NUMBER_MAX % 10);
  primes_number result = 0;
  bool too_large = false;
  for (; p < end; ++p) {
    if (*p < '0' || *p > '9') return KIT_NUMBER_INVALID;
    unsigned digit = (unsigned)(*p - '0');
    if (result > most || (result == most && digit > last_digit)) too_large = true;
    result = result * 10 + digit;
  }
  *value = result;
  return too_large ? KIT_NUMBER_TOO_LARGE : KIT_NUMBER_OK;
}

/* "N: P1 P2 ..." and a newline. */
static void put_factors(primes_number n) {
  primes_number factors[PRIMES_MAX_FACTORS];
  size_t count = primes_factor(n, factors);
  char digits[NUMBER_DIGITS + 1];
  char* end = digits + sizeof digits;
  for (size_t i = 0; i <= count; ++i) {
    end[-1] = i == 0 ? ':' : ' ';
    char* start = format_number(i == 0 ? n : factors[i - 1], end - 1);
    if (i > 0) *--start = ' ';
    kit_write(start, (size_t)(end - 1 - start) + (i == 0));
  }
  kit_write_byte('\n');
}

static bool factor_text(const char* text, size_t len) {
  primes_number value;
  switch (parse_number(text, len, &value)) {
    case KIT_NUMBER_OK:
      put_factors(value);
      return true;
    case KIT_NUMBER_INVALID:
      kit_warn("'%.*s' is not a valid positive integer", (int)len, text);
      return false;
    case KIT_NUMBER_TOO_LARGE:
      break;
  }
  char digits[NUMBER_DIGITS + 1];
  digits[NUMBER_DIGITS] = '\0';
  kit_warn("'%.*s' is too large: numbers up to %s are supported", (int)len, text,
           format_number(PRIMES_NUMBER_MAX, digits + NUMBER_DIGITS));
  return false;
}

/* The numbers of standard input, separated by white space. A word that
 * reaches the end of a block is kept until the rest of it is read. */
static bool factor_input(void) {
  kit_input in;
  if (!kit_input_open(&in, "-")) return false;
  bool ok = true;
  kit_buf partial = {0};
  const char* piece;
  bool ends_line;
  size_t len;
  while ((len = kit_input_piece(&in, '\n', &piece, &ends_line)) > 0) {
    const char *p = piece, *end = piece + len;
    while (p < end) {
      const char* word = p;
      while (p < end && !isspace((unsigned char)*p)) ++p;
      if (p == end && !ends_line) {
        kit_buf_append(&partial, word, (size_t)(p - word)); /* the block ends inside it */
        break;
      }
      if (partial.len > 0) {
        kit_buf_append(&partial, word, (size_t)(p - word));
        ok &= factor_text(partial.data, partial.len);
        partial.len = 0;
      } else if (p > word) {
        ok &= factor_text(word, (size_t)(p - word));
      }
      ++p; /* the white space after it */
    }
  }
  if (partial.len > 0) ok &= factor_text(partial.data, partial.len);
  kit_buf_free(&partial);
  return kit_input_close(&in) && ok;
}

int main(int argc, char** argv) {
  kit_init(argc, argv, "[NUMBER]...");
  kit_options options;
  kit_options_begin(&options, argc, argv, "", NULL);
  while (kit_next_option(&options) != -1) kit_usage(EXIT_FAILURE);
  bool ok = true;
  if (options.operand_count == 0) {
    ok = factor_input();
  } else {
    for (size_t i = 0; i < options.operand_count; ++i) {
      ok &= factor_text(options.operands[i], strlen(options.operands[i]));
    }
  }
  return kit_finish(ok ? EXIT_SUCCESS : EXIT_FAILURE, EXIT_FAILURE);
}
