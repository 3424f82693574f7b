/* The CRC of cksum, sixteen bytes at a time: table k holds what a byte
 * contributes when k more bytes follow it in the same step, so a step is
 * sixteen independent lookups instead of sixteen dependent ones. */
#include "crc32.h"

enum { SLICES = 16 };

static uint32_t table[SLICES][256];
static bool table_ready;

static void make_table(void) {
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t crc = i << 24;
    for (int bit = 0; bit < 8; ++bit) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    table[0][i] = crc;
  }
  for (int k = 1; k < SLICES; ++k) {
    for (int i = 0; i < 256; ++i) table[k][i] = (table[k - 1][i] << 8) ^ table[0][table[k - 1][i] >> 24];
  }
  table_ready = true;
}

void crc32_start(crc32_state* state) {
  if (!table_ready) make_table();
  state->crc = 0;
  state->length = 0;
}

static uint32_t add_byte(uint32_t crc, unsigned char byte) { return (crc << 8) ^ table[0][(crc >> 24) ^ byte]; }

static uint32_t big_endian_32(const unsigned char* p) {
  return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

/* Sixteen bytes: the first four meet the CRC, the other twelve only
 * need lookups of their own, which run side by side. */
static uint32_t add_slice(uint32_t crc, const unsigned char* p) {
  uint32_t a = crc ^ big_endian_32(p);
  return table[15][a >> 24] ^ table[14][a >> 16 & 0xFF] ^ table[13][a >> 8 & 0xFF] ^ table[12][a & 0xFF] ^
         table[11][p[4]] ^ table[10][p[5]] ^ table[9][p[6]] ^ table[8][p[7]] ^ table[7][p[8]] ^ table[6][p[9]] ^
         table[5][p[10]] ^ table[4][p[11]] ^ table[3][p[12]] ^ table[2][p[13]] ^ table[1][p[14]] ^ table[0][p[15]];
}

/* The register is a polynomial over GF(2), bit 31 the coefficient of x^31,
 * and the CRC without its final inversion is linear: the register after
 * data A then B is the register after A times x^(8|B|), plus the register
 * after B alone. So three parts of a chunk can be run side by side, each
 * step of one independent of the others, and joined at the end. */
static uint32_t multiply(uint32_t a, uint32_t b) {
  uint32_t product = 0;
  for (int bit = 31; bit >= 0; --bit) {
    product = product & 0x80000000u ? (product << 1) ^ 0x04C11DB7u : product << 1;
    if (a >> bit & 1) product ^= b;
  }
  return product;
}

/* x^(8 * bytes), for the last two lengths asked (the parts of a chunk). */
static uint32_t byte_shift(size_t bytes) {
  static size_t known_bytes[2];
  static uint32_t known_shift[2];
  for (int i = 0; i < 2; ++i) {
    if (known_bytes[i] == bytes && bytes != 0) return known_shift[i];
  }
  uint32_t result = 1, power = 1u << 8;
  for (size_t e = bytes; e != 0; e >>= 1) {
    if (e & 1) result = multiply(result, power);
    power = multiply(power, power);
  }
  known_bytes[1] = known_bytes[0];
  known_shift[1] = known_shift[0];
  known_bytes[0] = bytes;
  known_shift[0] = result;
  return result;
}

/* Below this a chunk is not worth splitting. */
enum { SPLIT_AT = 3 * 4096 };

void crc32_add(crc32_state* state, const unsigned char* data, size_t len) {
  uint32_t crc = state->crc;
  size_t i = 0;
  if (len >= SPLIT_AT) {
    size_t part = len / 3 / SLICES * SLICES;
    const unsigned char* second = data + part;
    const unsigned char* third = data + 2 * part;
    uint32_t b = 0, c = 0;
    for (; i < part; i += SLICES) {
      crc = add_slice(crc, data + i);
      b = add_slice(b, second + i);
      c = add_slice(c, third + i);
    }
    size_t rest = len - 3 * part;
    for (i = 0; i + SLICES <= rest; i += SLICES) c = add_slice(c, third + part + i);
    for (; i < rest; ++i) c = add_byte(c, third[part + i]);
    crc = multiply(crc, byte_shift(part)) ^ b;
    crc = multiply(crc, byte_shift(part + rest)) ^ c;
    state->crc = crc;
    state->length += len;
    return;
  }
  for (; i + SLICES <= len; i += SLICES) crc = add_slice(crc, data + i);
  for (; i < len; ++i) crc = add_byte(crc, data[i]);
  state->crc = crc;
  state->length += len;
}

uint32_t crc32_finish(crc32_state* state) {
  /* The length goes in least significant byte first, with no zero bytes
   * beyond its highest non-zero one. */
  for (uintmax_t n = state->length; n != 0; n >>= 8) state->crc = add_byte(state->crc, (unsigned char)(n & 0xFF));
  return ~state->crc;
}
