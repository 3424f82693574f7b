/* Decimal parsing for option values and operands. */
#include <stdlib.h>
#include <string.h>

#include "kit.h"

/* The white space that the utilities let precede a number. */
static const char* skip_space(const char* text) { return text + strspn(text, " \t\n\v\f\r"); }

/* A whole text of decimal digits, nothing else. */
static enum kit_number parse_digits(const char* text, uintmax_t* value) {
  uintmax_t result = 0;
  bool too_large = false;
  if (*text == '\0') return KIT_NUMBER_INVALID;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return KIT_NUMBER_INVALID;
    unsigned digit = (unsigned)(*p - '0');
    /* Tests before multiplying, so nothing wraps. With a maximum of 255, result 25 accepts digit 5
       (250 / 10 is 25) but refuses digit 6 (249 / 10 is 24). */
    if (result > (UINTMAX_MAX - digit) / 10) {
      /* Scanning goes on after an overflow so that a later non-digit still makes the text invalid
         rather than too large. */
      too_large = true;
      result = UINTMAX_MAX;
    } else if (!too_large) {
      result = result * 10 + digit;
    }
  }
  *value = result;
  return too_large ? KIT_NUMBER_TOO_LARGE : KIT_NUMBER_OK;
}

/* "-0" and "-00" give zero, while "-5" keeps its minus, which parse_digits rejects as a non-digit. */
enum kit_number kit_parse_unsigned(const char* text, uintmax_t* value) {
  const char* p = skip_space(text);
  /* A minus is harmless before a value of zero, and the utilities let it be. */
  if (*p == '-' && p[1] != '\0' && p[1 + strspn(p + 1, "0")] == '\0') {
    *value = 0;
    return KIT_NUMBER_OK;
  }
  if (*p == '+') ++p;
  return parse_digits(p, value);
}

/* Returns the first character after the digits, so "12k" stores 12 and returns "k". Without a
   digit it returns NULL and leaves value untouched. Too large a number is stored as SIZE_MAX with
   no other sign of it. */
const char* kit_scan_size(const char* text, size_t* value) {
  const char* p = skip_space(text);
  if (*p == '+') ++p;
  if (*p < '0' || *p > '9') return NULL;
  size_t result = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    size_t digit = (size_t)(*p - '0');
    result = result > (SIZE_MAX - digit) / 10 ? SIZE_MAX : result * 10 + digit;
  }
  *value = result;
  return p;
}

/* A number that is too large counts as success and is clamped to SIZE_MAX; only invalid text
   fails, leaving value unset. */
bool kit_parse_count(const char* text, size_t* value) {
  uintmax_t parsed;
  if (kit_parse_unsigned(text, &parsed) == KIT_NUMBER_INVALID) return false;
  *value = parsed > SIZE_MAX ? SIZE_MAX : (size_t)parsed;
  return true;
}

/* The sign is stored apart from the magnitude, 0 when absent, so "+5" and "5" stay
   distinguishable. */
enum kit_number kit_parse_signed_count(const char* text, char* sign, uintmax_t* value) {
  text = skip_space(text);
  *sign = 0;
  if (*text == '+' || *text == '-') *sign = *text++;
  return parse_digits(text, value);
}

uintmax_t kit_parse_count_argument(const char* text, const char* unit, char* sign) {
  uintmax_t value = 0;
  switch (kit_parse_signed_count(text, sign, &value)) {
    case KIT_NUMBER_OK:
      break;
    case KIT_NUMBER_INVALID:
      /* kit_die exits, so control does not run on into the next case. */
      kit_die(EXIT_FAILURE, "invalid number of %s: '%s'", unit, text);
    case KIT_NUMBER_TOO_LARGE:
      kit_die(EXIT_FAILURE, "invalid number of %s: '%s': value too large", unit, text);
  }
  return value;
}
