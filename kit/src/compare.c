/* Keys and comparisons of sort. */
#include "compare.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

static bool is_blank(char c) { return c == ' ' || c == '\t'; }

static size_t parse_number(const char** p, const char* text) {
  size_t value = 0;
  if (!isdigit((unsigned char)**p)) kit_die(2, "invalid number at field start: invalid count at start of '%s'", text);
  for (; isdigit((unsigned char)**p); ++*p) {
    size_t digit = (size_t)(**p - '0');
    value = value > (SIZE_MAX - digit) / 10 ? SIZE_MAX : value * 10 + digit;
  }
  return value;
}

/* Reads the option letters after a position; false for any other letter. */
static void parse_options(const char** p, sort_key* key, bool* blanks, bool* has_options, const char* text) {
  for (; **p != '\0' && **p != ','; ++*p) {
    switch (**p) {
      case 'b':
        *blanks = true;
        break;
      case 'f':
        key->fold = true;
        break;
      case 'n':
        key->numeric = true;
        break;
      case 'r':
        key->reverse = true;
        break;
      default:
        kit_die(2, "invalid key option '%c' in '%s'", **p, text);
    }
    *has_options = true;
  }
}

void sort_parse_key(const char* text, sort_key* key, bool* has_options) {
  memset(key, 0, sizeof *key);
  *has_options = false;
  const char* p = text;
  key->start_field = parse_number(&p, text);
  if (key->start_field == 0) kit_die(2, "invalid number at field start: invalid count at start of '%s'", text);
  if (*p == '.') {
    ++p;
    key->start_char = parse_number(&p, text);
    if (key->start_char == 0) kit_die(2, "character offset is zero: invalid sort key '%s'", text);
  }
  parse_options(&p, key, &key->skip_start_blanks, has_options, text);
  if (*p == ',') {
    ++p;
    key->end_field = parse_number(&p, text);
    if (key->end_field == 0) kit_die(2, "field number is zero: invalid sort key '%s'", text);
    if (*p == '.') {
      ++p;
      key->end_char = parse_number(&p, text);
    }
    parse_options(&p, key, &key->skip_end_blanks, has_options, text);
  }
}

/* Where field `field` (from 1) begins; the line's end when it has fewer. */
static size_t field_start(const sort_order* order, const kit_line* line, size_t field) {
  size_t at = 0;
  for (size_t n = 1; n < field && at < line->len; ++n) {
    if (order->separator >= 0) {
      while (at < line->len && line->data[at] != (char)order->separator) ++at;
      if (at < line->len) ++at;
    } else {
      while (at < line->len && is_blank(line->data[at])) ++at;
      while (at < line->len && !is_blank(line->data[at])) ++at;
    }
  }
  return at;
}

/* Where the field that begins at `at` ends. */
static size_t field_end(const sort_order* order, const kit_line* line, size_t at) {
  if (order->separator >= 0) {
    while (at < line->len && line->data[at] != (char)order->separator) ++at;
  } else {
    while (at < line->len && is_blank(line->data[at])) ++at;
    while (at < line->len && !is_blank(line->data[at])) ++at;
  }
  return at;
}

static size_t skip_blanks(const kit_line* line, size_t at, size_t limit) {
  while (at < limit && is_blank(line->data[at])) ++at;
  return at;
}

static kit_line key_text(const sort_order* order, const sort_key* key, const kit_line* line) {
  size_t start = field_start(order, line, key->start_field);
  if (key->skip_start_blanks) start = skip_blanks(line, start, line->len);
  if (key->start_char > 1) start = key->start_char - 1 > line->len - start ? line->len : start + key->start_char - 1;
  size_t end = line->len;
  if (key->end_field > 0) {
    size_t field = field_start(order, line, key->end_field);
    if (key->end_char == 0) {
      end = field_end(order, line, field);
    } else {
      /* C characters into the field, which may reach beyond it. */
      if (key->skip_end_blanks) field = skip_blanks(line, field, line->len);
      end = key->end_char > line->len - field ? line->len : field + key->end_char;
    }
  }
  if (end < start) end = start;
  kit_line text = {line->data + start, end - start};
  return text;
}

/* Numbers are compared as decimal text: [blanks][-]digits[.digits]. */
static int compare_numbers(kit_line a, kit_line b) {
  const char* texts[2] = {a.data, b.data};
  size_t lens[2] = {a.len, b.len};
  bool negative[2];
  const char *integer[2], *fraction[2];
  size_t integer_len[2], fraction_len[2];
  for (int i = 0; i < 2; ++i) {
    const char *p = texts[i], *end = texts[i] + lens[i];
    while (p < end && is_blank(*p)) ++p;
    negative[i] = p < end && *p == '-';
    if (negative[i]) ++p;
    while (p < end && *p == '0') ++p;
    integer[i] = p;
    while (p < end && isdigit((unsigned char)*p)) ++p;
    integer_len[i] = (size_t)(p - integer[i]);
    fraction[i] = p;
    fraction_len[i] = 0;
    if (p < end && *p == '.') {
      fraction[i] = ++p;
      while (p < end && isdigit((unsigned char)*p)) ++p;
      fraction_len[i] = (size_t)(p - fraction[i]);
      while (fraction_len[i] > 0 && fraction[i][fraction_len[i] - 1] == '0') --fraction_len[i];
    }
    if (integer_len[i] == 0 && fraction_len[i] == 0) negative[i] = false; /* -0 is 0 */
  }
  if (negative[0] != negative[1]) return negative[0] ? -1 : 1;
  int sign = negative[0] ? -1 : 1;
  if (integer_len[0] != integer_len[1]) return integer_len[0] < integer_len[1] ? -sign : sign;
  int result = memcmp(integer[0], integer[1], integer_len[0]);
  if (result != 0) return result < 0 ? -sign : sign;
  size_t common = fraction_len[0] < fraction_len[1] ? fraction_len[0] : fraction_len[1];
  result = memcmp(fraction[0], fraction[1], common);
  if (result != 0) return result < 0 ? -sign : sign;
  if (fraction_len[0] != fraction_len[1]) return fraction_len[0] < fraction_len[1] ? -sign : sign;
  return 0;
}

static int compare_text(kit_line a, kit_line b, bool fold) {
  size_t len = a.len < b.len ? a.len : b.len;
  for (size_t i = 0; i < len; ++i) {
    int x = (unsigned char)a.data[i], y = (unsigned char)b.data[i];
    if (fold) {
      x = toupper(x);
      y = toupper(y);
    }
    if (x != y) return x < y ? -1 : 1;
  }
  return a.len < b.len ? -1 : a.len > b.len ? 1 : 0;
}

int sort_compare_keys(const sort_order* order, const kit_line* a, const kit_line* b) {
  for (size_t i = 0; i < order->key_count; ++i) {
    const sort_key* key = &order->keys[i];
    kit_line x = key_text(order, key, a), y = key_text(order, key, b);
    int result = key->numeric ? compare_numbers(x, y) : compare_text(x, y, key->fold);
    if (result != 0) return key->reverse ? -result : result;
  }
  return 0;
}

int sort_compare(const sort_order* order, const kit_line* a, const kit_line* b) {
  int result = sort_compare_keys(order, a, b);
  if (result != 0 || !order->last_resort) return result;
  result = compare_text(*a, *b, false);
  return order->reverse ? -result : result;
}
