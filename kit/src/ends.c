/* The ends of inputs, for head and tail: the counts they take, with the
 * multiplier suffixes of their namesakes, and the window that keeps the
 * last part of an input while the input streams past. */
#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include "kit.h"

/* --- counts --------------------------------------------------------------- */

/* The power of the multiplier a suffix letter stands for: k and K 1024,
 * m and M 1024^2, then G T P E Z Y; 0 for any other byte. */
static int suffix_power(char letter) {
  static const char powers[] = "KMGTPEZY";
  if (letter == 'k' || letter == 'm') letter = (char)toupper((unsigned char)letter);
  const char* found = letter != '\0' ? strchr(powers, letter) : NULL;
  return found != NULL ? (int)(found - powers) + 1 : 0;
}

static bool multiply(uintmax_t* value, uintmax_t factor) {
  if (*value > UINTMAX_MAX / factor) return false;
  *value *= factor;
  return true;
}

/* The multiplier a whole suffix stands for: b 512; a power letter alone
 * or with iB in powers of 1024, with B in powers of 1000; 0 when the
 * suffix is none of these. */
static uintmax_t suffix_multiplier(const char* suffix, bool* too_large) {
  if (suffix[0] == '\0') return 1;
  if (strcmp(suffix, "b") == 0) return 512;
  int power = suffix_power(suffix[0]);
  const char* rest = suffix + 1;
  uintmax_t base = strcmp(rest, "B") == 0 ? 1000 : 1024;
  if (power == 0 || (rest[0] != '\0' && strcmp(rest, "B") != 0 && strcmp(rest, "iB") != 0)) return 0;
  uintmax_t multiplier = 1;
  for (int i = 0; i < power; ++i) {
    if (!multiply(&multiplier, base)) *too_large = true;
  }
  return multiplier;
}

enum kit_number kit_parse_size(const char* text, uintmax_t* value) {
  while (isspace((unsigned char)*text)) ++text;
  if (*text == '+') ++text;
  size_t digits = strspn(text, "0123456789");
  if (digits == 0) return KIT_NUMBER_INVALID;
  bool too_large = false;
  uintmax_t multiplier = suffix_multiplier(text + digits, &too_large);
  if (multiplier == 0) return KIT_NUMBER_INVALID;
  uintmax_t number = 0;
  for (size_t i = 0; i < digits; ++i) {
    if (!multiply(&number, 10) || number > UINTMAX_MAX - (uintmax_t)(text[i] - '0')) too_large = true;
    number += (uintmax_t)(text[i] - '0');
  }
  if (too_large || !multiply(&number, multiplier)) return KIT_NUMBER_TOO_LARGE;
  *value = number;
  return KIT_NUMBER_OK;
}

uintmax_t kit_size_argument(const char* text, const char* unit) {
  uintmax_t value = 0;
  enum kit_number result = kit_parse_size(text, &value);
  if (result != KIT_NUMBER_OK) {
    kit_die(EXIT_FAILURE, "invalid number of %s: '%s'%s", unit, text,
            result == KIT_NUMBER_TOO_LARGE ? ": value too large" : "");
  }
  return value;
}

char* kit_traditional_count(const char* digits, size_t count, char multiplier) {
  char* text = kit_alloc(count + 2);
  memcpy(text, digits, count);
  text[count] = multiplier;
  text[count + 1] = '\0';
  return text;
}

/* --- the first part of an input ------------------------------------------ */

uintmax_t kit_pass_first(kit_input* in, uintmax_t count, int delimiter, enum kit_dropped passed) {
  uintmax_t left = count, total = 0;
  size_t available;
  while (left > 0 && (available = kit_input_fill(in)) > 0) {
    const char* block = in->data + in->start;
    size_t used = available;
    if (delimiter < 0) {
      if (left < used) used = (size_t)left;
      left -= used;
    } else {
      for (const char* p = block; left > 0 && (p = memchr(p, delimiter, available - (size_t)(p - block))) != NULL;) {
        used = (size_t)(++p - block);
        --left;
      }
    }
    if (passed == KIT_WRITE_DROPPED) kit_write(block, used);
    kit_input_take(in, used);
    total += used;
  }
  return total;
}

