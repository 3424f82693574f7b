/* Base64 encoding and decoding (the standard alphabet with '=' padding),
 * both fed in chunks of any size and written through kit_write. */
#ifndef CODEC_H
#define CODEC_H

#include "kit.h"

typedef struct {
  unsigned char pending[3];
  int count;
  size_t wrap; /* columns per line, 0 for one unbroken line */
  size_t column;
  bool any;
  char* text; /* room for the characters of one chunk */
  size_t text_cap;
} b64_encoder;

void b64_encode_start(b64_encoder* encoder, size_t wrap);
void b64_encode(b64_encoder* encoder, const unsigned char* data, size_t len);
/* Writes the last group and, when lines are wrapped, the last newline. */
void b64_encode_finish(b64_encoder* encoder);

typedef struct {
  unsigned char values[4];
  int count;   /* characters of the current group */
  int padding; /* '=' seen in the current group */
  bool ignore_garbage;
  unsigned char* bytes; /* room for the bytes of one chunk */
  size_t bytes_cap;
} b64_decoder;

void b64_decode_start(b64_decoder* decoder, bool ignore_garbage);
/* Decodes a chunk; newlines are skipped, and with ignore_garbage every
 * byte outside the alphabet. At the first invalid byte it writes what the
 * group so far holds and returns false. */
bool b64_decode(b64_decoder* decoder, const unsigned char* data, size_t len);
/* Returns false, after writing what it holds, when a group is incomplete. */
bool b64_decode_finish(b64_decoder* decoder);

#endif
