/* Prime factorisation for factor: trial division by small primes, then a
 * Miller-Rabin test and Pollard's rho for what is left, in Montgomery
 * arithmetic. Numbers go up to 2^128 - 1 where the compiler has a 128-bit
 * integer type (gcc and clang do), up to 2^64 - 1 otherwise. */
#ifndef PRIMES_H
#define PRIMES_H

#include "kit.h"

#ifdef __SIZEOF_INT128__
__extension__ typedef unsigned __int128 primes_number;
#else
typedef uint64_t primes_number;
#endif

/* The largest number primes_factor takes. */
#define PRIMES_NUMBER_MAX ((primes_number)-1)

/* At most one factor per bit of the number. */
enum { PRIMES_MAX_FACTORS = 8 * sizeof(primes_number) };

/* Stores the prime factors of n in ascending order, with repeats, and
 * returns their count (0 for n < 2). */
size_t primes_factor(primes_number n, primes_number factors[PRIMES_MAX_FACTORS]);

#endif
