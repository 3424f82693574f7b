/* Base64 in both directions, a chunk at a time: the characters or bytes of
 * a whole chunk are made in a buffer and written at once. */
#include "codec.h"

#include <stdlib.h>
#include <string.h>

static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

static void reserve(char** buffer, size_t* cap, size_t size) {
  if (*cap >= size) return;
  free(*buffer);
  *buffer = kit_alloc(size);
  *cap = size;
}

/* Characters go out in lines of `wrap` columns; a newline is written only
 * when more characters follow, and the last one by b64_encode_finish. */
static void put_wrapped(b64_encoder* encoder, const char* text, size_t len) {
  if (len > 0) encoder->any = true;
  if (encoder->wrap == 0) {
    kit_write(text, len);
    return;
  }
  while (len > 0) {
    if (encoder->column == encoder->wrap) {
      kit_write_byte('\n');
      encoder->column = 0;
    }
    size_t room = encoder->wrap - encoder->column;
    size_t count = len < room ? len : room;
    kit_write(text, count);
    text += count;
    len -= count;
    encoder->column += count;
  }
}

static char* encode_triple(char* out, const unsigned char* p) {
  unsigned value = (unsigned)p[0] << 16 | (unsigned)p[1] << 8 | p[2];
  out[0] = alphabet[value >> 18 & 63];
  out[1] = alphabet[value >> 12 & 63];
  out[2] = alphabet[value >> 6 & 63];
  out[3] = alphabet[value & 63];
  return out + 4;
}

void b64_encode_start(b64_encoder* encoder, size_t wrap) { *encoder = (b64_encoder){.wrap = wrap}; }

void b64_encode(b64_encoder* encoder, const unsigned char* data, size_t len) {
  char group[4];
  while (encoder->count > 0 && encoder->count < 3 && len > 0) {
    encoder->pending[encoder->count++] = *data++;
    --len;
  }
  if (encoder->count == 3) {
    put_wrapped(encoder, group, (size_t)(encode_triple(group, encoder->pending) - group));
    encoder->count = 0;
  }
  size_t triples = len / 3;
  reserve(&encoder->text, &encoder->text_cap, triples * 4);
  char* out = encoder->text;
  for (size_t i = 0; i < triples; ++i) out = encode_triple(out, data + 3 * i);
  put_wrapped(encoder, encoder->text, (size_t)(out - encoder->text));
  for (size_t i = triples * 3; i < len; ++i) encoder->pending[encoder->count++] = data[i];
}

void b64_encode_finish(b64_encoder* encoder) {
  if (encoder->count > 0) {
    unsigned char* p = encoder->pending;
    int n = encoder->count;
    unsigned value = (unsigned)p[0] << 16 | (n > 1 ? (unsigned)p[1] << 8 : 0);
    char group[4] = {alphabet[value >> 18 & 63], alphabet[value >> 12 & 63], n > 1 ? alphabet[value >> 6 & 63] : '=',
                     '='};
    put_wrapped(encoder, group, sizeof group);
  }
  if (encoder->any && encoder->wrap > 0) kit_write_byte('\n');
  free(encoder->text);
  encoder->text = NULL;
  encoder->text_cap = 0;
}

void b64_decode_start(b64_decoder* decoder, bool ignore_garbage) {
  *decoder = (b64_decoder){.ignore_garbage = ignore_garbage};
}

enum { SKIPPED = 64, PADDING, OUTSIDE };

/* The value of each byte: 0-63 for the alphabet, or what else it is. */
static unsigned char values[256];

static void make_values(void) {
  memset(values, OUTSIDE, sizeof values);
  for (int i = 0; i < 64; ++i) values[(unsigned char)alphabet[i]] = (unsigned char)i;
  values['\n'] = SKIPPED;
  values['='] = PADDING;
}

/* The bytes that the group's characters (not its padding) give. */
static unsigned char* group_bytes(b64_decoder* decoder, unsigned char* out) {
  int chars = decoder->count - decoder->padding;
  const unsigned char* v = decoder->values;
  if (chars >= 2) *out++ = (unsigned char)(v[0] << 2 | v[1] >> 4);
  if (chars >= 3) *out++ = (unsigned char)(v[1] << 4 | v[2] >> 2);
  if (chars >= 4) *out++ = (unsigned char)(v[2] << 6 | v[3]);
  decoder->count = 0;
  decoder->padding = 0;
  return out;
}

/* One byte that is not plainly part of a group; false when it is invalid. */
static bool decode_special(b64_decoder* decoder, unsigned char value) {
  if (value == PADDING) {
    /* Padding fills the last one or two places of a group; a character
     * after it in the same group is invalid. */
    if (decoder->count < 2) return false;
    decoder->values[decoder->count++] = 0;
    decoder->padding++;
    return true;
  }
  return value == SKIPPED || decoder->ignore_garbage;
}

bool b64_decode(b64_decoder* decoder, const unsigned char* data, size_t len) {
  if (values[0] == 0) make_values();
  reserve((char**)&decoder->bytes, &decoder->bytes_cap, len / 4 * 3 + 3);
  unsigned char* out = decoder->bytes;
  bool valid = true;
  for (size_t i = 0; i < len; ++i) {
    unsigned char value = values[data[i]];
    if (value < 64 && decoder->padding == 0) {
      decoder->values[decoder->count++] = value;
    } else if (value < 64 || !decode_special(decoder, value)) {
      valid = false;
      break;
    }
    if (decoder->count == 4) out = group_bytes(decoder, out);
  }
  if (!valid) out = group_bytes(decoder, out);
  kit_write(decoder->bytes, (size_t)(out - decoder->bytes));
  return valid;
}

bool b64_decode_finish(b64_decoder* decoder) {
  bool complete = decoder->count == 0;
  unsigned char bytes[3];
  kit_write(bytes, (size_t)(group_bytes(decoder, bytes) - bytes));
  free(decoder->bytes);
  decoder->bytes = NULL;
  decoder->bytes_cap = 0;
  return complete;
}
