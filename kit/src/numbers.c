/* Strict decimal parsing for option values and operands. */
#include <stdlib.h>

#include "kit.h"

enum kit_number kit_parse_unsigned(const char* text, uintmax_t* value) {
  uintmax_t result = 0;
  bool too_large = false;
  if (*text == '\0') return KIT_NUMBER_INVALID;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return KIT_NUMBER_INVALID;
    unsigned digit = (unsigned)(*p - '0');
    if (result > (UINTMAX_MAX - digit) / 10) {
      too_large = true;
      result = UINTMAX_MAX;
    } else if (!too_large) {
      result = result * 10 + digit;
    }
  }
  *value = result;
  return too_large ? KIT_NUMBER_TOO_LARGE : KIT_NUMBER_OK;
}

bool kit_parse_count(const char* text, size_t* value) {
  uintmax_t parsed;
  if (kit_parse_unsigned(text, &parsed) == KIT_NUMBER_INVALID) return false;
  *value = parsed > SIZE_MAX ? SIZE_MAX : (size_t)parsed;
  return true;
}

enum kit_number kit_parse_signed_count(const char* text, char* sign, uintmax_t* value) {
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  *sign = 0;
  if (*text == '+' || *text == '-') *sign = *text++;
  return kit_parse_unsigned(text, value);
}

uintmax_t kit_parse_count_argument(const char* text, const char* unit, char* sign) {
  uintmax_t value = 0;
  switch (kit_parse_signed_count(text, sign, &value)) {
    case KIT_NUMBER_OK:
      break;
    case KIT_NUMBER_INVALID:
      kit_die(EXIT_FAILURE, "invalid number of %s: '%s'", unit, text);
    case KIT_NUMBER_TOO_LARGE:
      kit_die(EXIT_FAILURE, "invalid number of %s: '%s': value too large", unit, text);
  }
  return value;
}
