/* Factorisation for factor. */
#include "primes.h"

#ifdef __SIZEOF_INT128__
__extension__ typedef unsigned __int128 wide;
static uint64_t mul_mod(uint64_t a, uint64_t b, uint64_t m) { return (uint64_t)((wide)a * b % m); }
#else
/* Without a 128-bit type: double and add, which never overflows. */
static uint64_t add_mod(uint64_t a, uint64_t b, uint64_t m) { return a >= m - b ? a - (m - b) : a + b; }
static uint64_t mul_mod(uint64_t a, uint64_t b, uint64_t m) {
  uint64_t result = 0;
  a %= m;
  for (; b > 0; b >>= 1) {
    if (b & 1) result = add_mod(result, a, m);
    a = add_mod(a, a, m);
  }
  return result;
}
#endif

static uint64_t pow_mod(uint64_t base, uint64_t exponent, uint64_t m) {
  uint64_t result = 1 % m;
  base %= m;
  for (; exponent > 0; exponent >>= 1) {
    if (exponent & 1) result = mul_mod(result, base, m);
    base = mul_mod(base, base, m);
  }
  return result;
}

/* Miller-Rabin with the first twelve primes as bases: exact below 2^64. */
static bool is_prime(uint64_t n) {
  static const uint64_t bases[] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37};
  if (n < 2) return false;
  for (size_t i = 0; i < sizeof bases / sizeof bases[0]; ++i) {
    if (n % bases[i] == 0) return n == bases[i];
  }
  uint64_t d = n - 1;
  int shifts = 0;
  for (; (d & 1) == 0; d >>= 1) ++shifts;
  for (size_t i = 0; i < sizeof bases / sizeof bases[0]; ++i) {
    uint64_t x = pow_mod(bases[i], d, n);
    if (x == 1 || x == n - 1) continue;
    bool composite = true;
    for (int r = 1; r < shifts && composite; ++r) {
      x = mul_mod(x, x, n);
      if (x == n - 1) composite = false;
    }
    if (composite) return false;
  }
  return true;
}

static uint64_t gcd(uint64_t a, uint64_t b) {
  while (b != 0) {
    uint64_t t = a % b;
    a = b;
    b = t;
  }
  return a;
}

/* A non-trivial factor of the odd composite n (Brent's variant of rho). */
static uint64_t find_factor(uint64_t n) {
  for (uint64_t c = 1;; ++c) {
    uint64_t y = 2, x = 2, q = 1, g = 1, ys = 2;
    const uint64_t block = 128;
    for (uint64_t r = 1; g == 1; r <<= 1) {
      x = y;
      for (uint64_t i = 0; i < r; ++i) y = (mul_mod(y, y, n) + c) % n;
      for (uint64_t k = 0; k < r && g == 1; k += block) {
        ys = y;
        for (uint64_t i = 0; i < block && i < r - k; ++i) {
          y = (mul_mod(y, y, n) + c) % n;
          q = mul_mod(q, x > y ? x - y : y - x, n);
        }
        g = gcd(q, n);
      }
    }
    if (g == n) {
      /* The block overshot: step again one at a time. */
      do {
        ys = (mul_mod(ys, ys, n) + c) % n;
        g = gcd(x > ys ? x - ys : ys - x, n);
      } while (g == 1);
    }
    if (g != n) return g;
  }
}

static void split(uint64_t n, uint64_t* factors, size_t* count) {
  if (n == 1) return;
  if (is_prime(n)) {
    factors[(*count)++] = n;
    return;
  }
  uint64_t d = find_factor(n);
  split(d, factors, count);
  split(n / d, factors, count);
}

size_t primes_factor(uint64_t n, uint64_t factors[PRIMES_MAX_FACTORS]) {
  size_t count = 0;
  if (n < 2) return 0;
  for (uint64_t p = 2; p < 1000 && p * p <= n; p += p == 2 ? 1 : 2) {
    while (n % p == 0) {
      factors[count++] = p;
      n /= p;
    }
  }
  if (n > 1) split(n, factors, &count);
  /* Rho finds factors in no particular order. */
  for (size_t i = 1; i < count; ++i) {
    uint64_t value = factors[i];
    size_t j = i;
    for (; j > 0 && factors[j - 1] > value; --j) factors[j] = factors[j - 1];
    factors[j] = value;
  }
  return count;
}
