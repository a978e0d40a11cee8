/*
 * Checks SobolSampler against the raw samples of SobolMatrices and against the limits of its
 * index. The tests follow the order of use: SetResolution picks a square power-of-two grid,
 * StartPixelSample turns a pixel and a sample number into one index, and the Next calls read
 * dimensions from 2 on at that index. Dimensions 0 and 1 are left out of the draws because they
 * place the sample in its pixel. Tests that compare draws with ValueOf pass a scramble of 0, which
 * leaves the samples as the matrices give them.
 */
#include "geometry/SobolSampler.h"

#include "geometry/SobolMatrices.h"

#include "GlmTestHelpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <limits>
#include <set>
#include <tuple>

namespace {

// On a grid of side 2^m the pixel takes 2m bits of an index and the sample number the other 52 -
// 2m, so an index stays below 2^52.
constexpr uint64_t IndexLimit = uint64_t(1) << 52;

// There is no clamp here: a sample of 0xffffff80 or more rounds up to 2^32 as a float and gives 1,
// so this matches a draw only for smaller samples.
float ValueOf(uint32_t sample)
{
    return float(sample) * 0x1p-32f;
}

struct ResolutionRow
{
    const char* name;
    int width;
    int height;
    float resolution;
    int log2Resolution;
};

struct PixelRow
{
    const char* name;
    int width;
    int height;
    int x;
    int y;
    // Sample numbers checked: 0 to sampleCount - 1, all within the first 2^32 indices.
    uint64_t sampleCount;
};

} // namespace

TEST(SobolSampler, SetResolutionRoundsTheLargerSideUpToAPowerOfTwo)
{
    const ResolutionRow rows[] = {
        {"widerThanHigh", 8, 5, 8.0f, 3},
        {"higherThanWide", 5, 9, 16.0f, 4},
        {"oneBelowAPower", 1023, 2, 1024.0f, 10},
        {"largestTable", 1 << 25, 1, 33554432.0f, 25},
        {"onePixelUsesTheSmallestTable", 1, 1, 2.0f, 1},
        {"emptyAndNegative", 0, -7, 2.0f, 1},
        {"aboveTheLargestTable", (1 << 25) + 1, 1, 33554432.0f, 25},
        {"largestInt", INT_MAX, INT_MAX, 33554432.0f, 25},
    };
    for (const ResolutionRow& row : rows) {
        SCOPED_TRACE(row.name);
        SobolSampler sampler;
        sampler.SetResolution(row.width, row.height);
        EXPECT_EQ(sampler.GetResolution(), row.resolution);
        EXPECT_EQ(sampler.GetLog2Resolution(), row.log2Resolution);
    }
}

TEST(SobolSampler, EveryIndexOfAPixelLiesInThatPixel)
{
    // A grid of side 2^m has 2^(2m) pixels, each with one index per sample number: lightmap uses
    // 2^20 * 4096 = 2^32 indices, and side 2^16 has room for one sample. Index bits from 32 up no
    // longer change a 32-bit sample, so later indices could not show their pixel. The grid is
    // square, so y = 12345 is valid at height 1.
    const PixelRow rows[] = {
        {"eightByFive", 8, 5, 5, 2, 1000},
        {"twoByTwo", 2, 2, 1, 0, 1000},
        {"lightmap", 1024, 768, 1000, 3, 4096},
        {"largestWithRoomForSamples", 1 << 15, 1, 32767, 12345, 4},
        {"largestResolvedBy32Bits", 1 << 16, 1, 65535, 0, 1},
    };
    for (const PixelRow& row : rows) {
        SCOPED_TRACE(row.name);
        SobolSampler sampler(0);
        sampler.SetResolution(row.width, row.height);
        const double resolution = sampler.GetResolution();
        std::set<uint64_t> indices;
        for (uint64_t sampleIndex = 0; sampleIndex < row.sampleCount; ++sampleIndex) {
            sampler.StartPixelSample(row.x, row.y, sampleIndex);
            const uint64_t index = sampler.GetIndex();
            // A 32-bit sample times a power of two is exact in double, so the half-open bounds
            // below need no tolerance.
            const double column = SobolSample(0, index) * 0x1p-32 * resolution;
            const double line = SobolSample(1, index) * 0x1p-32 * resolution;
            ASSERT_GE(column, row.x) << sampleIndex;
            ASSERT_LT(column, row.x + 1) << sampleIndex;
            ASSERT_GE(line, row.y) << sampleIndex;
            ASSERT_LT(line, row.y + 1) << sampleIndex;
            indices.insert(index);
        }
        EXPECT_EQ(indices.size(), row.sampleCount);
    }
}

TEST(SobolSampler, DistinctPixelsAndSampleNumbersGiveDistinctIndices)
{
    // Four sample numbers, because the largest grid leaves index room for no more.
    for (int log2Resolution : {1, 3, 16, 17, 25}) {
        SCOPED_TRACE(log2Resolution);
        SobolSampler sampler(0);
        sampler.SetResolution(1 << log2Resolution, 1);
        const int last = (1 << log2Resolution) - 1;
        // Small grids repeat coordinates: at side 2 the list is 0, 1, 0, 1, which leaves 2 * 2 * 4
        // = 16 distinct starts out of 64. Counting them in a set gives the right expectation for
        // every side.
        std::set<std::tuple<int, int, uint64_t>> starts;
        std::set<uint64_t> indices;
        for (int x : {0, 1, last / 2, last}) {
            for (int y : {0, 1, last / 2, last}) {
                for (uint64_t sampleIndex : {0, 1, 2, 3}) {
                    sampler.StartPixelSample(x, y, sampleIndex);
                    ASSERT_LT(sampler.GetIndex(), IndexLimit);
                    starts.emplace(x, y, sampleIndex);
                    indices.insert(sampler.GetIndex());
                }
            }
        }
        EXPECT_EQ(indices.size(), starts.size());
    }
}

