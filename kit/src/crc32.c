/* Table-driven CRC for cksum. */
#include "crc32.h"

static uint32_t table[256];
static bool table_ready;

static void make_table(void) {
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t crc = i << 24;
    for (int bit = 0; bit < 8; ++bit) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    table[i] = crc;
  }
  table_ready = true;
}

void crc32_start(crc32_state* state) {
  if (!table_ready) make_table();
  state->crc = 0;
  state->length = 0;
}

static void add_bytes(crc32_state* state, const unsigned char* data, size_t len) {
  uint32_t crc = state->crc;
  for (size_t i = 0; i < len; ++i) crc = (crc << 8) ^ table[((crc >> 24) ^ data[i]) & 0xFF];
  state->crc = crc;
}

void crc32_add(crc32_state* state, const unsigned char* data, size_t len) {
  add_bytes(state, data, len);
  state->length += len;
}

uint32_t crc32_finish(crc32_state* state) {
  /* The length goes in least significant byte first, with no zero bytes
   * beyond its highest non-zero one. */
  for (uintmax_t n = state->length; n != 0; n >>= 8) {
    unsigned char byte = (unsigned char)(n & 0xFF);
    add_bytes(state, &byte, 1);
  }
  return ~state->crc;
}
