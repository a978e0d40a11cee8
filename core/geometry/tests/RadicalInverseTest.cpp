/*
 * Checks functions that mirror an index's digits about the radix point: with a prime base picked
 * by dimension, with a base given outright, with digits permuted first, by stepping from one point
 * to the next, and as an integer reversal that undoes the mirroring. Worked cases sit in tables
 * whose row names go to SCOPED_TRACE, so a failure tells which case broke. Wider sweeps need an
 * independent reference, which comes from PlainRadicalInverse, from trial division for the prime
 * table, or from comparing two of the functions with each other.
 */
#include "geometry/RadicalInverse.h"

#include "geometry/Primes.h"
#include "geometry/Sampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr uint64_t AllBits = std::numeric_limits<uint64_t>::max();

struct RadicalInverseRow
{
    const char* name;
    int dimension;
    uint64_t index;
    float expected;
};

struct InverseRow
{
    const char* name;
    int base;
    uint64_t value;
    uint64_t digitCount;
    uint64_t expected;
};

// The contract in plain arithmetic: the index's digits reversed into a 64-bit integer, which wraps, over the
// base to the number of digits.
double PlainRadicalInverse(uint64_t base, uint64_t index)
{
    // Digits leave the index lowest first and enter here highest first. For index 5 in base 3 the
    // digits are 2 then 1, so this goes 0, 2, 7 while scale goes 1, 1/3, 1/9, giving 7/9.
    uint64_t reversed = 0;
    double scale = 1.0;
    while (index != 0) {
        reversed = reversed * base + index % base;
        scale /= double(base);
        index /= base;
    }
    // With all 64 bits set in base 2, reversed converts to 2^64 as a double and the product is
    // exactly 1, so the clamp is what keeps the result below 1.
    return std::min(double(reversed) * scale, double(OneMinusEpsilon));
}

} // namespace

TEST(RadicalInverse, MirrorsTheDigitsOfTheIndex)
{
    // Base 5 writes 7 as 12, which mirrors to 0.21, or 11/25. Dimension 65537 has 1 in its low 16
    // bits and so gives the base 3 result, while the low 16 bits of -1 are 65535, far past the
    // last prime.
    const RadicalInverseRow rows[] = {
        {"base2One", 0, 1, 0.5f},
        {"base2Six", 0, 6, 0.375f},
        {"base3One", 1, 1, 1.0f / 3.0f},
        {"base3Five", 1, 5, 7.0f / 9.0f},
        {"base5Seven", 2, 7, 11.0f / 25.0f},
        {"indexZero", 9, 0, 0.0f},
        {"dimensionBeyondThePrimes", 1024, 5, 0.0f},
        {"negativeDimension", -1, 5, 0.0f},
        {"dimensionReadThroughItsLow16Bits", 65536 + 1, 5, 7.0f / 9.0f},
        {"allBitsRoundUpAndAreClamped", 0, AllBits, OneMinusEpsilon},
    };
    for (const RadicalInverseRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FLOAT_EQ(RadicalInverse(row.dimension, row.index), row.expected);
        // EXPECT_FLOAT_EQ tolerates 4 units in the last place, so it could accept 1.0 for a value
        // just under it. The strict bound has to be checked separately.
        EXPECT_LT(RadicalInverse(row.dimension, row.index), 1.0f);
    }
}

TEST(RadicalInverse, EveryDimensionUsesItsOwnPrime)
{
    for (int dimension = 0; dimension < PrimeCount; ++dimension) {
        SCOPED_TRACE(dimension);
        const int base = Primes[dimension];
        EXPECT_EQ(RadicalInverse(dimension, 1), 1.0f / float(base));
        // These are a single digit of the largest size, a three-digit index, and one with many
        // digits in the small bases.
        for (const uint64_t index : {uint64_t(base - 1), uint64_t(base) * uint64_t(base) + 2, uint64_t(123456789)})
            EXPECT_NEAR(RadicalInverse(dimension, index), RadicalInverseBase(base, index), 1e-6f) << index;
    }
}

