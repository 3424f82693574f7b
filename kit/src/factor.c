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
  do {
    *--end = (char)('0' + (int)(n % 10));
    n /= 10;
  } while (n != 0);
  return end;
}

enum { NUMBER_DIGITS = 40 }; /* 2^128 has 39 */

/* White space, an optional '+', then decimal digits and nothing else. */
static enum kit_number parse_number(const char* text, primes_number* value) {
  const char* p = text;
  while (isspace((unsigned char)*p)) ++p;
  if (*p == '+') ++p;
  if (*p == '\0') return KIT_NUMBER_INVALID;
  primes_number result = 0;
  bool too_large = false;
  for (; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return KIT_NUMBER_INVALID;
    unsigned digit = (unsigned)(*p - '0');
    if (result > (PRIMES_NUMBER_MAX - digit) / 10) too_large = true;
    result = result * 10 + digit;
  }
  *value = result;
  return too_large ? KIT_NUMBER_TOO_LARGE : KIT_NUMBER_OK;
}

/* "N: P1 P2 ..." and a newline, written at once. */
static void put_factors(primes_number n) {
  primes_number factors[PRIMES_MAX_FACTORS];
  size_t count = primes_factor(n, factors);
  char line[(PRIMES_MAX_FACTORS + 1) * (NUMBER_DIGITS + 1) + 2];
  char digits[NUMBER_DIGITS];
  char* end = digits + sizeof digits;
  size_t len = 0;
  for (size_t i = 0; i <= count; ++i) {
    if (i > 0) line[len++] = ' ';
    char* start = format_number(i == 0 ? n : factors[i - 1], end);
    memcpy(line + len, start, (size_t)(end - start));
    len += (size_t)(end - start);
    if (i == 0) line[len++] = ':';
  }
  line[len++] = '\n';
  fwrite(line, 1, len, stdout);
}

static bool factor_text(const char* text) {
  primes_number value;
  switch (parse_number(text, &value)) {
    case KIT_NUMBER_OK:
      put_factors(value);
      return true;
    case KIT_NUMBER_INVALID:
      kit_warn("'%s' is not a valid positive integer", text);
      return false;
    case KIT_NUMBER_TOO_LARGE:
      break;
  }
  char digits[NUMBER_DIGITS + 1];
  digits[NUMBER_DIGITS] = '\0';
  kit_warn("'%s' is too large: numbers up to %s are supported", text,
           format_number(PRIMES_NUMBER_MAX, digits + NUMBER_DIGITS));
  return false;
}

/* The numbers of standard input, one word at a time. */
static bool factor_input(void) {
  bool ok = true;
  kit_buf word = {0};
  int c;
  do {
    c = getc_unlocked(stdin);
    if (c != EOF && !isspace(c)) {
      kit_buf_push(&word, (char)c);
      continue;
    }
    if (word.len == 0) continue;
    kit_buf_push(&word, '\0');
    ok &= factor_text(word.data);
    word.len = 0;
  } while (c != EOF);
  kit_buf_free(&word);
  return kit_close(stdin, "-") && ok;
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
    for (size_t i = 0; i < options.operand_count; ++i) ok &= factor_text(options.operands[i]);
  }
  return kit_finish(ok ? EXIT_SUCCESS : EXIT_FAILURE, EXIT_FAILURE);
}
