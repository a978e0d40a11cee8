#pragma once

// The smallest power of two p with p + p / 2 >= n (integer division): the size a texture side of n texels is
// uploaded at, so 700 gives 512 and 7 gives 8. 1 for n <= 1.
int NearestPowerOfTwo(int n);
