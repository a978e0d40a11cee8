#include "render/PowerOfTwo.h"

#include <algorithm>

int NearestPowerOfTwo(int n)
{
    int p = 1;
    // Stops before p overflows: a side beyond 2^30 is no texture anyway.
    while (p + p / 2 < n && p < (1 << 30))
        p *= 2;
    return p;
}

int PowerOfTwoAtLeast(int n, int cap)
{
    const int limit = std::min(n, cap);
    int p = 1;
    while (p < limit && p < (1 << 30))
        p *= 2;
    return p;
}
