/*
 * Compares single texels of FillNoiseTexture with bytes drawn directly from a SobolSampler.
 */
#include "render/NoiseTexture.h"

#include "geometry/SobolSampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The four bytes a texel gets from samples k and k + 1 of pixel (x, y) at the resolution.
std::vector<uint8_t> SobolTexel(int resolution, int x, int y, uint64_t k)
{
    SobolSampler sampler;
    sampler.SetResolution(resolution, resolution);
    std::vector<uint8_t> texel;
    for (uint64_t sample : {k, k + 1}) {
        sampler.StartPixelSample(x, y, sample);
        // Two draws per sample fill two bytes, so the order of the calls decides the channel.
        // Truncation matters: 0.5 gives 127, not 128.
        for (int draw = 0; draw < 2; ++draw)
            texel.push_back(uint8_t(std::trunc(sampler.Next1D() * 255.0f)));
    }
    return texel;
}

} // namespace

TEST(FillNoiseTexture, TexelsComeFromTheirCellsPixelAndSamples)
{
    // In the second row, column 100 = 12 * 8 + 4 and row 13 = 1 * 8 + 5, so the pixel is (12, 1).
    // The texel within the cell is 5 * 8 + 4 = 44, and at two samples a texel its first is 88.
    const struct
    {
        int count, n, row, column;
        int resolution, x, y;
        uint64_t sample;
    } rows[] = {
        {1, 1, 0, 0, 1, 0, 0, 0},
        {16, 8, 13, 100, 24, 12, 1, 88},
    };
    for (const auto& row : rows) {
        const int side = row.count * row.n;
        std::vector<uint8_t> buffer(size_t(side * side * 4));
        FillNoiseTexture(buffer.data(), row.count, row.n);
        const auto texel = buffer.begin() + 4 * (row.row * side + row.column);
        EXPECT_EQ(std::vector<uint8_t>(texel, texel + 4), SobolTexel(row.resolution, row.x, row.y, row.sample))
            << row.count << " x " << row.n;
    }
}