TEST(RadicalInverse, FullWidthIndicesFollowThePlainDigitWalk)
{
    // A division that is slightly off errs only on indices near 2^64 with a large lowest digit, so these are
    // the top indices, the largest ones with lowest digit 0 and base - 1, and random full-width ones.
    std::mt19937_64 random(7);
    for (int dimension = 0; dimension < PrimeCount; ++dimension) {
        SCOPED_TRACE(dimension);
        const uint64_t base = uint64_t(Primes[dimension]);
        // The largest multiple of the base that fits in 64 bits, so its lowest digit is 0; one
        // less has lowest digit base - 1. In base 2 it is 2^64 - 2.
        const uint64_t topMultiple = AllBits - AllBits % base;
        std::vector<uint64_t> indices = {AllBits, AllBits - 1, topMultiple, topMultiple - 1, topMultiple - base};
        // Setting the top bit keeps each draw at 2^63 or above, so it is full width whatever the
        // engine returns.
        for (int draw = 0; draw < 8; ++draw)
            indices.push_back(random() | (uint64_t(1) << 63));
        for (const uint64_t index : indices)
            EXPECT_NEAR(RadicalInverse(dimension, index), PlainRadicalInverse(base, index), 4e-6) << index;
    }
}

TEST(RadicalInverse, PrimeTableHoldsEveryPrimeUpTo8161InOrder)
{
    int next = 0;
    for (int32_t number = 2; number <= 8161; ++number) {
        bool prime = true;
        // A composite number has a divisor no larger than its square root, so the walk can stop
        // there. For 2 and 3 the body never runs and they stay prime.
        for (int32_t divisor = 2; divisor * divisor <= number && prime; ++divisor)
            prime = number % divisor != 0;
        if (prime) {
            // This must abort rather than carry on, because the next line would read past the end
            // of the table.
            ASSERT_LT(next, PrimeCount);
            EXPECT_EQ(Primes[next++], number);
        }
    }
    // Catches a table with entries left over after the last prime in the range.
    EXPECT_EQ(next, PrimeCount);
}

TEST(RadicalInverse, ScrambledVersionsPermuteEveryDigitOfTheIndex)
{
    // In base 3, 5 is 12 and 3 is 10; the permutation maps 0 -> 2, 1 -> 0, 2 -> 1.
    const uint16_t permutation[] = {2, 0, 1};
    // The digits are permuted first and mirrored afterwards: 12 becomes 01, which mirrors to 0.10
    // in base 3, or 1/3. Index 0 gives 0 although the permutation sends 0 to 2, because it has no
    // digits to look up.
    const RadicalInverseRow rows[] = {
        {"fiveBecomes01", 1, 5, 1.0f / 3.0f},
        {"threeBecomes02", 1, 3, 2.0f / 3.0f},
        {"oneBecomes0", 1, 1, 0.0f},
        {"zeroHasNoDigitsToPermute", 1, 0, 0.0f},
    };
    for (const RadicalInverseRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FLOAT_EQ(ScrambledRadicalInverse(row.dimension, row.index, permutation), row.expected);
        EXPECT_FLOAT_EQ(ScrambledRadicalInverseBase(3, row.index, permutation), row.expected);
    }
    EXPECT_EQ(ScrambledRadicalInverse(1024, 5, permutation), 0.0f);
}

TEST(RadicalInverse, IdentityPermutationChangesNothing)
{
    // One entry for each digit of base 8161, the upper limit of the prime table test, so the
    // digits 0 to 8160 of the last dimension stay within the array.
    uint16_t identity[8161];
    for (int digit = 0; digit < 8161; ++digit)
        identity[digit] = uint16_t(digit);
    for (int dimension : {0, 1, 7, 500, 1023}) {
        SCOPED_TRACE(dimension);
        for (const uint64_t index : {uint64_t(1), uint64_t(98765), AllBits}) {
            EXPECT_EQ(ScrambledRadicalInverse(dimension, index, identity), RadicalInverse(dimension, index));
            EXPECT_EQ(ScrambledRadicalInverseBase(Primes[dimension], index, identity),
                      RadicalInverseBase(Primes[dimension], index));
        }
    }
}

