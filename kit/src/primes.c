/* Factorisation for factor. Numbers that fit in 64 bits are done on 64-bit
 * words, larger ones on 128-bit words: the same steps (primes_steps.h,
 * included once for each), since a 128-bit product costs four of the
 * 64-bit ones. Montgomery multiplication keeps the steps free of division. */
#include "primes.h"

/* The odd primes below 1000; trial division takes them out first, so that
 * the tests and rho below see no small factor. */
static const uint16_t small_primes[] = {
    3,   5,   7,   11,  13,  17,  19,  23,  29,  31,  37,  41,  43,  47,  53,  59,  61,  67,  71,  73,  79,
    83,  89,  97,  101, 103, 107, 109, 113, 127, 131, 137, 139, 149, 151, 157, 163, 167, 173, 179, 181, 191,
    193, 197, 199, 211, 223, 227, 229, 233, 239, 241, 251, 257, 263, 269, 271, 277, 281, 283, 293, 307, 311,
    313, 317, 331, 337, 347, 349, 353, 359, 367, 373, 379, 383, 389, 397, 401, 409, 419, 421, 431, 433, 439,
    443, 449, 457, 461, 463, 467, 479, 487, 491, 499, 503, 509, 521, 523, 541, 547, 557, 563, 569, 571, 577,
    587, 593, 599, 601, 607, 613, 617, 619, 631, 641, 643, 647, 653, 659, 661, 673, 677, 683, 691, 701, 709,
    719, 727, 733, 739, 743, 751, 757, 761, 769, 773, 787, 797, 809, 811, 821, 823, 827, 829, 839, 853, 857,
    859, 863, 877, 881, 883, 887, 907, 911, 919, 929, 937, 941, 947, 953, 967, 971, 977, 983, 991, 997};
enum { SMALL_PRIME_COUNT = sizeof small_primes / sizeof small_primes[0], SMALL_PRIME_LIMIT = 1000 };

/* Miller-Rabin bases: the first k primes make the test exact below the
 * known bounds, the first 12 below 2^64 and the first 13 below
 * 3317044064679887385961981 (about 2^81). Above that the first 25 primes
 * are used; no composite is known to pass them. */
static const uint8_t witnesses[] = {2,  3,  5,  7,  11, 13, 17, 19, 23, 29, 31, 37, 41,
                                    43, 47, 53, 59, 61, 67, 71, 73, 79, 83, 89, 97};
enum { WITNESSES_BELOW_2_81 = 13, WITNESS_COUNT = sizeof witnesses };

typedef struct {
  primes_number* factors;
  size_t count;
} factor_list;

static void add_factor(factor_list* list, primes_number p) { list->factors[list->count++] = p; }

/* --- 64-bit words ----------------------------------------------------- */

/* The low word of a * b, with the high word in *high. */
static uint64_t multiply_64(uint64_t a, uint64_t b, uint64_t* high) {
#ifdef __SIZEOF_INT128__
  primes_number product = (primes_number)a * b;
  *high = (uint64_t)(product >> 64);
  return (uint64_t)product;
#else
  const uint64_t half = 0xffffffffu;
  uint64_t low_low = (a & half) * (b & half), low_high = (a & half) * (b >> 32);
  uint64_t high_low = (a >> 32) * (b & half), high_high = (a >> 32) * (b >> 32);
  uint64_t middle = (low_low >> 32) + (low_high & half) + (high_low & half);
  *high = high_high + (low_high >> 32) + (high_low >> 32) + (middle >> 32);
  return middle << 32 | (low_low & half);
#endif
}

/* How many of the witnesses decide for a 64-bit n. */
static size_t witness_count_64(uint64_t n) {
  static const struct {
    uint64_t below;
    size_t count;
  } bounds[] = {{2047u, 1},          {1373653u, 2},       {25326001u, 3},        {3215031751u, 4},
                {2152302898747u, 5}, {3474749660383u, 6}, {341550071728321u, 7}, {3825123056546413051u, 9}};
  for (size_t i = 0; i < sizeof bounds / sizeof bounds[0]; ++i) {
    if (n < bounds[i].below) return bounds[i].count;
  }
  return 12;
}

#define WORD uint64_t
#define WORD_NAME(name) name##_64
#include "primes_steps.h"
#undef WORD
#undef WORD_NAME

