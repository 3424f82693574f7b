/* Factorisation for factor. Numbers that fit in 64 bits are done on 64-bit
 * words, larger ones on 128-bit words: the same steps, since a 128-bit
 * product costs four of the 64-bit ones. Montgomery multiplication keeps
 * every step free of division. */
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

/* Miller-Rabin bases: the first 13 primes make the test exact below
 * 3317044064679887385961981 (about 2^81), the first 12 below 2^64. Above
 * 2^81 the first 25 primes are used; no composite is known to pass them. */
static const uint8_t witnesses[] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41,
                                    43, 47, 53, 59, 61, 67, 71, 73, 79, 83, 89, 97};
enum { WITNESSES_BELOW_2_64 = 12, WITNESSES_BELOW_2_81 = 13, WITNESS_COUNT = sizeof witnesses };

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

/* Arithmetic modulo an odd n in Montgomery form (x stands for x * 2^64). */
typedef struct {
  uint64_t n;
  uint64_t inverse; /* n * inverse = 1 modulo 2^64 */
  uint64_t one;     /* 2^64 mod n, the form of 1 */
  uint64_t square;  /* 2^128 mod n, for converting into the form */
} modulus_64;

static uint64_t add_64(const modulus_64* m, uint64_t a, uint64_t b) { return a >= m->n - b ? a - (m->n - b) : a + b; }

/* a * b / 2^64 mod n: the low word of a * b - q * n is 0 by the choice of
 * q, so only the high words remain, and their difference is within n. */
static uint64_t mul_64(const modulus_64* m, uint64_t a, uint64_t b) {
  uint64_t high, q_high;
  uint64_t low = multiply_64(a, b, &high);
  multiply_64(low * m->inverse, m->n, &q_high);
  return high >= q_high ? high - q_high : high - q_high + m->n;
}

static modulus_64 modulus_of_64(uint64_t n) {
  modulus_64 m = {.n = n, .inverse = n};
  for (int i = 0; i < 5; ++i) m.inverse *= 2 - n * m.inverse; /* each step doubles the correct bits */
  m.one = (0 - n) % n;
  m.square = m.one;
  for (int i = 0; i < 64; ++i) m.square = add_64(&m, m.square, m.square);
  return m;
}

static uint64_t form_64(const modulus_64* m, uint64_t x) { return mul_64(m, x % m->n, m->square); }

static uint64_t power_64(const modulus_64* m, uint64_t base, uint64_t exponent) {
  uint64_t result = m->one;
  for (; exponent > 0; exponent >>= 1) {
    if (exponent & 1) result = mul_64(m, result, base);
    base = mul_64(m, base, base);
  }
  return result;
}

/* n odd, above every small prime. */
static bool is_prime_64(uint64_t n) {
  modulus_64 m = modulus_of_64(n);
  uint64_t minus_one = n - m.one, d = n - 1;
  int shifts = 0;
  for (; (d & 1) == 0; d >>= 1) ++shifts;
  for (size_t i = 0; i < WITNESSES_BELOW_2_64; ++i) {
    uint64_t x = power_64(&m, form_64(&m, witnesses[i]), d);
    if (x == m.one || x == minus_one) continue;
    int r = 1;
    for (; r < shifts && x != minus_one; ++r) x = mul_64(&m, x, x);
    if (x != minus_one) return false;
  }
  return true;
}

static uint64_t gcd_64(uint64_t a, uint64_t b) {
  while (b != 0) {
    uint64_t t = a % b;
    a = b;
    b = t;
  }
  return a;
}

/* A factor of the odd composite n, maybe n itself when the walk of
 * Brent's rho with this `c` closes on itself. */
static uint64_t rho_64(const modulus_64* m, uint64_t c) {
  enum { BLOCK = 128 }; /* differences multiplied together per gcd */
  uint64_t n = m->n, y = m->one, x = y, saved = y, product = m->one, g = 1;
  for (uint64_t length = 1; g == 1; length <<= 1) {
    x = y;
    for (uint64_t i = 0; i < length; ++i) y = add_64(m, mul_64(m, y, y), c);
    for (uint64_t done = 0; done < length && g == 1; done += BLOCK) {
      saved = y;
      for (uint64_t i = 0; i < BLOCK && done + i < length; ++i) {
        y = add_64(m, mul_64(m, y, y), c);
        product = mul_64(m, product, x > y ? x - y : y - x);
      }
      g = gcd_64(product, n);
    }
  }
  if (g == n) { /* the block went past the factor: walk it again one step at a time */
    do {
      saved = add_64(m, mul_64(m, saved, saved), c);
      g = gcd_64(x > saved ? x - saved : saved - x, n);
    } while (g == 1);
  }
  return g;
}

