/* Growable buffers and line reading: lines may be of any length and hold
 * any byte, NUL included. */
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>

#include "kit.h"

void* kit_alloc(size_t size) { return kit_realloc(NULL, size); }

void* kit_realloc(void* block, size_t size) {
  void* grown = realloc(block, size == 0 ? 1 : size);
  if (grown == NULL) kit_die(EXIT_FAILURE, "memory exhausted");
  return grown;
}

static void kit_buf_reserve(kit_buf* buf, size_t extra) {
  if (buf->cap - buf->len >= extra) return;
  size_t cap = buf->cap == 0 ? 256 : buf->cap;
  while (cap - buf->len < extra) {
    if (cap > SIZE_MAX / 2) kit_die(EXIT_FAILURE, "memory exhausted");
    cap *= 2;
  }
  buf->data = kit_realloc(buf->data, cap);
  buf->cap = cap;
}

void kit_buf_append(kit_buf* buf, const char* bytes, size_t count) {
  if (count == 0) return;
  kit_buf_reserve(buf, count);
  memcpy(buf->data + buf->len, bytes, count);
  buf->len += count;
}

void kit_buf_push(kit_buf* buf, char byte) { kit_buf_append(buf, &byte, 1); }

void kit_buf_free(kit_buf* buf) {
  free(buf->data);
  buf->data = NULL;
  buf->len = buf->cap = 0;
}

/* getdelim finds the delimiter a buffer at a time instead of a call per
 * byte, and grows the buffer with realloc, as kit_buf does. */
bool kit_read_line(FILE* file, kit_buf* line, int delimiter) {
  errno = 0;
  ssize_t got = getdelim(&line->data, &line->cap, delimiter, file);
  if (got < 0) {
    if (errno == ENOMEM || errno == EOVERFLOW) kit_die(EXIT_FAILURE, "memory exhausted");
    line->len = 0;
    return false;
  }
  line->len = (size_t)got;
  return true;
}

void kit_read_all(FILE* file, kit_buf* buf) {
  char chunk[65536];
  size_t count;
  while ((count = fread(chunk, 1, sizeof chunk, file)) > 0) kit_buf_append(buf, chunk, count);
}

void kit_lines_add(kit_lines* lines, const char* data, size_t len) {
  if (lines->count == lines->cap) {
    lines->cap = lines->cap == 0 ? 64 : lines->cap * 2;
    lines->items = kit_realloc(lines->items, lines->cap * sizeof *lines->items);
  }
  char* copy = kit_alloc(len);
  if (len > 0) memcpy(copy, data, len);
  lines->items[lines->count].data = copy;
  lines->items[lines->count].len = len;
  lines->count++;
}

void kit_lines_free(kit_lines* lines) {
  for (size_t i = 0; i < lines->count; ++i) free(lines->items[i].data);
  free(lines->items);
  lines->items = NULL;
  lines->count = lines->cap = 0;
}

size_t kit_line_content(const kit_buf* line, int delimiter) {
  return line->len > 0 && line->data[line->len - 1] == (char)delimiter ? line->len - 1 : line->len;
}

/* --- the last part of an input ------------------------------------------ */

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

bool kit_window_read(kit_window* window, FILE* file) {
  char chunk[65536];
  size_t count = fread(chunk, 1, sizeof chunk, file);
  if (count == 0) return false;
  uintmax_t offset = window->base + window->text.len;
  kit_buf_append(&window->text, chunk, count);
  if (window->delimiter >= 0) {
    for (const char* p = chunk; (p = memchr(p, window->delimiter, count - (size_t)(p - chunk))) != NULL;) {
      ++p;
      window_add_end(window, offset + (uintmax_t)(p - chunk));
    }
  }
  return true;
}

/* Moves the kept bytes to the front once the dropped ones take at least as
 * much room, so that the buffer never holds more than twice what is kept. */
static void window_compact(kit_window* window) {
  size_t kept = window->text.len - window->start;
  if (window->start < 65536 || window->start < kept) return;
  memmove(window->text.data, window->text.data + window->start, kept);
  window->base += window->start;
  window->text.len = kept;
  window->start = 0;
}

static void window_drop(kit_window* window, size_t count, FILE* out) {
  if (out != NULL) fwrite(window->text.data + window->start, 1, count, out);
  window->start += count;
  window_compact(window);
}

void kit_window_keep_bytes(kit_window* window, uintmax_t keep, FILE* out) {
  size_t kept = window->text.len - window->start;
  if (kept <= keep) return;
  uintmax_t new_start = window->base + window->start + (kept - keep);
  while (window->end_count > 0 && window->ends[window->first_end] <= new_start) {
    window->first_end = (window->first_end + 1) % window->end_cap;
    window->end_count--;
  }
  window_drop(window, kept - (size_t)keep, out);
}

void kit_window_keep_lines(kit_window* window, uintmax_t keep, FILE* out) {
  for (;;) {
    uintmax_t stream_end = window->base + window->text.len;
    uintmax_t last_end = window->end_count > 0
                             ? window->ends[(window->first_end + window->end_count - 1) % window->end_cap]
                             : window->base + window->start;
    uintmax_t lines = window->end_count + (last_end < stream_end ? 1 : 0);
    if (lines <= keep) return;
    if (window->end_count == 0) {
      window_drop(window, window->text.len - window->start, out); /* keep is 0: the unfinished line too */
      return;
    }
    uintmax_t end = window->ends[window->first_end];
    window->first_end = (window->first_end + 1) % window->end_cap;
    window->end_count--;
    window_drop(window, (size_t)(end - window->base) - window->start, out);
  }
}

uintmax_t kit_window_dropped(const kit_window* window) { return window->base + window->start; }

void kit_window_write(const kit_window* window, FILE* out) {
  fwrite(window->text.data + window->start, 1, window->text.len - window->start, out);
}

void kit_window_free(kit_window* window) {
  kit_buf_free(&window->text);
  free(window->ends);
  window->ends = NULL;
  window->start = 0;
  window->base = 0;
  window->first_end = window->end_count = window->end_cap = 0;
}
