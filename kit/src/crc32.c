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
  uint32_t b = big_endian_32(p + 4), c = big_endian_32(p + 8), d = big_endian_32(p + 12);
  return table[15][a >> 24] ^ table[14][a >> 16 & 0xFF] ^ table[13][a >> 8 & 0xFF] ^ table[12][a & 0xFF] ^
         table[11][b >> 24] ^ table[10][b >> 16 & 0xFF] ^ table[9][b >> 8 & 0xFF] ^ table[8][b & 0xFF] ^
         table[7][c >> 24] ^ table[6][c >> 16 & 0xFF] ^ table[5][c >> 8 & 0xFF] ^ table[4][c & 0xFF] ^
         table[3][d >> 24] ^ table[2][d >> 16 & 0xFF] ^ table[1][d >> 8 & 0xFF] ^ table[0][d & 0xFF];
}

void crc32_add(crc32_state* state, const unsigned char* data, size_t len) {
  uint32_t crc = state->crc;
  size_t i = 0;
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
