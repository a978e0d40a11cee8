/*
 * Checks how a HaltonSampler ties its sequence indices to pixels and which dimensions its draws
 * read. SetResolution has to come first for the grid scales to apply, then StartPixelSample picks
 * the index, then the Next calls consume dimensions in order. RadicalInverse serves as the
 * reference, both for the pixel an index falls into and for the drawn values.
 */
#include "geometry/HaltonSampler.h"

#include "geometry/RadicalInverse.h"

#include "GlmTestHelpers.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct ResolutionRow
{
    const char* name;
    int width;
    int height;
    // Per axis, the power of 2 (x) or 3 (y) that covers the image side, with the side capped at
    // 128: a width of 17 needs 32, a height of 10 needs 27, and a height of 100 needs 243, as 81
    // is too small.
    int32_t scales[2];
    int32_t exponents[2];
};

struct PixelRow
{
    const char* name;
    int width;
    int height;
    int x;
    int y;
    // The pixel's cell in the 2^j x 3^k grid.
    int cellX;
    // Pixel coordinates wrap modulo 128 into the grid, negative ones included: x = 130 becomes 2
    // and y = -126 becomes 2.
    int cellY;
};

} // namespace

TEST(HaltonSampler, SetResolutionCoversTheGridWithPowersOfTwoAndThree)
{
    const ResolutionRow rows[] = {
        {"largerThanTheGrid", 200, 100, {128, 243}, {7, 5}},
        {"exactPowers", 16, 9, {16, 9}, {4, 2}},
        {"justAbovePowers", 17, 10, {32, 27}, {5, 3}},
        {"gridSide", 128, 128, {128, 243}, {7, 5}},
        {"onePixel", 1, 1, {1, 1}, {0, 0}},
        {"emptyAndNegative", 0, -5, {1, 1}, {0, 0}},
    };
    for (const ResolutionRow& row : rows) {
        SCOPED_TRACE(row.name);
        HaltonSampler sampler;
        sampler.SetResolution(row.width, row.height);
        for (int axis = 0; axis < 2; ++axis) {
            EXPECT_EQ(sampler.GetBaseScale(axis), row.scales[axis]) << axis;
            EXPECT_EQ(sampler.GetBaseExponent(axis), row.exponents[axis]) << axis;
        }
        // The two scales are coprime, so an index's cell repeats after their product, for example
        // 128 * 243 = 31104.
        EXPECT_EQ(sampler.GetSampleStride(), uint64_t(row.scales[0]) * uint64_t(row.scales[1]));
    }
}

TEST(HaltonSampler, EveryIndexOfAPixelLiesInThatPixel)
{
    const PixelRow rows[] = {
        {"wrapsAt128", 200, 100, 130, 5, 2, 5},
        {"negativeWrapsToTheEnd", 200, 100, -1, -126, 127, 2},
        {"smallImage", 16, 9, 3, 8, 3, 8},
        {"lastCell", 128, 128, 127, 127, 127, 127},
    };
    for (const PixelRow& row : rows) {
        SCOPED_TRACE(row.name);
        HaltonSampler sampler;
        sampler.SetResolution(row.width, row.height);
        const double scaleX = sampler.GetBaseScale(0);
        const double scaleY = sampler.GetBaseScale(1);
        for (const uint64_t sampleIndex : {0, 1, 2, 3, 10, 100, 999, 65536}) {
            sampler.StartPixelSample(row.x, row.y, sampleIndex);
            const uint64_t index = sampler.GetIndex();
            // Multiplying by 2^j or 3^k moves the leading digits of the radical inverse in front
            // of the point, so the integer part is the cell. For x = 130 the column must lie in
            // [2, 3).
            const double column = RadicalInverse(0, index) * scaleX;
            const double line = RadicalInverse(1, index) * scaleY;
            EXPECT_GE(column, row.cellX) << sampleIndex;
            EXPECT_LT(column, row.cellX + 1) << sampleIndex;
            EXPECT_GE(line, row.cellY) << sampleIndex;
            EXPECT_LT(line, row.cellY + 1) << sampleIndex;
        }
    }
}

TEST(HaltonSampler, SamplesOfAPixelLieOneStrideApart)
{
    HaltonSampler sampler;
    sampler.SetResolution(200, 100);
    EXPECT_EQ(sampler.GetSampleStride(), 31104u);
    sampler.StartPixelSample(130, 5, 0);
    const uint64_t first = sampler.GetIndex();
    EXPECT_LT(first, 31104u);
    sampler.StartPixelSample(130, 5, 3);
    EXPECT_EQ(sampler.GetIndex(), first + 3 * 31104);

    HaltonSampler unset;
    // With no SetResolution call the stride acts as 1 and the pixel offset as 0, so sample 7 is
    // index 7.
    unset.StartPixelSample(40, 50, 7);
    EXPECT_EQ(unset.GetIndex(), 7u) << "without a resolution, every pixel is the whole sequence";
}

TEST(HaltonSampler, DrawsStartAtDimensionTwoAndGoOnInOrder)
{
    HaltonSampler sampler;
    sampler.SetResolution(200, 100);
    sampler.StartPixelSample(130, 5, 4);
    // Dimensions 0 and 1 are already spent on choosing the pixel, so the draws begin at 2. The
    // comparisons are exact, as the same index and dimension must give the same float.
    const uint64_t index = sampler.GetIndex();

    EXPECT_EQ(sampler.Next2D(), glm::vec2(RadicalInverse(2, index), RadicalInverse(3, index)));
    EXPECT_EQ(sampler.Next1D(), RadicalInverse(4, index));
    EXPECT_EQ(sampler.Next3D(),
              glm::vec3(RadicalInverse(5, index), RadicalInverse(6, index), RadicalInverse(7, index)));
}

TEST(HaltonSampler, DimensionsBeyondThePrimeTableDrawZero)
{
    HaltonSampler sampler;
    sampler.SetResolution(64, 64);
    sampler.StartPixelSample(9, 9, 12345);
    // These 1022 draws use up dimensions 2 to 1023 and leave the sampler at 1024 for the next
    // loop, so the two loops must stay in this order.
    for (int dimension = 2; dimension < 1024; ++dimension)
        ASSERT_EQ(sampler.Next1D(), RadicalInverse(dimension, sampler.GetIndex())) << dimension;
    for (int dimension = 1024; dimension < 1100; ++dimension)
        ASSERT_EQ(sampler.Next1D(), 0.0f) << dimension;
}
