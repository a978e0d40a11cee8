/*
 * Checks the integer helpers for extended gcd, non-negative remainder and modular inverse, with
 * tables of hand-computed results. The rows with 128 and 243 are the scales that the Halton
 * sampler works with.
 */
#include "geometry/ModularArithmetic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <numeric>

namespace {

// What expected holds depends on the test: the gcd of a and b, or the remainder or inverse of a
// modulo b.
struct PairRow
{
    const char* name;
    int64_t a;
    int64_t b;
    int64_t expected;
};

} // namespace

TEST(ModularArithmetic, ExtendedGcdGivesBezoutCoefficients)
{
    // clang-format off
    const PairRow rows[] = {
        {"coprime", 3, 8, 1},
        {"commonFactor", 240, 46, 2},
        {"firstZero", 0, 5, 5},
        {"secondZero", 5, 0, 5},
        {"haltonScales", 243, 128, 1},
        {"large", (int64_t(1) << 62) + 1, 1000000007, 1},
    };
    // clang-format on
    for (const PairRow& row : rows) {
        SCOPED_TRACE(row.name);
        int64_t x = 0;
        int64_t y = 0;
        ExtendedGcd(uint64_t(row.a), uint64_t(row.b), &x, &y);
        // Bezout coefficients are not unique, so the test checks the sum they produce rather than
        // their values. The products for the 2^62 row do not fit in 64 bits.
        const __int128 combination = __int128(row.a) * x + __int128(row.b) * y;
        EXPECT_EQ(std::gcd(row.a, row.b), row.expected);
        EXPECT_EQ(int64_t(combination), row.expected);
    }
}

TEST(ModularArithmetic, PositiveModuloStaysInZeroToModulus)
{
    const PairRow rows[] = {
        {"positive", 130, 128, 2},
        {"minusOne", -1, 128, 127},
        {"minusModulus", -128, 128, 0},
        {"belowMinusModulus", -129, 128, 127},
        {"lowest", std::numeric_limits<int64_t>::min(), 128, 0},
        {"modulusOne", -7, 1, 0},
    };
    for (const PairRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The built-in % keeps the sign of the dividend: -129 % 128 is -1, where 127 is wanted.
        EXPECT_EQ(PositiveModulo(row.a, row.b), row.expected);
    }
}

TEST(ModularArithmetic, MultiplicativeInverseUndoesMultiplication)
{
    // clang-format off
    const PairRow rows[] = {
        {"threeModEight", 3, 8, 3},
        {"eightModThree", 8, 3, 2},
        {"haltonWidthScale", 243, 128, 59},
        {"haltonHeightScale", 128, 243, 131},
        {"aboveTheModulus", 10, 7, 5},
        {"modulusOne", 1, 1, 0},
    };
    // clang-format on
    for (const PairRow& row : rows) {
        SCOPED_TRACE(row.name);
        const int64_t inverse = MultiplicativeInverse(row.a, row.b);
        EXPECT_EQ(inverse, row.expected);
        // For example 243 * 59 = 14337 = 112 * 128 + 1. The right side is 1 % b because modulo 1
        // the only remainder is 0.
        EXPECT_EQ(row.a * inverse % row.b, 1 % row.b);
    }
}
