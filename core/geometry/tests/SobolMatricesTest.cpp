#include "geometry/SobolMatrices.h"

#include "SobolReferenceSamples.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace {

constexpr double SampleUnit = 1.0 / 4294967296.0;

// The cell of the index in the 2^m x 2^m grid: column from dimension 0, row from dimension 1.
uint64_t CellOf(uint64_t index, int m)
{
    const uint64_t column = SobolSample(0, index) >> (32 - m);
    const uint64_t row = SobolSample(1, index) >> (32 - m);
    return (column << m) | row;
}

uint64_t IndexOfCell(uint64_t cell, int m)
{
    uint64_t index = 0;
    for (int bit = 0; bit < 2 * m; ++bit) {
        if ((cell >> bit) & 1)
            index ^= SobolInverseIntervalMatrices[m - 1][bit];
    }
    return index;
}

} // namespace

TEST(SobolMatrices, FirstEightPointsOfDimensionsZeroAndOne)
{
    const double expected[8][2] = {{0, 0},         {0.5, 0.5},     {0.25, 0.75},   {0.75, 0.25},
                                   {0.125, 0.625}, {0.625, 0.125}, {0.375, 0.375}, {0.875, 0.875}};
    for (uint64_t index = 0; index < 8; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(SobolSample(0, index) * SampleUnit, expected[index][0]);
        EXPECT_EQ(SobolSample(1, index) * SampleUnit, expected[index][1]);
    }
}

TEST(SobolMatrices, MatchScipysGeneratorAcrossDimensions)
{
    for (const sSobolReferenceSample& reference : SobolReferenceSamples) {
        SCOPED_TRACE(testing::Message() << "dimension " << reference.dimension << ", index " << reference.index);
        EXPECT_EQ(SobolSample(reference.dimension, reference.index), reference.sample);
    }
}

TEST(SobolMatrices, EveryDimensionAloneStratifiesEveryPowerOfTwo)
{
    // Column c's lowest set bit is 31 - c, so the first 2^k indices of any dimension fill the 2^k
    // intervals of width 2^-k once each; past 32 bits the samples have nothing left to add.
    for (uint32_t dimension = 0; dimension < uint32_t(SobolDimensionCount); ++dimension) {
        for (int column = 0; column < SobolMatrixColumnCount; ++column) {
            const uint32_t value = SobolGeneratorMatrices[dimension][column];
            if (column < 32) {
                ASSERT_EQ(value & (0u - value), 1u << (31 - column)) << dimension << " " << column;
            } else {
                ASSERT_EQ(value, 0u) << dimension << " " << column;
            }
        }
    }
}

TEST(SobolMatrices, InverseIntervalTablesFindTheIndexOfEveryCell)
{
    // Up to m = 16 the 32-bit samples resolve the cells; smaller grids are checked whole, larger ones at
    // drawn cells.
    std::mt19937_64 engine(16);
    for (int m = SobolMinResolutionExponent; m <= 16; ++m) {
        SCOPED_TRACE(m);
        const uint64_t cellCount = uint64_t(1) << (2 * m);
        const uint64_t checkedCount = m <= 7 ? cellCount : 4096;
        for (uint64_t checked = 0; checked < checkedCount; ++checked) {
            const uint64_t cell = m <= 7 ? checked : engine() & (cellCount - 1);
            const uint64_t index = IndexOfCell(cell, m);
            ASSERT_LT(index, cellCount) << cell;
            ASSERT_EQ(CellOf(index, m), cell) << cell;
        }
    }
}

TEST(SobolMatrices, PixelTablesStayBelowTheirBitCounts)
{
    for (int m = SobolMinResolutionExponent; m <= SobolMaxResolutionExponent; ++m) {
        SCOPED_TRACE(m);
        const uint64_t cellLimit = uint64_t(1) << (2 * m);
        for (int column = 0; column < SobolMatrixColumnCount; ++column) {
            EXPECT_LT(SobolIntervalMatrices[m - 1][column], cellLimit) << column;
            if (2 * m + column >= SobolMatrixColumnCount) {
                EXPECT_EQ(SobolIntervalMatrices[m - 1][column], 0u) << column;
            }
            if (column < 2 * m) {
                EXPECT_LT(SobolInverseIntervalMatrices[m - 1][column], cellLimit) << column;
            } else {
                EXPECT_EQ(SobolInverseIntervalMatrices[m - 1][column], 0u) << column;
            }
        }
    }
}
