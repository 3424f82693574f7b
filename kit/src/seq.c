/* seq: print a sequence of numbers.
 * Usage: seq [-w] [-s STRING] [-f FORMAT] [FIRST [INCREMENT]] LAST
 * Options: -s/--separator STRING (between numbers, default newline),
 * -w/--equal-width (pad with zeros to equal width), -f/--format FORMAT (one
 * printf conversion of a, e, f or g, with flags, width and precision; %% for
 * a percent sign). Numbers may be decimal with fraction and exponent,
 * hexadecimal, or inf. Without -f, the numbers have as many decimals as
 * FIRST and INCREMENT have; when an operand is a hexadecimal fraction, whose
 * decimals cannot be counted from its text, they are shown in the shortest
 * form (%g), without -w padding. When FIRST, INCREMENT and LAST are all
 * plain unsigned integers (and neither -f nor -w is given), the sequence is
 * computed exactly, however large. Options come before the operands, and an
 * argument that looks like a negative number is the first operand. */
#include <ctype.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "kit.h"

static const char* separator = "\n";
static bool equal_width;
static const char* user_format;

static long double parse_operand(const char* text) {
  char* end;
  long double value = strtold(text, &end);
  if (end == text || *end != '\0') {
    kit_warn("invalid floating point argument: '%s'", text);
    kit_usage(EXIT_FAILURE);
  }
  if (isnan(value)) {
    kit_warn("invalid 'not-a-number' argument: '%s'", text);
    kit_usage(EXIT_FAILURE);
  }
  return value;
}

static bool is_plain_decimal(const char* text) {
  for (const char* p = text; *p != '\0'; ++p) {
    if (!isdigit((unsigned char)*p) && *p != '.' && *p != 'e' && *p != 'E' && *p != '+' && *p != '-' && *p != ' ') {
      return false;
    }
  }
  return true;
}

/* Decimals the operand is written with, less its exponent. */
static int precision_of(const char* text) {
  if (!is_plain_decimal(text)) return 0;
  const char* point = strchr(text, '.');
  const char* exponent = strpbrk(text, "eE");
  long digits = 0;
  if (point != NULL)
    digits = (long)((exponent != NULL && exponent > point ? exponent : text + strlen(text)) - point - 1);
  if (exponent != NULL) digits -= strtol(exponent + 1, NULL, 10);
  if (digits < 0) digits = 0;
  return digits > 4096 ? 4096 : (int)digits;
}

/* What follows the "0x" of a hexadecimal operand, or NULL for another one. */
static const char* hex_digits(const char* text) {
  while (isspace((unsigned char)*text)) ++text;
  if (*text == '+' || *text == '-') ++text;
  return text[0] == '0' && (text[1] == 'x' || text[1] == 'X') ? text + 2 : NULL;
}

/* The width -w gives an operand, counted from how it is written: the
 * integer part of its mantissa (a missing one counts as "0", a '-' counts)
 * widened by a positive exponent, then the output's decimals. A
 * hexadecimal operand adds nothing; other forms count as printed. */
static int width_of(const char* text, long double value, int precision) {
  if (hex_digits(text) != NULL) return 0;
  int printed = snprintf(NULL, 0, "%.*Lf", precision, value);
  if (!is_plain_decimal(text)) return printed;
  const char* m = text;
  while (*m == ' ') ++m;
  if (*m == '+') ++m;
  size_t integer = strcspn(m, ".eE");
  long width = (long)integer;
  if (integer == 0 || (integer == 1 && m[0] == '-')) ++width;
  const char* exponent = strpbrk(m, "eE");
  long shift = exponent != NULL ? strtol(exponent + 1, NULL, 10) : 0;
  if (shift > 0) width += shift > 4096 ? 4096 : shift;
  if (precision > 0) width += precision + 1;
  return width > 8192 ? 8192 : (int)width;
}

/* Checks FORMAT and makes the long double form of its one conversion. */
static char* check_format(const char* format) {
  size_t len = strlen(format);
  char* result = kit_alloc(len + 2);
  size_t out = 0;
  int conversions = 0;
  for (size_t i = 0; i < len; ++i) {
    result[out++] = format[i];
    if (format[i] != '%') continue;
    if (format[i + 1] == '%') {
      result[out++] = format[++i];
      continue;
    }
    size_t j = i + 1;
    j += strspn(format + j, "-+ #0'");
    j += strspn(format + j, "0123456789");
    if (format[j] == '.') j += 1 + strspn(format + j + 1, "0123456789");
    if (format[j] == '\0' || strchr("aAeEfFgG", format[j]) == NULL) {
      kit_warn(format[j] == '\0' ? "format '%s' ends in %%" : "format '%s' has unknown %%%c directive", format,
               format[j]);
      kit_usage(EXIT_FAILURE);
    }
    if (++conversions > 1) {
      kit_warn("format '%s' has too many %% directives", format);
      kit_usage(EXIT_FAILURE);
    }
    memcpy(result + out, format + i + 1, j - i - 1);
    out += j - i - 1;
    result[out++] = 'L';
    result[out++] = format[j];
    i = j;
  }
  if (conversions == 0) {
    kit_warn("format '%s' has no %% directive", format);
    kit_usage(EXIT_FAILURE);
  }
  result[out] = '\0';
  return result;
}