TEST(SobolSampler, DrawsStartAtDimensionTwoAndGoOnInOrder)
{
    SobolSampler sampler(0);
    sampler.SetResolution(8, 5);
    sampler.StartPixelSample(5, 2, 7);
    const uint64_t index = sampler.GetIndex();

    EXPECT_EQ(sampler.Next2D(), glm::vec2(ValueOf(SobolSample(2, index)), ValueOf(SobolSample(3, index))));
    EXPECT_EQ(sampler.Next1D(), ValueOf(SobolSample(4, index)));
    EXPECT_EQ(sampler.Next3D(), glm::vec3(ValueOf(SobolSample(5, index)), ValueOf(SobolSample(6, index)),
                                          ValueOf(SobolSample(7, index))));

    // Starting the same sample again must rewind to dimension 2, whatever was drawn before.
    sampler.StartPixelSample(5, 2, 7);
    EXPECT_EQ(sampler.Next1D(), ValueOf(SobolSample(2, index)));
}

TEST(SobolSampler, ValuesStayBelowOne)
{
    // A scramble of all ones turns index 0 (pixel 0, sample 0) into 2^32 - 1, which rounds up to 1.
    SobolSampler allOnes(0xffffffff);
    allOnes.SetResolution(4, 4);
    allOnes.StartPixelSample(0, 0, 0);
    // Index 0 selects no matrix column, so the unscrambled sample is 0 and the draw below shows
    // the scramble alone.
    ASSERT_EQ(allOnes.GetIndex(), 0u);
    EXPECT_EQ(allOnes.Next1D(), OneMinusEpsilon);

    for (const uint64_t scramble : {uint64_t(0), SobolSampler::DefaultScramble}) {
        SCOPED_TRACE(scramble);
        SobolSampler sampler(scramble);
        sampler.SetResolution(16, 16);
        for (int pixel = 0; pixel < 256; ++pixel) {
            for (uint64_t sampleIndex = 0; sampleIndex < 16; ++sampleIndex) {
                sampler.StartPixelSample(pixel % 16, pixel / 16, sampleIndex);
                for (int draw = 0; draw < 20; ++draw) {
                    const float value = sampler.Next1D();
                    ASSERT_GE(value, 0.0f);
                    ASSERT_LE(value, OneMinusEpsilon);
                }
            }
        }
    }
}

TEST(SobolSampler, OutOfRangeInputFoldsBackIntoTheTables)
{
    SobolSampler sampler(0);
    sampler.SetResolution(8, 8);

    sampler.StartPixelSample(5, 2, 11);
    const uint64_t index = sampler.GetIndex();
    // 13 and -14 must fold to 5 and 2, their low three bits; a plain remainder would give -14 % 8
    // = -6.
    sampler.StartPixelSample(5 + 8, 2 - 16, 11);
    EXPECT_EQ(sampler.GetIndex(), index) << "pixel coordinates wrap at the resolution";
    // Side 8 means m = 3, so 52 - 6 = 46 bits are left for the sample number and bit 46 must drop
    // out.
    sampler.StartPixelSample(5, 2, 11 + (uint64_t(1) << 46));
    EXPECT_EQ(sampler.GetIndex(), index) << "sample numbers wrap at 2^(52 - 2m)";

    const int sides[] = {1, 8, INT_MAX};
    const int coordinates[] = {INT_MIN, -1, 0, 7, INT_MAX};
    for (int side : sides) {
        SCOPED_TRACE(side);
        sampler.SetResolution(side, side);
        for (int x : coordinates) {
            for (int y : coordinates) {
                sampler.StartPixelSample(x, y, std::numeric_limits<uint64_t>::max());
                ASSERT_LT(sampler.GetIndex(), IndexLimit);
                EXPECT_LE(sampler.Next1D(), OneMinusEpsilon);
            }
        }
    }
}

TEST(SobolSampler, SampleDrawingPastDimension1023GoesOnAtDimensionTwo)
{
    SobolSampler sampler(0);
    sampler.SetResolution(4, 4);
    sampler.StartPixelSample(3, 1, 5);
    float firstRound[SobolDimensionCount - 2];
    for (float& value : firstRound)
        value = sampler.Next1D();
    EXPECT_EQ(firstRound[SobolDimensionCount - 3], ValueOf(SobolSample(1023, sampler.GetIndex())));
    // Two more rounds without a restart show that the wrap returns to dimension 2 each time, not
    // to 0 or 1.
    for (int round = 0; round < 2; ++round) {
        for (int dimension = 2; dimension < SobolDimensionCount; ++dimension)
            ASSERT_EQ(sampler.Next1D(), firstRound[dimension - 2]) << round << " " << dimension;
    }
}
