/*
 * Finds modular inverses through the recursive Euclidean algorithm, whose coefficients satisfy a *
 * x + b * y = gcd(a, b).
 */
#include "geometry/ModularArithmetic.h"

#include <QtGlobal>

void ExtendedGcd(uint64_t a, uint64_t b, int64_t* x, int64_t* y)
{
    Q_ASSERT(x && y);
    if (b == 0) {
        *x = 1;
        *y = 0;
        return;
    }
    int64_t nextX = 0;
    int64_t nextY = 0;
    ExtendedGcd(b, a % b, &nextX, &nextY);
    *x = nextY;
    *y = nextX - int64_t(a / b) * nextY;
}

int64_t PositiveModulo(int64_t a, int64_t b)
{
    Q_ASSERT(b > 0);
    const int64_t remainder = a % b;
    return remainder < 0 ? remainder + b : remainder;
}

int64_t MultiplicativeInverse(int64_t a, int64_t n)
{
    Q_ASSERT(n > 0 && a >= 0);
    int64_t x = 0;
    int64_t y = 0;
    ExtendedGcd(uint64_t(a), uint64_t(n), &x, &y);
    // An inverse only when a and n are coprime. For 2 modulo 3, x is -1 and becomes 2.
    return PositiveModulo(x, n);
}
