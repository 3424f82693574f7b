/* Keys and comparisons of sort. */
#include "compare.h"

#include <ctype.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

enum { TROUBLE = 2 };

/* A newline is a blank too: it is only ever inside a line when lines end
 * with NUL, and there it separates fields like the others. */
static bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

/* --- keys -------------------------------------------------------------- */

/* Reads a count at *p (white space and '+' may come first); false when
 * there is none. Values too large for size_t saturate: a field that far
 * away is past every line's end. */
static bool read_count(const char** p, size_t* value) {
  const char* end = kit_scan_size(*p, value);
  if (end == NULL) return false;
  *p = end;
  return true;
}

bool sort_key_option(sort_key* key, char letter, bool end) {
  switch (letter) {
    case 'b':
      if (end) {
        key->skip_end_blanks = true;
      } else {
        key->skip_start_blanks = true;
      }
      return true;
    case 'd':
      key->dictionary = true;
      return true;
    case 'f':
      key->fold = true;
      return true;
    case 'i':
      key->printable = true;
      return true;
    case 'r':
      key->reverse = true;
      return true;
    default:
      break;
  }
  static const char orderings[] = "nghMVR";
  const char* ordering = letter != '\0' ? strchr(orderings, letter) : NULL;
  if (ordering == NULL) return false;
  static const enum sort_type by_letter[] = {SORT_NUMERIC, SORT_GENERAL, SORT_HUMAN,
                                             SORT_MONTH,   SORT_VERSION, SORT_RANDOM};
  key->type = by_letter[ordering - orderings];
  key->orderings |= (unsigned char)(1u << key->type);
  if (key->orderings & (1u << SORT_RANDOM)) key->type = SORT_RANDOM;
  return true;
}

void sort_check_key(const sort_key* key) {
  unsigned given = key->orderings;
  if (given & (1u << SORT_RANDOM)) given &= ~(1u << SORT_VERSION); /* -R simply wins */
  unsigned numeric = given & ~(1u << SORT_VERSION | 1u << SORT_RANDOM);
  bool several = (given & (given - 1u)) != 0;
  if (!several && !(numeric != 0 && (key->dictionary || key->printable))) return;
  /* The letters of the options in conflict, as the user may have typed them. */
  char letters[16];
  size_t count = 0;
  static const struct {
    char letter;
    int type;
  } named[] = {{'d', -1},         {'g', SORT_GENERAL}, {'h', SORT_HUMAN},  {'i', -2},
               {'M', SORT_MONTH}, {'n', SORT_NUMERIC}, {'R', SORT_RANDOM}, {'V', SORT_VERSION}};
  for (size_t i = 0; i < sizeof named / sizeof named[0]; ++i) {
    bool shown = named[i].type >= 0   ? (given & (1u << named[i].type)) != 0
                 : named[i].type == -1 ? key->dictionary && numeric != 0
                                       : key->printable && numeric != 0;
    if (shown) letters[count++] = named[i].letter;
  }
  letters[count] = '\0';
  kit_die(TROUBLE, "options '-%s' are incompatible", letters);
}

/* The option letters after a position, up to a ',' or the end. */
static bool read_options(const char** p, sort_key* key, bool end, bool* has_options) {
  for (; **p != '\0' && **p != ','; ++*p) {
    if (!sort_key_option(key, **p, end)) return false;
    *has_options = true;
  }
  return true;
}

void sort_parse_key(const char* text, sort_key* key, bool* has_options) {
  memset(key, 0, sizeof *key);
  *has_options = false;
  const char* p = text;
  if (!read_count(&p, &key->start_field) || key->start_field == 0) {
    kit_die(TROUBLE, "invalid number at field start: invalid count at start of '%s'", text);
  }
  if (*p == '.') {
    ++p;
    if (!read_count(&p, &key->start_char)) kit_die(TROUBLE, "invalid number after '.': '%s'", text);
    if (key->start_char == 0) kit_die(TROUBLE, "character offset is zero: invalid sort key '%s'", text);
  }
  if (!read_options(&p, key, false, has_options)) kit_die(TROUBLE, "invalid key option '%c' in '%s'", *p, text);
  if (*p == ',') {
    ++p;
    if (!read_count(&p, &key->end_field)) kit_die(TROUBLE, "invalid number after ',': '%s'", text);
    if (key->end_field == 0) kit_die(TROUBLE, "field number is zero: invalid sort key '%s'", text);
    if (*p == '.') {
      ++p;
      if (!read_count(&p, &key->end_char)) kit_die(TROUBLE, "invalid number after '.': '%s'", text);
    }
    if (!read_options(&p, key, true, has_options)) kit_die(TROUBLE, "invalid key option '%c' in '%s'", *p, text);
  }
  sort_check_key(key);
}

