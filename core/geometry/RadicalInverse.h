#pragma once

#include <cstdint>

// The radical inverse and its relatives, on which the Halton sequence rests. Results are floats in [0, 1),
// clamped to OneMinusEpsilon (Sampler.h), unless said otherwise. None keeps state between calls.

// The radical inverse of index in base Primes[dimension]: its base-b digits mirrored about the radix point.
// The low 16 bits of dimension are read as unsigned; dimensions from 1024 up give 0. Index 0 gives 0.
// Digits are reversed into a 64-bit integer, which wraps once the index has more base-b digits than fit.
float RadicalInverse(int dimension, uint64_t index);

// RadicalInverse with every digit d of the index replaced by permutation[d]; digits beyond the index's
// highest one stay 0, so index 0 gives 0. Requires permutation to hold Primes[dimension] entries when the
// dimension is in range.
float ScrambledRadicalInverse(int dimension, uint64_t index, const uint16_t* permutation);

// The radical inverse in any base, summed digit by digit in float. Requires base >= 2.
float RadicalInverseBase(int base, uint64_t index);

// RadicalInverseBase with every digit d replaced by permutation[d]. Requires base >= 2 and base entries.
float ScrambledRadicalInverseBase(int base, uint64_t index, const uint16_t* permutation);

// The value that follows x in the one-dimensional Halton sequence of the base, so that starting at 0 and
// stepping gives RadicalInverseBase(base, 1), (base, 2), ... Not clamped. Requires base >= 2, 0 <= x < 1.
// Exact in base 2. In other bases x is a rounded float, and where it lies below the sequence's value by more
// than the 1e-10 margin, a step that should carry into a new digit does not: from float(26/27) in base 3
// the result is 1/9 instead of 1/81. Long runs in such bases belong to RadicalInverse.
float NextHalton(int base, float x);

// The integer whose base-b digits are the lowest digitCount digits of value in reverse order; 0 when
// digitCount is 0. Requires base >= 2.
uint64_t InverseRadicalInverse(int base, uint64_t value, uint64_t digitCount);
