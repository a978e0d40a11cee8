#pragma once

#include <cstdint>

// Integer helpers behind the Halton sampler's Chinese remainder step.

// Writes x and y with a * x + b * y = gcd(a, b), by Euclid's algorithm; gcd(a, 0) gives x = 1, y = 0.
// Requires x and y to be non-null; a and b below 2^63, so the quotients fit the signed coefficients.
void ExtendedGcd(uint64_t a, uint64_t b, int64_t* x, int64_t* y);

// a mod b in [0, b), also for negative a. Requires b > 0.
int64_t PositiveModulo(int64_t a, int64_t b);

// The inverse of a modulo n, in [0, n). Requires n > 0 and a >= 0 coprime to n; otherwise the result is
// the Bezout coefficient of a reduced modulo n, which is no inverse.
int64_t MultiplicativeInverse(int64_t a, int64_t n);
