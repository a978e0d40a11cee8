#include "geometry/SobolSampler.h"

#include <algorithm>

namespace {

// XOR of columns[c] for the set bits c of bits below columnCount. The length (2m, or the sample number's
// bit length) seldom changes between calls, so the loop's end is predicted, where a walk over the set bits
// would mispredict its exit nearly every time.
uint64_t XorColumns(const uint64_t* columns, uint64_t bits, int columnCount)
{
    uint64_t sum = 0;
    for (int column = 0; column < columnCount; ++column)
        sum ^= columns[column] & (0 - ((bits >> column) & 1));
    return sum;
}

int BitLength(uint64_t bits)
{
    return bits == 0 ? 0 : 64 - __builtin_clzll(bits);
}

} // namespace

SobolSampler::SobolSampler(uint64_t scramble) : m_iScramble(scramble) {}

void SobolSampler::SetResolution(int width, int height)
{
    const int64_t side = std::max<int64_t>({width, height, 1});
    int exponent = 0;
    while ((int64_t(1) << exponent) < side)
        ++exponent;
    m_iLog2Resolution = std::clamp(exponent, SobolMinResolutionExponent, SobolMaxResolutionExponent);
    m_fResolution = float(int64_t(1) << m_iLog2Resolution);
}

void SobolSampler::StartPixelSample(int x, int y, uint64_t sampleIndex)
{
    m_pDimensionColumns = SobolGeneratorMatrices + 2;
    const int m = m_iLog2Resolution;
    const int row = m - SobolMinResolutionExponent;
    const uint64_t cellMask = (uint64_t(1) << m) - 1;
    const uint64_t sampleNumber = sampleIndex & ((uint64_t(1) << (SobolMatrixColumnCount - 2 * m)) - 1);

    const uint64_t delta = XorColumns(SobolIntervalMatrices[row], sampleNumber, BitLength(sampleNumber));
    const uint64_t cell = (((uint64_t(uint32_t(x)) & cellMask) << m) | (uint64_t(uint32_t(y)) & cellMask)) ^ delta;
    m_iIndex = (sampleNumber << (2 * m)) ^ XorColumns(SobolInverseIntervalMatrices[row], cell, 2 * m);

    const uint32_t lowBits = uint32_t(m_iIndex);
    const ColumnLanes laneBits = {1u, 2u, 4u, 8u};
    for (int group = 0; group < ColumnGroupCount; ++group) {
        const ColumnLanes groupBits = ColumnLanes{} + (lowBits >> (LaneCount * group));
        m_aColumnMasks[group] = ColumnLanes((groupBits & laneBits) != 0);
    }
    m_iColumnGroupCount = (BitLength(lowBits) + LaneCount - 1) / LaneCount;
}

glm::vec2 SobolSampler::Next2D()
{
    const float x = Next1D();
    const float y = Next1D();
    return glm::vec2(x, y);
}

glm::vec3 SobolSampler::Next3D()
{
    const float x = Next1D();
    const float y = Next1D();
    const float z = Next1D();
    return glm::vec3(x, y, z);
}
