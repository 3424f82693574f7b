/* The factoring steps on one size of word, for primes.c only, which
 * includes this file once per size. Before each inclusion it defines
 * WORD (the unsigned type), WORD_NAME(x) (x with the size appended) and
 * the functions WORD_NAME(multiply), the double-width product, and
 * WORD_NAME(witness_count), how many Miller-Rabin bases decide for n.
 * Numbers are odd and above every small prime. */

/* Arithmetic modulo an odd n in Montgomery form: x stands for x * 2^B,
 * B being the bits of a word. */
typedef struct {
  WORD n;
  WORD inverse; /* n * inverse = 1 modulo 2^B */
  WORD one;     /* 2^B mod n, the form of 1 */
  WORD square;  /* 2^2B mod n, for converting into the form */
} WORD_NAME(modulus);

static WORD WORD_NAME(add)(const WORD_NAME(modulus) * m, WORD a, WORD b) {
  return a >= m->n - b ? a - (m->n - b) : a + b;
}

/* a * b / 2^B mod n: the low word of a * b - q * n is 0 by the choice of
 * q, so only the high words remain, and their difference is within n. */
static WORD WORD_NAME(mul)(const WORD_NAME(modulus) * m, WORD a, WORD b) {
  WORD high, q_high;
  WORD low = WORD_NAME(multiply)(a, b, &high);
  WORD_NAME(multiply)(low * m->inverse, m->n, &q_high);
  return high >= q_high ? high - q_high : high - q_high + m->n;
}

static WORD_NAME(modulus) WORD_NAME(modulus_of)(WORD n) {
  WORD_NAME(modulus)
  m = {.n = n, .inverse = n}; /* right in the lowest 3 bits */
  for (size_t bits = 3; bits < 8 * sizeof(WORD); bits *= 2) m.inverse *= 2 - n * m.inverse;
  m.one = (0 - n) % n;
  m.square = m.one;
  for (size_t i = 0; i < 8 * sizeof(WORD); ++i) m.square = WORD_NAME(add)(&m, m.square, m.square);
  return m;
}

static WORD WORD_NAME(power)(const WORD_NAME(modulus) * m, WORD base, WORD exponent) {
  WORD result = m->one;
  for (; exponent > 0; exponent >>= 1) {
    if (exponent & 1) result = WORD_NAME(mul)(m, result, base);
    base = WORD_NAME(mul)(m, base, base);
  }
  return result;
}

static bool WORD_NAME(is_prime)(WORD n) {
  WORD_NAME(modulus) m = WORD_NAME(modulus_of)(n);
  WORD minus_one = n - m.one, d = n - 1;
  int shifts = 0;
  for (; (d & 1) == 0; d >>= 1) ++shifts;
  size_t count = WORD_NAME(witness_count)(n);
  for (size_t i = 0; i < count; ++i) {
    WORD x = WORD_NAME(power)(&m, WORD_NAME(mul)(&m, witnesses[i], m.square), d);
    if (x == m.one || x == minus_one) continue;
    for (int r = 1; r < shifts && x != minus_one; ++r) x = WORD_NAME(mul)(&m, x, x);
    if (x != minus_one) return false;
  }
  return true;
}

static WORD WORD_NAME(gcd)(WORD a, WORD b) {
  while (b != 0) {
    WORD t = a % b;
    a = b;
    b = t;
  }
  return a;
}

/* A factor of the composite n, maybe n itself when the walk of Brent's
 * rho with this `c` closes on itself. */
static WORD WORD_NAME(rho)(const WORD_NAME(modulus) * m, WORD c) {
  enum { BLOCK = 128 }; /* differences multiplied together per gcd */
  WORD n = m->n, y = m->one, x = y, saved = y, product = m->one, g = 1;
  for (uint64_t length = 1; g == 1; length <<= 1) {
    x = y;
    for (uint64_t i = 0; i < length; ++i) y = WORD_NAME(add)(m, WORD_NAME(mul)(m, y, y), c);
    for (uint64_t done = 0; done < length && g == 1; done += BLOCK) {
      saved = y;
      for (uint64_t i = 0; i < BLOCK && done + i < length; ++i) {
        y = WORD_NAME(add)(m, WORD_NAME(mul)(m, y, y), c);
        product = WORD_NAME(mul)(m, product, x > y ? x - y : y - x);
      }
      g = WORD_NAME(gcd)(product, n);
    }
  }
  if (g == n) { /* the block went past the factor: walk it again one step at a
                   time */
    do {
      saved = WORD_NAME(add)(m, WORD_NAME(mul)(m, saved, saved), c);
      g = WORD_NAME(gcd)(x > saved ? x - saved : saved - x, n);
    } while (g == 1);
  }
  return g;
}

/* A factor of the composite n other than 1 and n. */
static WORD WORD_NAME(find_factor)(WORD n) {
  WORD_NAME(modulus) m = WORD_NAME(modulus_of)(n);
  WORD d = n;
  for (WORD c = 1; d == n; ++c) d = WORD_NAME(rho)(&m, c);
  return d;
}
