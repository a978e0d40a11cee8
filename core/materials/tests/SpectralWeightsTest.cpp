/*
 * Checks two wavelength-to-RGB weight tables that share one grid and one sum per channel but
 * differ in sign: the first may go negative in red, the second is clamped at zero. The tests cover
 * the grid and sums, then the signs, then the order in which clamping and scaling happen.
 */
#include "materials/SpectralWeights.h"

#include <gtest/gtest.h>

namespace {

struct sTableCase
{
    const char* name;
    const SpectralWeightTable& table;
};

// (830 - 360) / 5 + 1 = 95 entries, so a channel sum of 95 means an average weight of 1.
TEST(SpectralWeightsTest, BothTablesSpan360To830NmEveryFiveNmWithChannelsSummingTo95)
{
    InitSpectralTables();
    const sTableCase cases[] = {{"signed", SpectralRgbWeights()}, {"positive", PositiveSpectralRgbWeights()}};
    for (const sTableCase& row : cases) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(row.table.size(), 95);
        double red = 0.0, green = 0.0, blue = 0.0;
        for (int i = 0; i < row.table.size(); ++i) {
            EXPECT_EQ(row.table[i].wavelengthNm, 360.0f + 5.0f * float(i));
            red += row.table[i].red;
            green += row.table[i].green;
            blue += row.table[i].blue;
        }
        EXPECT_NEAR(red, 95.0, 1e-4);
        EXPECT_NEAR(green, 95.0, 1e-4);
        EXPECT_NEAR(blue, 95.0, 1e-4);
    }
}

TEST(SpectralWeightsTest, OnlyTheSignedTableHasNegativeRedAndOnlyFrom465To550Nm)
{
    for (const sSpectralWeight& entry : PositiveSpectralRgbWeights()) {
        SCOPED_TRACE(entry.wavelengthNm);
        EXPECT_GE(entry.red, 0.0f);
        EXPECT_GE(entry.green, 0.0f);
        EXPECT_GE(entry.blue, 0.0f);
    }
    for (const sSpectralWeight& entry : SpectralRgbWeights()) {
        SCOPED_TRACE(entry.wavelengthNm);
        const bool inBand = entry.wavelengthNm >= 465.0f && entry.wavelengthNm <= 550.0f;
        // Works both ways: red must be negative at 465, 550 and between, and must not be negative
        // elsewhere.
        EXPECT_EQ(entry.red < 0.0f, inBand);
    }
}

// Entry 60 is 360 + 60 * 5 = 660 nm, outside the negative band. Clamping after scaling would leave
// both peaks equal and fail this test.
TEST(SpectralWeightsTest, ClampingHappensBeforeScalingSoPositiveRedWeightsAreSmallerThanSignedOnes)
{
    // The signed red sum loses the negative band, so its scale, and every positive weight, is larger.
    const sSpectralWeight& signedPeak = SpectralRgbWeights()[60];
    const sSpectralWeight& positivePeak = PositiveSpectralRgbWeights()[60];
    ASSERT_EQ(signedPeak.wavelengthNm, 660.0f);
    EXPECT_GT(signedPeak.red, positivePeak.red);
}

} // namespace
