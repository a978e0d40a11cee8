#pragma once

// The smallest power of two p with p + p / 2 >= n (integer division): the size a texture side of n texels is
// uploaded at, so 700 gives 512 and 7 gives 8. 1 for n <= 1.
int NearestPowerOfTwo(int n);

// The smallest power of two, starting from 1, that is at least min(n, cap): 1 for n <= 1, cap for n >= cap when
// cap is a power of two.
int PowerOfTwoAtLeast(int n, int cap);