/* --- the last part of an input --------------------------------------------- */

static void window_add_end(kit_window* window, uintmax_t end) {
  if (window->end_count == window->end_cap) {
    size_t cap = window->end_cap == 0 ? 64 : window->end_cap * 2;
    uintmax_t* ends = kit_alloc(cap * sizeof *ends);
    for (size_t i = 0; i < window->end_count; ++i) {
      ends[i] = window->ends[(window->first_end + i) % window->end_cap];
    }
    free(window->ends);
    window->ends = ends;
    window->end_cap = cap;
    window->first_end = 0;
  }
  window->ends[(window->first_end + window->end_count++) % window->end_cap] = end;
}

void kit_window_add(kit_window* window, const char* bytes, size_t count) {
  uintmax_t offset = window->base + window->text.len;
  kit_buf_append(&window->text, bytes, count);
  if (window->delimiter < 0) return;
  for (const char* p = bytes; (p = memchr(p, window->delimiter, count - (size_t)(p - bytes))) != NULL;) {
    ++p;
    window_add_end(window, offset + (uintmax_t)(p - bytes));
  }
}

/* Moves the kept bytes to the front once the dropped ones take at least as
 * much room, so that the buffer never holds more than twice what is kept. */
static void window_compact(kit_window* window) {
  size_t kept = window->text.len - window->start;
  if (window->start < KIT_BLOCK || window->start < kept) return;
  memmove(window->text.data, window->text.data + window->start, kept);
  window->base += window->start;
  window->text.len = kept;
  window->start = 0;
}

static void window_drop(kit_window* window, size_t count, enum kit_dropped dropped) {
  if (dropped == KIT_WRITE_DROPPED) kit_write(window->text.data + window->start, count);
  window->start += count;
  window_compact(window);
}

void kit_window_keep_bytes(kit_window* window, uintmax_t keep, enum kit_dropped dropped) {
  size_t kept = window->text.len - window->start;
  if (kept <= keep) return;
  uintmax_t new_start = window->base + window->start + (kept - keep);
  while (window->end_count > 0 && window->ends[window->first_end] <= new_start) {
    window->first_end = (window->first_end + 1) % window->end_cap;
    window->end_count--;
  }
  window_drop(window, kept - (size_t)keep, dropped);
}

void kit_window_keep_lines(kit_window* window, uintmax_t keep, enum kit_dropped dropped) {
  for (;;) {
    uintmax_t stream_end = window->base + window->text.len;
    uintmax_t last_end = window->end_count > 0
                             ? window->ends[(window->first_end + window->end_count - 1) % window->end_cap]
                             : window->base + window->start;
    uintmax_t lines = window->end_count + (last_end < stream_end ? 1 : 0);
    if (lines <= keep) return;
    if (window->end_count == 0) {
      window_drop(window, window->text.len - window->start, dropped); /* keep is 0: the unfinished line too */
      return;
    }
    uintmax_t end = window->ends[window->first_end];
    window->first_end = (window->first_end + 1) % window->end_cap;
    window->end_count--;
    window_drop(window, (size_t)(end - window->base) - window->start, dropped);
  }
}

uintmax_t kit_window_dropped(const kit_window* window) { return window->base + window->start; }

void kit_window_write(const kit_window* window) {
  kit_write(window->text.data + window->start, window->text.len - window->start);
}

uintmax_t kit_keep_last(kit_input* in, uintmax_t keep, int delimiter, enum kit_dropped dropped) {
  kit_window window = {.delimiter = delimiter};
  const char* block;
  size_t got;
  while ((got = kit_input_block(in, &block)) > 0) {
    kit_window_add(&window, block, got);
    if (delimiter < 0) {
      kit_window_keep_bytes(&window, keep, dropped);
    } else {
      kit_window_keep_lines(&window, keep, dropped);
    }
  }
  if (dropped == KIT_FORGET_DROPPED) kit_window_write(&window);
  uintmax_t written = kit_window_dropped(&window);
  kit_window_free(&window);
  return written;
}

void kit_window_free(kit_window* window) {
  kit_buf_free(&window->text);
  free(window->ends);
  *window = (kit_window){.delimiter = window->delimiter};
}