static void split_64(uint64_t n, factor_list* list) {
  if (n == 1) return;
  if (is_prime_64(n)) {
    add_factor(list, n);
    return;
  }
  modulus_64 m = modulus_of_64(n);
  uint64_t d = n;
  for (uint64_t c = 1; d == n; ++c) d = rho_64(&m, c);
  split_64(d, list);
  split_64(n / d, list);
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

/* The same Montgomery arithmetic as on 64-bit words, x standing for
 * x * 2^128. */
typedef struct {
  wide n, inverse, one, square;
} modulus_128;

static wide add_128(const modulus_128* m, wide a, wide b) { return a >= m->n - b ? a - (m->n - b) : a + b; }

static wide mul_128(const modulus_128* m, wide a, wide b) {
  wide high, q_high;
  wide low = multiply_128(a, b, &high);
  multiply_128(low * m->inverse, m->n, &q_high);
  return high >= q_high ? high - q_high : high - q_high + m->n;
}

static modulus_128 modulus_of_128(wide n) {
  modulus_128 m = {.n = n, .inverse = n};
  for (int i = 0; i < 6; ++i) m.inverse *= 2 - n * m.inverse;
  m.one = (0 - n) % n;
  m.square = m.one;
  for (int i = 0; i < 128; ++i) m.square = add_128(&m, m.square, m.square);
  return m;
}

static wide power_128(const modulus_128* m, wide base, wide exponent) {
  wide result = m->one;
  for (; exponent > 0; exponent >>= 1) {
    if (exponent & 1) result = mul_128(m, result, base);
    base = mul_128(m, base, base);
  }
  return result;
}

static bool is_prime_128(wide n) {
  static const wide exact_below = (wide)179817u << 64 | 5885577656943027709u; /* 3317044064679887385961981 */
  modulus_128 m = modulus_of_128(n);
  wide minus_one = n - m.one, d = n - 1;
  int shifts = 0;
  for (; (d & 1) == 0; d >>= 1) ++shifts;
  size_t count = n < exact_below ? WITNESSES_BELOW_2_81 : WITNESS_COUNT;
  for (size_t i = 0; i < count; ++i) {
    wide x = power_128(&m, mul_128(&m, witnesses[i], m.square), d);
    if (x == m.one || x == minus_one) continue;
    int r = 1;
    for (; r < shifts && x != minus_one; ++r) x = mul_128(&m, x, x);
    if (x != minus_one) return false;
  }
  return true;
}

static wide gcd_128(wide a, wide b) {
  while (b != 0) {
    wide t = a % b;
    a = b;
    b = t;
  }
  return a;
}

static wide rho_128(const modulus_128* m, wide c) {
  enum { BLOCK = 128 };
  wide n = m->n, y = m->one, x = y, saved = y, product = m->one, g = 1;
  for (uint64_t length = 1; g == 1; length <<= 1) {
    x = y;
    for (uint64_t i = 0; i < length; ++i) y = add_128(m, mul_128(m, y, y), c);
    for (uint64_t done = 0; done < length && g == 1; done += BLOCK) {
      saved = y;
      for (uint64_t i = 0; i < BLOCK && done + i < length; ++i) {
        y = add_128(m, mul_128(m, y, y), c);
        product = mul_128(m, product, x > y ? x - y : y - x);
      }
      g = gcd_128(product, n);
    }
  }
  if (g == n) {
    do {
      saved = add_128(m, mul_128(m, saved, saved), c);
      g = gcd_128(x > saved ? x - saved : saved - x, n);
    } while (g == 1);
  }
  return g;
}

static void split(wide n, factor_list* list) {
  if (n <= UINT64_MAX) {
    split_64((uint64_t)n, list);
    return;
  }
  if (is_prime_128(n)) {
    add_factor(list, n);
    return;
  }
  modulus_128 m = modulus_of_128(n);
  wide d = n;
  for (wide c = 1; d == n; ++c) d = rho_128(&m, c);
  split(d, list);
  split(n / d, list);
}

#else

static void split(uint64_t n, factor_list* list) { split_64(n, list); }

#endif

/* Takes the primes below SMALL_PRIME_LIMIT out of n. */
static primes_number divide_small(primes_number n, factor_list* list) {
  for (; (n & 1) == 0; n >>= 1) add_factor(list, 2);
  for (size_t i = 0; i < SMALL_PRIME_COUNT && (primes_number)small_primes[i] * small_primes[i] <= n; ++i) {
    while (n % small_primes[i] == 0) {
      add_factor(list, small_primes[i]);
      n /= small_primes[i];
    }
  }
  return n;
}

size_t primes_factor(primes_number n, primes_number factors[PRIMES_MAX_FACTORS]) {
  factor_list list = {factors, 0};
  if (n < 2) return 0;
  n = divide_small(n, &list);
  if (n < (primes_number)SMALL_PRIME_LIMIT * SMALL_PRIME_LIMIT) {
    if (n > 1) add_factor(&list, n); /* no factor below its square root is left */
  } else {
    split(n, &list);
  }
  /* Rho finds factors in no particular order. */
  for (size_t i = 1; i < list.count; ++i) {
    primes_number value = factors[i];
    size_t j = i;
    for (; j > 0 && factors[j - 1] > value; --j) factors[j] = factors[j - 1];
    factors[j] = value;
  }
  return list.count;
}