static void split_64(uint64_t n, factor_list* list) {
  if (n == 1) return;
  if (is_prime_64(n)) {
    add_factor(list, n);
    return;
  }
  uint64_t d = find_factor_64(n);
  split_64(d, list);
  split_64(n / d, list);
}

/* Trial division without division: n * inverse (mod 2^64) is n / p when
 * p divides n, and more than UINT64_MAX / p when it does not. */
typedef struct {
  uint64_t inverse, limit;
} divisor_64;

static const divisor_64* small_divisors(void) {
  static divisor_64 divisors[SMALL_PRIME_COUNT];
  static bool ready = false;
  if (!ready) {
    for (size_t i = 0; i < SMALL_PRIME_COUNT; ++i) {
      uint64_t p = small_primes[i], inverse = p;
      for (int step = 0; step < 5; ++step) inverse *= 2 - p * inverse;
      divisors[i] = (divisor_64){inverse, UINT64_MAX / p};
    }
    ready = true;
  }
  return divisors;
}

/* The factors of the odd n whose primes below small_primes[next] are
 * already out. */
static void factor_64(uint64_t n, size_t next, factor_list* list) {
  const divisor_64* divisors = small_divisors();
  for (size_t i = next; i < SMALL_PRIME_COUNT && (uint64_t)small_primes[i] * small_primes[i] <= n; ++i) {
    for (uint64_t quotient; (quotient = n * divisors[i].inverse) <= divisors[i].limit; n = quotient) {
      add_factor(list, small_primes[i]);
    }
  }
  if (n < (uint64_t)SMALL_PRIME_LIMIT * SMALL_PRIME_LIMIT) {
    if (n > 1) add_factor(list, n); /* no factor below its square root is left */
  } else {
    split_64(n, list);
  }
}

#ifdef __SIZEOF_INT128__

/* --- 128-bit words ---------------------------------------------------- */

typedef primes_number wide;

static const wide low_half = (wide)UINT64_MAX;

/* The low word of a * b, with the high word in *high. */
static wide multiply_128(wide a, wide b, wide* high) {
  wide low_low = (a & low_half) * (b & low_half), low_high = (a & low_half) * (b >> 64);
  wide high_low = (a >> 64) * (b & low_half), high_high = (a >> 64) * (b >> 64);
  wide middle = (low_low >> 64) + (low_high & low_half) + (high_low & low_half);
  *high = high_high + (low_high >> 64) + (high_low >> 64) + (middle >> 64);
  return middle << 64 | (low_low & low_half);
}

static size_t witness_count_128(wide n) {
  static const wide exact_below = (wide)179817u << 64 | 5885577656943027709u; /* 3317044064679887385961981 */
  return n < exact_below ? WITNESSES_BELOW_2_81 : WITNESS_COUNT;
}

#define WORD wide
#define WORD_NAME(name) name##_128
#include "primes_steps.h"
#undef WORD
#undef WORD_NAME

static void split(wide n, factor_list* list) {
  if (n <= UINT64_MAX) {
    split_64((uint64_t)n, list);
    return;
  }
  if (is_prime_128(n)) {
    add_factor(list, n);
    return;
  }
  wide d = find_factor_128(n);
  split(d, list);
  split(n / d, list);
}

/* The factors of the odd n: trial division on 128-bit words only while n
 * needs them. */
static void factor_odd(wide n, factor_list* list) {
  size_t i = 0;
  for (; n > UINT64_MAX && i < SMALL_PRIME_COUNT; ++i) {
    for (; n % small_primes[i] == 0; n /= small_primes[i]) add_factor(list, small_primes[i]);
  }
  if (n <= UINT64_MAX) {
    factor_64((uint64_t)n, i, list);
  } else {
    split(n, list);
  }
}

#else

static void factor_odd(uint64_t n, factor_list* list) { factor_64(n, 0, list); }

#endif

size_t primes_factor(primes_number n, primes_number factors[PRIMES_MAX_FACTORS]) {
  factor_list list = {factors, 0};
  if (n < 2) return 0;
  for (; (n & 1) == 0; n >>= 1) add_factor(&list, 2);
  factor_odd(n, &list);
  /* Rho finds factors in no particular order. */
  for (size_t i = 1; i < list.count; ++i) {
    primes_number value = factors[i];
    size_t j = i;
    for (; j > 0 && factors[j - 1] > value; --j) factors[j] = factors[j - 1];
    factors[j] = value;
  }
  return list.count;
}