/* F[.C][OPTS] of a traditional position, both counted from 0. */
static bool read_old_position(const char* text, size_t* field, size_t* character, bool* has_character, sort_key* key,
                              bool end, bool* has_options) {
  const char* p = text;
  *has_character = false;
  *character = 0;
  if (!read_count(&p, field)) return false;
  if (*p == '.') {
    ++p;
    if (!read_count(&p, character)) return false;
    *has_character = true;
  }
  sort_key probe = *key;
  bool named = false;
  if (!read_options(&p, &probe, end, &named) || *p != '\0') return false;
  *key = probe;
  if (named) *has_options = true;
  return true;
}

bool sort_parse_old_start(const char* text, sort_key* key, bool* has_options) {
  if (text[0] != '+') return false;
  sort_key parsed;
  memset(&parsed, 0, sizeof parsed);
  bool named = false, has_character;
  size_t field, character;
  if (!read_old_position(text + 1, &field, &character, &has_character, &parsed, false, &named)) return false;
  parsed.start_field = field == SIZE_MAX ? SIZE_MAX : field + 1;
  parsed.start_char = has_character ? (character == SIZE_MAX ? SIZE_MAX : character + 1) : 0;
  *key = parsed;
  *has_options = named;
  return true;
}

bool sort_parse_old_end(const char* text, sort_key* key, bool* has_options) {
  if (text[0] != '-' || !isdigit((unsigned char)text[1])) return false; /* else it is an option */
  sort_key parsed = *key;
  size_t field, character;
  bool has_character;
  if (!read_old_position(text + 1, &field, &character, &has_character, &parsed, true, has_options)) return false;
  /* Up to character C of field F, counted from 0: the end of field F
   * counted from 1 when C is 0, else C characters into the next one. */
  if (character == 0) {
    parsed.end_field = field;
    parsed.end_char = 0;
  } else {
    parsed.end_field = field == SIZE_MAX ? SIZE_MAX : field + 1;
    parsed.end_char = character;
  }
  *key = parsed;
  return true;
}

/* --- the text of a key ------------------------------------------------- */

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