/* A hexadecimal operand with a point or a binary exponent: its value has
 * decimals that its text does not show. */
static bool is_hex_fraction(const char* text) {
  const char* digits = hex_digits(text);
  return digits != NULL && strpbrk(digits, ".pP") != NULL;
}

static bool all_digits(const char* text) { return *text != '\0' && strspn(text, "0123456789") == strlen(text); }

/* An unsigned decimal number, right-aligned in its buffer so that it can
 * grow to the left. */
typedef struct {
  char* digits;
  size_t cap, start; /* the number is digits[start, cap) */
} decimal;

static size_t decimal_len(const decimal* d) { return d->cap - d->start; }

/* d += step, in place: the carry stops after a digit or two most of the time. */
static void add_decimal(decimal* d, const char* step, size_t step_len) {
  size_t i = d->cap;
  int carry = 0;
  for (size_t j = step_len; j > 0 || carry != 0;) {
    --i;
    if (i < d->start) {
      d->digits[i] = '0';
      d->start = i;
    }
    int digit = d->digits[i] - '0' + carry + (j > 0 ? step[--j] - '0' : 0);
    carry = digit >= 10;
    d->digits[i] = (char)('0' + (carry ? digit - 10 : digit));
  }
}

static bool decimal_above(const decimal* d, const char* last, size_t last_len) {
  size_t len = decimal_len(d);
  if (len != last_len) return len > last_len;
  return memcmp(d->digits + d->start, last, len) > 0;
}

static const char* skip_zeros(const char* text) {
  while (text[0] == '0' && text[1] != '\0') ++text;
  return text;
}

static char* append(char* out, const char* bytes, size_t len) {
  for (size_t i = 0; i < len; ++i) out[i] = bytes[i];
  return out + len;
}

/* Plain unsigned integers, counted exactly in decimal and gathered into
 * large blocks of output, without a conversion per number. */
static void exact_sequence(const char* first, const char* step, const char* last) {
  first = skip_zeros(first);
  step = skip_zeros(step);
  last = skip_zeros(last);
  size_t first_len = strlen(first), step_len = strlen(step), last_len = strlen(last);
  size_t longest = first_len > last_len ? first_len : last_len;
  if (step_len > longest) longest = step_len;
  decimal value = {.cap = longest + 2};
  value.digits = kit_alloc(value.cap);
  value.start = value.cap - first_len;
  memcpy(value.digits + value.start, first, first_len);
  size_t separator_len = strlen(separator);
  size_t item = value.cap + separator_len; /* the most one number adds */
  size_t block_size = item > KIT_BLOCK / 2 ? 2 * item : KIT_BLOCK;
  char* block = kit_alloc(block_size);
  char* out = block;
  const char* between = "";
  size_t between_len = 0;
  while (!decimal_above(&value, last, last_len)) {
    if ((size_t)(out - block) > block_size - item) {
      kit_write(block, (size_t)(out - block));
      out = block;
    }
    out = append(out, between, between_len);
    out = append(out, value.digits + value.start, decimal_len(&value));
    between = separator;
    between_len = separator_len;
    add_decimal(&value, step, step_len);
  }
  kit_write(block, (size_t)(out - block));
  if (between == separator) kit_write_byte('\n'); /* something was written */
  free(block);
  free(value.digits);
}

/* How the values are printed: `format` with its text around the one
 * conversion, and `conversion` alone, to read a printed value back. */
typedef struct {
  char* format;
  char* conversion;
} output_form;

/* The conversion of a format checked by check_format (the long double form). */
static char* conversion_of(const char* format) {
  const char* start = format;
  while ((start = strchr(start, '%')) != NULL && start[1] == '%') start += 2;
  size_t len = strcspn(start, "aAeEfFgG") + 1;
  char* conversion = kit_alloc(len + 1);
  memcpy(conversion, start, len);
  conversion[len] = '\0';
  return conversion;
}

/* The formats are built here or checked to hold one conversion of a long
 * double. */
#pragma GCC diagnostic ignored "-Wformat-nonliteral"

