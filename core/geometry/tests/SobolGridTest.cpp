#include "geometry/SobolGrid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct GridRow
{
    const char* name;
    int width;
    int height;
    int sampleCount;
    int dimensionCount;
    uint64_t scramble;
    // Pixels checked: every x and y in [first, last], outside the resolution too.
    int first;
    int last;
};

} // namespace

// The grid stands in for the sampler in the ground shadow, whose pictures the reference tests pin: every draw
// must equal the sampler's to the bit, wrapped pixels included.
TEST(SobolGrid, DrawsWhatTheSamplerDraws)
{
    const GridRow rows[] = {
        {"shadowGridCorner", 256, 256, 256, 4, SobolSampler::DefaultScramble, 0, 5},
        {"shadowGridFarCorner", 256, 256, 256, 4, SobolSampler::DefaultScramble, 250, 255},
        {"smallGridManyDimensions", 8, 8, 64, 9, SobolSampler::DefaultScramble, 0, 7},
        {"unscrambledOddSizeWrapsAround", 5, 3, 40, 3, 0, -9, 17},
        {"smallestTable", 1, 1, 16, 2, 0x1234567887654321, -2, 3},
    };
    for (const GridRow& row : rows) {
        SCOPED_TRACE(row.name);
        const SobolGrid grid(row.width, row.height, row.sampleCount, row.dimensionCount, row.scramble);
        ASSERT_EQ(grid.GetDimensionCount(), row.dimensionCount);
        SobolSampler sampler(row.scramble);
        sampler.SetResolution(row.width, row.height);
        std::vector<float> drawn(size_t(row.dimensionCount));
        int mismatches = 0;
        for (int y = row.first; y <= row.last; ++y) {
            for (int x = row.first; x <= row.last; ++x) {
                for (int sample = 0; sample < row.sampleCount; ++sample) {
                    grid.Draw(x, y, sample, drawn.data());
                    sampler.StartPixelSample(x, y, uint64_t(sample));
                    for (int dimension = 0; dimension < row.dimensionCount; ++dimension) {
                        const float expected = sampler.Next1D();
                        if (drawn[size_t(dimension)] != expected && ++mismatches <= 5)
                            ADD_FAILURE() << "pixel " << x << ", " << y << " sample " << sample << " dimension "
                                          << dimension << ": " << drawn[size_t(dimension)] << " != " << expected;
                    }
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}
