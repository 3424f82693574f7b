/* The checksum of cksum: a CRC with the polynomial 0x04C11DB7, most
 * significant bit first, over the data and then the data's length. */
#ifndef CRC32_H
#define CRC32_H

#include "kit.h"

typedef struct {
  uint32_t crc;
  uintmax_t length;
} crc32_state;

void crc32_start(crc32_state* state);
void crc32_add(crc32_state* state, const unsigned char* data, size_t len);
/* The final checksum; the state is used up. */
uint32_t crc32_finish(crc32_state* state);

#endif
