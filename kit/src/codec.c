/* Base64 in both directions. */
#include "codec.h"

static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

static void put_wrapped(b64_encoder* encoder, char c, FILE* out) {
  if (encoder->wrap > 0 && encoder->column == encoder->wrap) {
    putc('\n', out);
    encoder->column = 0;
  }
  putc(c, out);
  encoder->column++;
  encoder->any = true;
}

static void encode_group(b64_encoder* encoder, FILE* out) {
  const unsigned char* p = encoder->pending;
  int n = encoder->count;
  unsigned value = (unsigned)p[0] << 16 | (n > 1 ? (unsigned)p[1] << 8 : 0) | (n > 2 ? p[2] : 0);
  put_wrapped(encoder, alphabet[value >> 18 & 63], out);
  put_wrapped(encoder, alphabet[value >> 12 & 63], out);
  put_wrapped(encoder, n > 1 ? alphabet[value >> 6 & 63] : '=', out);
  put_wrapped(encoder, n > 2 ? alphabet[value & 63] : '=', out);
  encoder->count = 0;
}

void b64_encode_start(b64_encoder* encoder, size_t wrap) {
  encoder->count = 0;
  encoder->wrap = wrap;
  encoder->column = 0;
  encoder->any = false;
}

void b64_encode(b64_encoder* encoder, const unsigned char* data, size_t len, FILE* out) {
  for (size_t i = 0; i < len; ++i) {
    encoder->pending[encoder->count++] = data[i];
    if (encoder->count == 3) encode_group(encoder, out);
  }
}

void b64_encode_finish(b64_encoder* encoder, FILE* out) {
  if (encoder->count > 0) encode_group(encoder, out);
  if (encoder->any && encoder->wrap > 0) putc('\n', out);
}

void b64_decode_start(b64_decoder* decoder, bool ignore_garbage) {
  decoder->count = 0;
  decoder->padding = 0;
  decoder->ignore_garbage = ignore_garbage;
}

static int value_of(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

/* Writes the bytes that the group's characters (not its padding) give. */
static void flush_group(b64_decoder* decoder, FILE* out) {
  int chars = decoder->count - decoder->padding;
  const unsigned char* v = decoder->values;
  if (chars >= 2) putc((v[0] << 2 | v[1] >> 4) & 0xFF, out);
  if (chars >= 3) putc((v[1] << 4 | v[2] >> 2) & 0xFF, out);
  if (chars >= 4) putc((v[2] << 6 | v[3]) & 0xFF, out);
  decoder->count = 0;
  decoder->padding = 0;
}

bool b64_decode(b64_decoder* decoder, const unsigned char* data, size_t len, FILE* out) {
  for (size_t i = 0; i < len; ++i) {
    unsigned char c = data[i];
    if (c == '\n') continue;
    int value = value_of(c);
    if (c == '=') {
      /* Padding fills the last one or two places of a group; a character
       * after it in the same group is invalid (see below). */
      if (decoder->count < 2) {
        flush_group(decoder, out);
        return false;
      }
      decoder->values[decoder->count++] = 0;
      decoder->padding++;
    } else if (value < 0) {
      if (decoder->ignore_garbage) continue;
      flush_group(decoder, out);
      return false;
    } else {
      if (decoder->padding > 0) {
        flush_group(decoder, out);
        return false;
      }
      decoder->values[decoder->count++] = (unsigned char)value;
    }
    if (decoder->count == 4) flush_group(decoder, out);
  }
  return true;
}

bool b64_decode_finish(b64_decoder* decoder, FILE* out) {
  bool complete = decoder->count == 0;
  flush_group(decoder, out);
  return complete;
}
