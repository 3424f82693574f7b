/* Growable buffers and line reading: lines may be of any length and hold
 * any byte, NUL included. */
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>

#include "kit.h"

/* Passing NULL makes realloc act as malloc, so zero sizes and exhausted memory are handled in
   kit_realloc alone. */
void* kit_alloc(size_t size) { return kit_realloc(NULL, size); }

void* kit_realloc(void* block, size_t size) {
  /* A zero size becomes one byte because realloc may return NULL for zero, which would look like
     exhausted memory here. */
  void* grown = realloc(block, size == 0 ? 1 : size);
  if (grown == NULL) kit_die(EXIT_FAILURE, "memory exhausted");
  return grown;
}

/* Doubles the capacity until extra more bytes fit: with cap 256, len 250 and extra 300 it passes
   512, which leaves only 262 free, and stops at 1024. */
static void kit_buf_reserve(kit_buf* buf, size_t extra) {
  /* Subtracting cannot wrap while len stays at or below cap, whereas len + extra could overflow. */
  if (buf->cap - buf->len >= extra) return;
  size_t cap = buf->cap == 0 ? 256 : buf->cap;
  while (cap - buf->len < extra) {
    if (cap > SIZE_MAX / 2) kit_die(EXIT_FAILURE, "memory exhausted");
    cap *= 2;
  }
  buf->data = kit_realloc(buf->data, cap);
  buf->cap = cap;
}

/* The bytes must not lie inside buf itself, since growing may move the block before they are
   copied. */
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
  /* getdelim returns -1 both at end of input and on failure, so errno must start at zero to tell
     exhausted memory apart. */
  errno = 0;
  ssize_t got = getdelim(&line->data, &line->cap, delimiter, file);
  if (got < 0) {
    if (errno == ENOMEM || errno == EOVERFLOW) kit_die(EXIT_FAILURE, "memory exhausted");
    line->len = 0;
    return false;
  }
  /* The length counts the delimiter when one was read; a last line may end without it. */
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
  /* Each entry owns its copy, even an empty one, and kit_lines_free releases them one by one. */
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