/* "%Lg", "%0W.PLf" or "%.PLf". */
static char* default_format(bool hex_fraction, int width, int precision) {
  char* format = kit_alloc(64);
  if (hex_fraction) {
    snprintf(format, 64, "%%Lg");
  } else if (equal_width) {
    snprintf(format, 64, "%%0%d.%dLf", width, precision);
  } else {
    snprintf(format, 64, "%%.%dLf", precision);
  }
  return format;
}

static output_form make_output_form(bool hex_fraction, int width, int precision) {
  output_form form;
  form.format = user_format != NULL ? check_format(user_format) : default_format(hex_fraction, width, precision);
  form.conversion = conversion_of(form.format);
  return form;
}

/* The value as printed and read back: what a reader of the output sees. */
static long double as_printed(const output_form* form, long double value) {
  int len = snprintf(NULL, 0, form->conversion, value);
  char* text = kit_alloc((size_t)len + 1);
  snprintf(text, (size_t)len + 1, form->conversion, value);
  long double shown = strtold(text, NULL);
  free(text);
  return shown;
}

/* FIRST + i * INCREMENT is computed with rounding errors, so the value that
 * should be LAST may land just past it (0 0.1 0.9 gives 0.9000...0002). Past
 * LAST, a value is still printed when it reads back as exactly LAST and the
 * value before it did not already. */
static void float_sequence(const output_form* form, long double first, long double step, long double last) {
  const char* between = "";
  bool any = false;
  long double previous = first;
  for (uintmax_t i = 0;; ++i) {
    long double value = i == 0 ? first : first + (long double)i * step;
    bool past = step > 0 ? value > last : value < last;
    if (past && (as_printed(form, value) != last || (i > 0 && as_printed(form, previous) == last))) break;
    fputs(between, stdout);
    printf(form->format, value);
    between = separator;
    any = true;
    if (past) break;
    previous = value;
  }
  if (any) putchar('\n');
}

static bool looks_negative(const char* arg) {
  return arg[0] == '-' && (isdigit((unsigned char)arg[1]) || arg[1] == '.');
}

static const kit_long_option long_options[] = {
    {"format", KIT_REQUIRED_ARGUMENT, 'f'},
    {"separator", KIT_REQUIRED_ARGUMENT, 's'},
    {"equal-width", KIT_NO_ARGUMENT, 'w'},
    {NULL, KIT_NO_ARGUMENT, 0},
};

int main(int argc, char** argv) {
  kit_init(argc, argv, "[-w] [-s STRING] [-f FORMAT] [FIRST [INCREMENT]] LAST");
  kit_options options;
  kit_options_begin(&options, argc, argv, "f:s:w", long_options);
  options.in_order = true;
  options.is_operand = looks_negative;
  int option;
  while ((option = kit_next_option(&options)) != -1) {
    switch (option) {
      case 'f':
        user_format = options.argument;
        break;
      case 's':
        separator = options.argument;
        break;
      case 'w':
        equal_width = true;
        break;
      default:
        kit_usage(EXIT_FAILURE);
    }
  }
  size_t operands = options.operand_count;
  char** operand = options.operands;
  kit_require_operands(&options, 1);
  kit_check_operands(&options, 3);
  const char* first_text = operands >= 2 ? operand[0] : "1";
  const char* step_text = operands == 3 ? operand[1] : "1";
  const char* last_text = operand[operands - 1];
  long double first = parse_operand(first_text);
  long double step = parse_operand(step_text);
  long double last = parse_operand(last_text);
  if (step == 0) {
    kit_warn("invalid Zero increment value: '%s'", step_text);
    kit_usage(EXIT_FAILURE);
  }
  if (user_format != NULL && equal_width) {
    kit_warn("format string may not be specified when printing equal width strings");
    kit_usage(EXIT_FAILURE);
  }
  if (user_format == NULL && !equal_width && all_digits(first_text) && all_digits(step_text) && all_digits(last_text)) {
    exact_sequence(first_text, step_text, last_text);
    return kit_finish(EXIT_SUCCESS, EXIT_FAILURE);
  }

  int precision = precision_of(first_text);
  if (precision_of(step_text) > precision) precision = precision_of(step_text);
  int width = width_of(first_text, first, precision);
  if (width_of(last_text, last, precision) > width) width = width_of(last_text, last, precision);
  bool hex_fraction = is_hex_fraction(first_text) || is_hex_fraction(step_text) || is_hex_fraction(last_text);
  output_form form = make_output_form(hex_fraction, width, precision);
  float_sequence(&form, first, step, last);
  free(form.format);
  free(form.conversion);
  return kit_finish(EXIT_SUCCESS, EXIT_FAILURE);
}