/* Where field `field` (from 1) begins; the line's end when it has fewer. */
static size_t field_start(const sort_order* order, const kit_line* line, size_t field) {
  size_t at = 0;
  for (size_t n = 1; n < field && at < line->len; ++n) {
    at = field_end(order, line, at);
    if (order->separator >= 0 && at < line->len) ++at; /* past the separator */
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

/* --- orderings ----------------------------------------------------------- */

/* A decimal number [blanks][-]digits[.digits] at the start of a text, with
 * its leading zeros and trailing fraction zeros left out. */
typedef struct {
  bool negative;
  const char *integer, *fraction;
  size_t integer_len, fraction_len;
  const char* end; /* just after the number */
} decimal;

static decimal read_decimal(kit_line text) {
  decimal number;
  const char *p = text.data, *end = text.data + text.len;
  while (p < end && is_blank(*p)) ++p;
  number.negative = p < end && *p == '-';
  if (number.negative) ++p;
  while (p < end && *p == '0') ++p;
  number.integer = p;
  while (p < end && isdigit((unsigned char)*p)) ++p;
  number.integer_len = (size_t)(p - number.integer);
  number.fraction = p;
  number.fraction_len = 0;
  if (p < end && *p == '.') {
    number.fraction = ++p;
    while (p < end && isdigit((unsigned char)*p)) ++p;
    number.fraction_len = (size_t)(p - number.fraction);
    while (number.fraction_len > 0 && number.fraction[number.fraction_len - 1] == '0') --number.fraction_len;
  }
  number.end = p;
  if (number.integer_len == 0 && number.fraction_len == 0) number.negative = false; /* -0 is 0 */
  return number;
}

static int sign_of(const decimal* number) {
  if (number->integer_len == 0 && number->fraction_len == 0) return 0;
  return number->negative ? -1 : 1;
}

static int compare_decimals(const decimal* a, const decimal* b) {
  if (a->negative != b->negative) return a->negative ? -1 : 1;
  int sign = a->negative ? -1 : 1;
  if (a->integer_len != b->integer_len) return a->integer_len < b->integer_len ? -sign : sign;
  int result = memcmp(a->integer, b->integer, a->integer_len);
  if (result != 0) return result < 0 ? -sign : sign;
  size_t common = a->fraction_len < b->fraction_len ? a->fraction_len : b->fraction_len;
  result = memcmp(a->fraction, b->fraction, common);
  if (result != 0) return result < 0 ? -sign : sign;
  if (a->fraction_len != b->fraction_len) return a->fraction_len < b->fraction_len ? -sign : sign;
  return 0;
}

static int compare_numbers(kit_line a, kit_line b) {
  decimal x = read_decimal(a), y = read_decimal(b);
  return compare_decimals(&x, &y);
}

/* -h: the sign first, then the size suffix right after the number, then
 * the number itself. */
static int suffix_rank(const decimal* number, kit_line text) {
  static const char suffixes[] = "KMGTPEZY";
  if (number->end >= text.data + text.len) return 0;
  char c = *number->end == 'k' ? 'K' : *number->end;
  const char* found = c != '\0' ? strchr(suffixes, c) : NULL;
  return found != NULL ? (int)(found - suffixes) + 1 : 0;
}

static int compare_human(kit_line a, kit_line b) {
  decimal x = read_decimal(a), y = read_decimal(b);
  int sx = sign_of(&x), sy = sign_of(&y);
  if (sx != sy) return sx < sy ? -1 : 1;
  int rx = suffix_rank(&x, a), ry = suffix_rank(&y, b);
  if (sx != 0 && rx != ry) return (rx < ry ? -1 : 1) * sx;
  return compare_decimals(&x, &y);
}

/* -g: text that is not a number first, then NaN, then the numbers. */
enum { NOT_A_NUMBER, NAN_VALUE, NUMBER };

static int general_value(kit_line text, long double* value) {
  char small[128];
  char* copy = text.len < sizeof small ? small : kit_alloc(text.len + 1);
  memcpy(copy, text.data, text.len);
  copy[text.len] = '\0';
  char* end;
  *value = strtold(copy, &end);
  int kind = end == copy ? NOT_A_NUMBER : isnan(*value) ? NAN_VALUE : NUMBER;
  if (copy != small) free(copy);
  return kind;
}

static int compare_general(kit_line a, kit_line b) {
  long double x, y;
  int kx = general_value(a, &x), ky = general_value(b, &y);
  if (kx != ky) return kx < ky ? -1 : 1;
  if (kx == NAN_VALUE && signbit(x) != signbit(y)) return signbit(x) ? 1 : -1; /* NaN before -NaN */
  if (kx != NUMBER || x == y) return 0;
  return x < y ? -1 : 1;
}

/* -M: blanks, then the first three letters of an English month name in
 * any case; 0 for anything else. */
static int month_of(kit_line text) {
  static const char* const months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                       "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  size_t at = 0;
  while (at < text.len && is_blank(text.data[at])) ++at;
  if (text.len - at < 3) return 0;
  char name[3];
  for (int i = 0; i < 3; ++i) name[i] = (char)toupper((unsigned char)text.data[at + (size_t)i]);
  for (int month = 0; month < 12; ++month) {
    if (memcmp(name, months[month], 3) == 0) return month + 1;
  }
  return 0;
}

static int compare_months(kit_line a, kit_line b) {
  int x = month_of(a), y = month_of(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

/* -V: runs of digits compare by value, the text between them byte by byte
 * with letters before other bytes and '~' before everything, even the end.
 * A file name's suffixes (.tar.gz) count only when the rest is equal, and
 * "", ".", ".." and then hidden names (the dot kept) come first. */
static int version_rank(const char* text, size_t len, size_t at) {
  if (at >= len) return 0;
  unsigned char c = (unsigned char)text[at];
  if (isdigit(c)) return 0;
  if (isalpha(c)) return c;
  if (c == '~') return -1;
  return c + 256;
}

static int compare_version_parts(const char* a, size_t alen, const char* b, size_t blen) {
  size_t i = 0, j = 0;
  while (i < alen || j < blen) {
    while ((i < alen && !isdigit((unsigned char)a[i])) || (j < blen && !isdigit((unsigned char)b[j]))) {
      int x = version_rank(a, alen, i), y = version_rank(b, blen, j);
      if (x != y) return x < y ? -1 : 1;
      ++i;
      ++j;
    }
    while (i < alen && a[i] == '0') ++i;
    while (j < blen && b[j] == '0') ++j;
    int first_difference = 0;
    while (i < alen && j < blen && isdigit((unsigned char)a[i]) && isdigit((unsigned char)b[j])) {
      if (first_difference == 0) first_difference = a[i] - b[j];
      ++i;
      ++j;
    }
    if (i < alen && isdigit((unsigned char)a[i])) return 1;
    if (j < blen && isdigit((unsigned char)b[j])) return -1;
    if (first_difference != 0) return first_difference < 0 ? -1 : 1;
  }
  return 0;
}

/* Where the suffixes (\.[A-Za-z~][A-Za-z0-9~]*)* at the end of a name begin. */
static size_t suffix_start(const char* text, size_t len) {
  size_t match = len;
  bool matching = false, after_dot = false;
  for (size_t i = 0; i < len; ++i) {
    unsigned char c = (unsigned char)text[i];
    if (after_dot) {
      after_dot = false;
      if (isalpha(c) || c == '~') continue;
      matching = false; /* and c may start the next suffix */
    }
    if (c == '.') {
      after_dot = true;
      if (!matching) {
        matching = true;
        match = i;
      }
    } else if (!isalnum(c) && c != '~') {
      matching = false;
    }
  }
  return matching && !after_dot ? match : len;
}

static int special_rank(kit_line name) {
  if (name.len == 0) return 0;
  if (name.len == 1 && name.data[0] == '.') return 1;
  if (name.len == 2 && name.data[0] == '.' && name.data[1] == '.') return 2;
  return 3;
}

static int compare_versions(kit_line a, kit_line b) {
  if (a.len == b.len && memcmp(a.data, b.data, a.len) == 0) return 0;
  int ra = special_rank(a), rb = special_rank(b);
  if (ra != rb || ra < 3) return ra < rb ? -1 : ra > rb ? 1 : 0;
  bool hidden_a = a.data[0] == '.', hidden_b = b.data[0] == '.';
  if (hidden_a != hidden_b) return hidden_a ? -1 : 1;
  size_t a_stem = suffix_start(a.data, a.len), b_stem = suffix_start(b.data, b.len);
  int result = compare_version_parts(a.data, a_stem, b.data, b_stem);
  if (result == 0) result = compare_version_parts(a.data, a.len, b.data, b.len);
  return result;
}

/* Text: bytes, without those -d or -i ignore, lower case folded by -f. */
static bool is_ignored(const sort_key* key, unsigned char c) {
  if (key->dictionary) return !isalnum(c) && !is_blank((char)c); /* -d wins over -i, blanks stay */
  return key->printable && !isprint(c);
}

static int compare_bytes(kit_line a, kit_line b) {
  size_t len = a.len < b.len ? a.len : b.len;
  int result = memcmp(a.data, b.data, len);
  if (result != 0) return result;
  return a.len < b.len ? -1 : a.len > b.len ? 1 : 0;
}

static int compare_text(const sort_key* key, kit_line a, kit_line b) {
  if (!key->fold && !key->dictionary && !key->printable) return compare_bytes(a, b);
  size_t i = 0, j = 0;
  for (;;) {
    while (i < a.len && is_ignored(key, (unsigned char)a.data[i])) ++i;
    while (j < b.len && is_ignored(key, (unsigned char)b.data[j])) ++j;
    if (i == a.len || j == b.len) return i < a.len ? 1 : j < b.len ? -1 : 0;
    int x = (unsigned char)a.data[i++], y = (unsigned char)b.data[j++];
    if (key->fold) {
      x = toupper(x);
      y = toupper(y);
    }
    if (x != y) return x < y ? -1 : 1;
  }
}

/* -R: SipHash-2-4 of the key, keyed from the random source, so that every
 * run with the same source gives the same order. Equal hashes fall back on
 * the bytes, so different keys never compare equal. */
static uint64_t rotate(uint64_t x, int bits) { return x << bits | x >> (64 - bits); }

static void sip_round(uint64_t v[4]) {
  v[0] += v[1];
  v[1] = rotate(v[1], 13) ^ v[0];
  v[0] = rotate(v[0], 32);
  v[2] += v[3];
  v[3] = rotate(v[3], 16) ^ v[2];
  v[0] += v[3];
  v[3] = rotate(v[3], 21) ^ v[0];
  v[2] += v[1];
  v[1] = rotate(v[1], 17) ^ v[2];
  v[2] = rotate(v[2], 32);
}

static uint64_t little_endian(const unsigned char* bytes, size_t count) {
  uint64_t word = 0;
  for (size_t i = count; i > 0; --i) word = word << 8 | bytes[i - 1];
  return word;
}

static void sip_absorb(uint64_t v[4], uint64_t word) {
  v[3] ^= word;
  sip_round(v);
  sip_round(v);
  v[0] ^= word;
}

static uint64_t random_hash(const sort_order* order, kit_line text) {
  const uint64_t k0 = order->random_key[0], k1 = order->random_key[1];
  uint64_t v[4] = {k0 ^ 0x736f6d6570736575u, k1 ^ 0x646f72616e646f6du, k0 ^ 0x6c7967656e657261u,
                   k1 ^ 0x7465646279746573u};
  const unsigned char* bytes = (const unsigned char*)text.data;
  size_t whole = text.len - text.len % 8;
  for (size_t i = 0; i < whole; i += 8) sip_absorb(v, little_endian(bytes + i, 8));
  sip_absorb(v, (uint64_t)text.len << 56 | little_endian(bytes + whole, text.len % 8));
  v[2] ^= 0xff;
  for (int i = 0; i < 4; ++i) sip_round(v);
  return v[0] ^ v[1] ^ v[2] ^ v[3];
}

void sort_set_random_key(sort_order* order, const unsigned char* bytes) {
  order->random_key[0] = little_endian(bytes, 8);
  order->random_key[1] = little_endian(bytes + 8, 8);
}

static int compare_random(const sort_order* order, kit_line a, kit_line b) {
  uint64_t x = random_hash(order, a), y = random_hash(order, b);
  if (x != y) return x < y ? -1 : 1;
  return compare_bytes(a, b);
}

static int compare_by_type(const sort_order* order, const sort_key* key, kit_line a, kit_line b) {
  switch (key->type) {
    case SORT_RANDOM:
      return compare_random(order, a, b);
    case SORT_NUMERIC:
      return compare_numbers(a, b);
    case SORT_GENERAL:
      return compare_general(a, b);
    case SORT_HUMAN:
      return compare_human(a, b);
    case SORT_MONTH:
      return compare_months(a, b);
    case SORT_VERSION:
      return compare_versions(a, b);
    default:
      return compare_text(key, a, b);
  }
}

/* The key's text as -f, -d and -i make it, for the orderings that do not
 * read it byte by byte themselves: folded, "1e2" is 1E2 to -h. */
static kit_line filtered_copy(const sort_key* key, kit_line text) {
  char* copy = kit_alloc(text.len + 1);
  size_t len = 0;
  for (size_t i = 0; i < text.len; ++i) {
    unsigned char c = (unsigned char)text.data[i];
    if (is_ignored(key, c)) continue;
    copy[len++] = (char)(key->fold ? toupper(c) : c);
  }
  kit_line result = {copy, len};
  return result;
}

static int compare_key(const sort_order* order, const sort_key* key, kit_line a, kit_line b) {
  if (key->type == SORT_TEXT || (!key->fold && !key->dictionary && !key->printable)) {
    return compare_by_type(order, key, a, b);
  }
  kit_line x = filtered_copy(key, a), y = filtered_copy(key, b);
  int result = compare_by_type(order, key, x, y);
  free(x.data);
  free(y.data);
  return result;
}

int sort_compare_keys(const sort_order* order, const kit_line* a, const kit_line* b) {
  for (size_t i = 0; i < order->key_count; ++i) {
    const sort_key* key = &order->keys[i];
    int result = compare_key(order, key, key_text(order, key, a), key_text(order, key, b));
    if (result != 0) return key->reverse ? -result : result;
  }
  return 0;
}

int sort_compare(const sort_order* order, const kit_line* a, const kit_line* b) {
  int result = sort_compare_keys(order, a, b);
  if (result != 0 || !order->last_resort) return result;
  result = compare_bytes(*a, *b);
  return order->reverse ? -result : result;
}

int sort_prefix_direction(const sort_order* order) {
  const sort_key* key = &order->keys[0];
  if (key->type != SORT_TEXT || key->dictionary || key->printable) return 0;
  return key->reverse ? -1 : 1;
}

uint64_t sort_key_prefix(const sort_order* order, const kit_line* line) {
  const sort_key* key = &order->keys[0];
  kit_line text = key_text(order, key, line);
  uint64_t prefix = 0;
  for (size_t i = 0; i < 8; ++i) {
    unsigned c = i < text.len ? (unsigned char)text.data[i] : 0u;
    prefix = prefix << 8 | (unsigned)(key->fold ? toupper((int)c) : (int)c);
  }
  return prefix;
}
