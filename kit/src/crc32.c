/* The CRC of cksum. The register is a polynomial over GF(2), bit 31 the
 * coefficient of x^31: after data D (of n bytes, read as a polynomial with
 * its first bit highest) from register R it holds
 *   (R * x^(8n) + D * x^32) mod P,   P = x^32 + 0x04C11DB7.
 * Short data goes through tables sixteen bytes per step; long data is first
 * folded, with plain XORs of sixteen bytes at a time, into a short residue
 * that has the same CRC, which then goes through the tables. */
#include "crc32.h"

#include <string.h>

/* --- tables --------------------------------------------------------------- */

enum { SLICES = 16 };

/* table[k][b]: what byte b contributes to the register when k more bytes
 * follow it in the same step. */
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

/* The four bytes of `word`, when `follow` more bytes follow its last. Taking
 * the bytes out of a loaded word with shifts leaves the load ports to the
 * table lookups, which are what limits a step. */
static uint32_t look_up_word(uint32_t word, int follow) {
  return table[follow + 3][word >> 24] ^ table[follow + 2][word >> 16 & 0xFF] ^ table[follow + 1][word >> 8 & 0xFF] ^
         table[follow][word & 0xFF];
}

/* Sixteen bytes: the first four meet the register, the other twelve only
 * need lookups of their own, which run side by side. */
static uint32_t add_slice(uint32_t crc, const unsigned char* p) {
  return look_up_word(crc ^ big_endian_32(p), 12) ^ look_up_word(big_endian_32(p + 4), 8) ^
         look_up_word(big_endian_32(p + 8), 4) ^ look_up_word(big_endian_32(p + 12), 0);
}

static uint32_t add_bytes(uint32_t crc, const unsigned char* data, size_t len) {
  size_t i = 0;
  for (; i + SLICES <= len; i += SLICES) crc = add_slice(crc, data + i);
  for (; i < len; ++i) crc = add_byte(crc, data[i]);
  return crc;
}

/* --- folding -------------------------------------------------------------- */

/* Adding a multiple of P to the data leaves the CRC as it is, and
 *   x^300 + x^155 + x^117 + x^89 + 1
 * is one (found by a search among sparse polynomials). Over GF(2) squaring
 * a polynomial in x gives the same polynomial in x^2, so with y = x^128,
 * the bits of a unit of 16 bytes, y^300 + y^155 + y^117 + y^89 + 1 is one
 * too. Added at the right place it clears the first unit of the data and
 * adds that unit to the ones 145, 183, 211 and 300 units later. Done unit
 * by unit from the front, everything but the last 300 units and the odd
 * bytes after them becomes zero, and leading zero bytes add nothing to a
 * zero register. So unit p, with what earlier units left in it, is
 *   v[p] = data[p] ^ v[p - 145] ^ v[p - 183] ^ v[p - 211] ^ v[p - 300]
 * and the residue takes the same sums from the units that were cleared.
 * A unit costs four XORs of 16 bytes, which the compiler does with vector
 * instructions of its own accord: about three times faster than the tables. */
/* RING, the units of v kept, is a power of two above SPAN. */
enum { UNIT = 16, SPAN = 300, RING = 512 };
static const size_t pulls[] = {SPAN - 155, SPAN - 117, SPAN - 89, SPAN};
enum { PULLS = sizeof pulls / sizeof pulls[0] };

typedef struct {
  unsigned char bytes[UNIT];
} unit;

/* `count` units of v; no unit written is one that a, b, c or d read, so
 * the compiler may load and store them in any order. */
static void fold_units(unit* restrict out, const unsigned char* restrict in, const unit* restrict a,
                       const unit* restrict b, const unit* restrict c, const unit* restrict d, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    for (int k = 0; k < UNIT; ++k) {
      out[i].bytes[k] = in[i * UNIT + k] ^ a[i].bytes[k] ^ b[i].bytes[k] ^ c[i].bytes[k] ^ d[i].bytes[k];
    }
  }
}

static void add_unit(unit* restrict out, const unit* restrict in) {
  for (int k = 0; k < UNIT; ++k) out->bytes[k] ^= in->bytes[k];
}

/* How many units from `at` on can be folded as one run: none of them, nor
 * of the ones they take, may wrap around the ring, and none may be taken by
 * another unit of the run. */
static size_t run_length(size_t at, size_t end) {
  size_t count = end - at < pulls[0] ? end - at : pulls[0];
  for (int j = 0; j < PULLS; ++j) {
    size_t room = RING - (at + RING - pulls[j]) % RING;
    if (room < count) count = room;
  }
  size_t room = RING - at % RING;
  return room < count ? room : count;
}

/* The register after `len` bytes from `crc`; `len` is at least 2 * SPAN
 * units, so that the units folded reach back past the start of the data
 * only where the ring still holds zeros. */
static uint32_t fold(uint32_t crc, const unsigned char* data, size_t len) {
  /* v of the last RING units: v[p] is ring[p % RING]. Before the data
   * everything is zero. */
  unit ring[RING];
  memset(ring, 0, sizeof ring);
  size_t folded = len / UNIT - SPAN;
  /* The register enters as the first four bytes of the data. */
  unit first;
  memcpy(first.bytes, data, UNIT);
  for (int k = 0; k < 4; ++k) first.bytes[k] ^= (unsigned char)(crc >> (24 - 8 * k));
  const unsigned char* in = first.bytes;
  for (size_t at = 0; at < folded;) {
    size_t count = at == 0 ? 1 : run_length(at, folded);
    fold_units(ring + at % RING, in, ring + (at + RING - pulls[0]) % RING, ring + (at + RING - pulls[1]) % RING,
               ring + (at + RING - pulls[2]) % RING, ring + (at + RING - pulls[3]) % RING, count);
    at += count;
    in = data + at * UNIT;
  }
  /* The residue: SPAN units and the odd bytes after them, with what the
   * cleared units left in them. */
  size_t rest = len - folded * UNIT;
  unit residue[SPAN + 1];
  memset(&residue[SPAN], 0, UNIT);
  memcpy(residue, data + folded * UNIT, rest);
  for (size_t t = 0; t * UNIT < rest; ++t) {
    for (int j = 0; j < PULLS; ++j) {
      if (t < pulls[j]) add_unit(residue + t, ring + (folded + t - pulls[j]) % RING);
    }
  }
  return add_bytes(0, residue[0].bytes, rest);
}

/* --- the checksum --------------------------------------------------------- */

void crc32_add(crc32_state* state, const unsigned char* data, size_t len) {
  state->crc = len >= 2 * SPAN * UNIT ? fold(state->crc, data, len) : add_bytes(state->crc, data, len);
  state->length += len;
}

uint32_t crc32_finish(crc32_state* state) {
  /* The length goes in least significant byte first, with no zero bytes
   * beyond its highest non-zero one. */
  for (uintmax_t n = state->length; n != 0; n >>= 8) state->crc = add_byte(state->crc, (unsigned char)(n & 0xFF));
  return ~state->crc;
}
