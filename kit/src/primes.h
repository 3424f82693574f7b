/* Prime factorisation of 64-bit numbers: trial division by small primes,
 * a deterministic Miller-Rabin test and Pollard's rho for what is left. */
#ifndef PRIMES_H
#define PRIMES_H

#include "kit.h"

enum { PRIMES_MAX_FACTORS = 64 };

/* Stores the prime factors of n in ascending order, with repeats, and
 * returns their count (0 for n < 2). */
size_t primes_factor(uint64_t n, uint64_t factors[PRIMES_MAX_FACTORS]);

#endif
