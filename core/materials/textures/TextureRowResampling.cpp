/*
 * Computes one output row at a time by bilinear interpolation, so a caller can resize a picture
 * while holding a single row in memory. The public functions fix the component type and channel
 * count of one shared template. ResampleStep gives the mapping from output to source positions:
 * the template uses it for columns, while the caller uses it for rows and passes the result as
 * srcRow.
 */
#include "materials/textures/TextureRowResampling.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>

namespace {

template <typename Component, int Channels>
void ResampleRow(Component* dst, int dstWidth, float srcRow, int srcWidth, int srcHeight, const Component* src)
{
    // Positions can fall slightly outside the source, so index and fraction are both clamped:
    // -0.06 gives row 0 with fraction 0. The source needs at least one row and one column, as the
    // upper bounds are size - 1.
    const int rowA = std::clamp(int(srcRow), 0, srcHeight - 1);
    const float fy = std::clamp(srcRow - float(rowA), 0.0f, 1.0f);
    // On the last row both pointers name the same row, so the blend never reads past the picture.
    const int rowB = rowA < srcHeight - 1 ? rowA + 1 : rowA;
    // Widening to size_t before multiplying keeps the offset of a large picture from overflowing
    // int.
    const Component* a = src + size_t(rowA) * size_t(srcWidth) * Channels;
    const Component* b = src + size_t(rowB) * size_t(srcWidth) * Channels;
    const sResampleStep columns = ResampleStep(dstWidth, srcWidth);
    float x = columns.start;
    for (int pixel = 0; pixel < dstWidth; ++pixel, x += columns.step) {
        const int c0 = std::clamp(int(x), 0, srcWidth - 1);
        const float fx = std::clamp(x - float(c0), 0.0f, 1.0f);
        const int c1 = c0 < srcWidth - 1 ? c0 + 1 : c0;
        for (int channel = 0; channel < Channels; ++channel) {
            const float a0 = float(a[c0 * Channels + channel]);
            const float a1 = float(a[c1 * Channels + channel]);
            // Blends down the two columns first, then across. Each result stays between its
            // inputs, so bytes need no clamp: 10 and 13 blended half and half give 11.5, stored as
            // 11.
            const float left = a0 + (float(b[c0 * Channels + channel]) - a0) * fy;
            const float right = a1 + (float(b[c1 * Channels + channel]) - a1) * fy;
            const float value = left + (right - left) * fx;
            if constexpr (std::is_same_v<Component, float>)
                dst[pixel * Channels + channel] = value;
            else
                dst[pixel * Channels + channel] = Component(value);
        }
    }
}

} // namespace

sResampleStep ResampleStep(int dstSize, int srcSize)
{
    // One destination texel has no span to spread over: it reads the first source texel.
    if (dstSize < 2)
        return {0.0f, 0.0f};
    // Shrinking 8 texels to 4 gives start 0.125 - 0.0625 = 0.0625 and step 7 / 3, so the positions
    // are about 0.06, 2.40, 4.73 and 7.06.
    return {0.5f / float(dstSize) - 0.5f / float(srcSize), float(srcSize - 1) / float(dstSize - 1)};
}

void ResampleRowGray8(uint8_t* dst, int dstWidth, float srcRow, int srcWidth, int srcHeight, const uint8_t* src)
{
    ResampleRow<uint8_t, 1>(dst, dstWidth, srcRow, srcWidth, srcHeight, src);
}

void ResampleRowRGB8(uint8_t* dst, int dstWidth, float srcRow, int srcWidth, int srcHeight, const uint8_t* src)
{
    ResampleRow<uint8_t, 3>(dst, dstWidth, srcRow, srcWidth, srcHeight, src);
}

void ResampleRowRGBFloat(float* dst, int dstWidth, float srcRow, int srcWidth, int srcHeight, const float* src)
{
    ResampleRow<float, 3>(dst, dstWidth, srcRow, srcWidth, srcHeight, src);
}

void ResampleRowRGBA8(uint8_t* dst, int dstWidth, float srcRow, int srcWidth, int srcHeight, const uint8_t* src)
{
    ResampleRow<uint8_t, 4>(dst, dstWidth, srcRow, srcWidth, srcHeight, src);
}

void ResampleRowRGBAFloat(float* dst, int dstWidth, float srcRow, int srcWidth, int srcHeight, const float* src)
{
    ResampleRow<float, 4>(dst, dstWidth, srcRow, srcWidth, srcHeight, src);
}
