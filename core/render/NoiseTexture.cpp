/*
 * Fills a square of bytes with Sobol values and uploads it as a repeating texture. The fill walks
 * the texels in memory order and works out cell and place in the cell from row and column, so the
 * sampler is restarted for each half of a texel.
 */
#include "render/NoiseTexture.h"

#include "render/TextureGl.h"

#include "geometry/SobolSampler.h"

#include <QOpenGLFunctions>

#include <cmath>
#include <vector>

void FillNoiseTexture(uint8_t* buffer, int count, int n)
{
    const int side = count * n;
    SobolSampler sampler;
    sampler.SetResolution(count + count / 2, count + count / 2);
    const auto toByte = [](float value) { return uint8_t(std::trunc(value * 255.0f)); };
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            const int i = row / n, l = row % n;
            const int j = column / n, m = column % n;
            // Each texel owns two consecutive samples: with n = 4, l = 1 and m = 2 they are 12 and
            // 13, and the next texel starts at 14.
            const uint64_t sample = 2 * uint64_t(l * n + m);
            uint8_t* texel = buffer + 4 * (size_t(row) * size_t(side) + size_t(column));
            for (int half = 0; half < 2; ++half) {
                sampler.StartPixelSample(j, i, sample + uint64_t(half));
                texel[2 * half] = toByte(sampler.Next1D());
                texel[2 * half + 1] = toByte(sampler.Next1D());
            }
        }
    }
}

GLuint CreateNoiseTexture(QOpenGLFunctions* functions, int count, int n)
{
    const int side = count * n;
    std::vector<uint8_t> texels(size_t(side) * size_t(side) * 4, 0);
    FillNoiseTexture(texels.data(), count, n);
    // Repeat on both axes, nearest: the shader reads single texels and wraps across frames.
    return CreateTexture2D(functions, side, side, texels.data(), GL_REPEAT, GL_NEAREST, GL_UNSIGNED_BYTE);
}
