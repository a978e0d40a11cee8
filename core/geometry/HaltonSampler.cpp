/*
 * Turns a pixel and a sample number into one index of the Halton sequence, then reads successive
 * dimensions of that index. SetResolution fixes the grid and the modular inverses,
 * StartPixelSample uses them to find the first index of the pixel, and the draws advance the
 * dimension from there.
 */
#include "geometry/HaltonSampler.h"

#include "geometry/ModularArithmetic.h"
#include "geometry/RadicalInverse.h"

#include <QtGlobal>

#include <algorithm>

namespace {

constexpr int AxisBases[2] = {2, 3};
// The enumeration grid stops at 128 pixels a side, which keeps the stride, 128 * 243, small.
constexpr int MaxGridSide = 128;

} // namespace

void HaltonSampler::SetResolution(int width, int height)
{
    const int sizes[2] = {width, height};
    m_iSampleStride = 1;
    for (int axis = 0; axis < 2; ++axis) {
        const int covered = std::min(sizes[axis], MaxGridSide);
        int32_t scale = 1;
        int32_t exponent = 0;
        // A height of 100 gives 3^5 = 243 with exponent 5; a size of 1 or less keeps scale 1 and
        // exponent 0.
        while (scale < covered) {
            scale *= AxisBases[axis];
            ++exponent;
        }
        m_aBaseScales[axis] = scale;
        m_aBaseExponents[axis] = exponent;
        m_iSampleStride *= uint64_t(scale);
    }
    m_aMultInverse[0] = MultiplicativeInverse(m_aBaseScales[1], m_aBaseScales[0]);
    m_aMultInverse[1] = MultiplicativeInverse(m_aBaseScales[0], m_aBaseScales[1]);
    m_iPixelOffset = 0;
}

void HaltonSampler::StartPixelSample(int x, int y, uint64_t sampleIndex)
{
    m_iDimension = 2;
    m_iPixelOffset = 0;
    if (m_iSampleStride > 1) {
        const int coordinates[2] = {x, y};
        for (int axis = 0; axis < 2; ++axis) {
            const int64_t cell = PositiveModulo(coordinates[axis], MaxGridSide);
            const uint64_t digits =
                InverseRadicalInverse(AxisBases[axis], uint64_t(cell), uint64_t(m_aBaseExponents[axis]));
            // Each term is congruent to its own digits modulo its own scale and to 0 modulo the
            // other. With scales 2 and 3, inverses 1 and 2 and digits 1 and 2, the sum is 3 + 8 =
            // 11, so the offset is 11 % 6 = 5, which leaves 1 and 2 again.
            m_iPixelOffset +=
                digits * (m_iSampleStride / uint64_t(m_aBaseScales[axis])) * uint64_t(m_aMultInverse[axis]);
        }
        m_iPixelOffset %= m_iSampleStride;
    }
    m_iIndex = m_iPixelOffset + sampleIndex * m_iSampleStride;
}

float HaltonSampler::Next1D()
{
    const float value = RadicalInverse(m_iDimension, m_iIndex);
    // Unsigned, so that a counter run past 2^31 wraps instead of overflowing; the base reads 16 bits only.
    m_iDimension = int32_t(uint32_t(m_iDimension) + 1);
    return value;
}

glm::vec2 HaltonSampler::Next2D()
{
    // Separate statements fix the order of the dimensions; the evaluation order of function
    // arguments is unspecified.
    const float x = Next1D();
    const float y = Next1D();
    return glm::vec2(x, y);
}

glm::vec3 HaltonSampler::Next3D()
{
    const float x = Next1D();
    const float y = Next1D();
    const float z = Next1D();
    return glm::vec3(x, y, z);
}

int32_t HaltonSampler::GetBaseScale(int axis) const
{
    Q_ASSERT(axis == 0 || axis == 1);
    return m_aBaseScales[axis & 1];
}

int32_t HaltonSampler::GetBaseExponent(int axis) const
{
    Q_ASSERT(axis == 0 || axis == 1);
    return m_aBaseExponents[axis & 1];
}
