/*
 * Checks the two rounding rules for texture sides and the choice of internal format from plain
 * tables, without a GL context. Each row is one call with its expected result, and a failing row
 * prints its input.
 */
#include "render/PowerOfTwo.h"
#include "render/TextureGl.h"

#include <gtest/gtest.h>

TEST(NearestPowerOfTwo, RoundsToThePowerWhoseSideAndAHalfCoverTheSize)
{
    // clang-format off
    const struct { int n; int expected; } rows[] = {
        {0, 1}, {-5, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 4}, {6, 4}, {7, 8}, {12, 8}, {13, 16}, {700, 512},
        {2048, 2048},
    };
    // clang-format on
    for (const auto& row : rows)
        EXPECT_EQ(NearestPowerOfTwo(row.n), row.expected) << row.n;
}

TEST(PowerOfTwoAtLeast, CoversTheSizeUpToTheCap)
{
    // clang-format off
    const struct { int n; int cap; int expected; } rows[] = {
        {-3, 1024, 1}, {0, 1024, 1}, {1, 1024, 1}, {3, 1024, 4}, {64, 1024, 64}, {65, 1024, 128},
        {1024, 1024, 1024}, {1500, 1024, 1024},
    };
    // clang-format on
    for (const auto& row : rows)
        EXPECT_EQ(PowerOfTwoAtLeast(row.n, row.cap), row.expected) << row.n;
}

TEST(TextureInternalFormat, DesktopKeepsTheFormatAndEsDropsTheSize)
{
    // clang-format off
    const struct { GLenum sized; GLenum es; } rows[] = {
        {0x8040, 0x1909},
        {0x8051, 0x1907}, {0x8815, 0x1907}, {0x881B, 0x1907},
        {0x8058, 0x1908}, {0x8814, 0x1908}, {0x881A, 0x1908},
        {0x1903, 0x1903},
    };
    // clang-format on
    for (const auto& row : rows) {
        EXPECT_EQ(GetTextureInternalFormat(row.sized, false), row.sized) << row.sized;
        EXPECT_EQ(GetTextureInternalFormat(row.sized, true), row.es) << row.sized;
    }
}