TEST(RadicalInverse, BaseVersionWorksInAnyBase)
{
    // Here the base is given directly and need not be prime: 9 in base 4 is 21, which mirrors to
    // 0.12, or 6/16.
    struct Row
    {
        const char* name;
        int base;
        uint64_t index;
        float expected;
    };
    // clang-format off
    const Row rows[] = {
        {"base2Six", 2, 6, 0.375f},
        {"base3Five", 3, 5, 7.0f / 9.0f},
        {"base10", 10, 1234, 0.4321f},
        {"base4NotPrime", 4, 9, 6.0f / 16.0f},
        {"indexZero", 7, 0, 0.0f},
        {"allBitsRoundUpAndAreClamped", 2, AllBits, OneMinusEpsilon},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FLOAT_EQ(RadicalInverseBase(row.base, row.index), row.expected);
    }
}

TEST(RadicalInverse, NextHaltonStepsThroughTheSequence)
{
    struct Row
    {
        const char* name;
        int base;
        float x;
        float expected;
    };
    // Each x is a point of the sequence and the expected value is the point of the next index. In
    // base 2, 0.75 is 0.11, index 3; index 4 is 100, which mirrors to 0.001, or 0.125.
    const Row rows[] = {
        {"base2Carry", 2, 0.5f, 0.25f},
        {"base2NoCarry", 2, 0.25f, 0.75f},
        {"base2TwoCarries", 2, 0.75f, 0.125f},
        {"base3FromZero", 3, 0.0f, 1.0f / 3.0f},
        {"base3Carry", 3, 2.0f / 3.0f, 1.0f / 9.0f},
        {"base5NoCarry", 5, 0.2f, 0.4f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FLOAT_EQ(NextHalton(row.base, row.x), row.expected);
    }

    // Base 2 is exact in float, so the steps follow the sequence as far as one cares to go.
    float value = 0.0f;
    // Indices up to 100000 need at most 17 bits, which fit in a float's 24-bit significand. Each
    // value feeds the next step, so the assertion stops at the first wrong one.
    for (uint64_t index = 1; index <= 100000; ++index) {
        value = NextHalton(2, value);
        ASSERT_EQ(value, RadicalInverse(0, index)) << index;
    }
}

TEST(RadicalInverse, InverseRadicalInverseReversesTheLowestDigits)
{
    // The digit count is fixed by the caller: a smaller count drops the high digits, and a larger
    // one reads zeros above the value, so 001234 turns into 432100.
    const InverseRow rows[] = {
        {"base3TwoDigits", 3, 5, 2, 7},
        {"base2ThreeDigits", 2, 6, 3, 3},
        {"base10AllDigits", 10, 1234, 4, 4321},
        {"base10LowestTwo", 10, 1234, 2, 43},
        {"base10PaddedWithZeros", 10, 1234, 6, 432100},
        {"noDigits", 7, 100, 0, 0},
    };
    for (const InverseRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(InverseRadicalInverse(row.base, row.value, row.digitCount), row.expected);
    }
}

TEST(RadicalInverse, InverseRadicalInverseUndoesTheRadicalInverse)
{
    // Reversing n digits of v gives the index whose radical inverse is v / b^n: how the Halton sampler
    // finds the indices of a pixel.
    for (int base : {2, 3, 5}) {
        SCOPED_TRACE(base);
        const int digitCount = base == 2 ? 7 : 4;
        const uint64_t valueCount = uint64_t(std::pow(base, digitCount));
        for (uint64_t value = 0; value < valueCount; ++value) {
            const uint64_t index = InverseRadicalInverse(base, value, digitCount);
            ASSERT_LT(index, valueCount);
            // Reversing twice restores the value only because both calls use the same digit count,
            // which keeps leading zeros. In base 3 with four digits, 1 is 0001 and becomes 1000,
            // or 27, and then goes back to 1.
            ASSERT_EQ(InverseRadicalInverse(base, index, digitCount), value);
            ASSERT_NEAR(RadicalInverseBase(base, index) * float(valueCount), float(value), 1e-3f) << value;
        }
    }
}
