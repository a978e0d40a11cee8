#include "geometry/SobolGrid.h"

#include "geometry/SobolMatrices.h"

#include <algorithm>

namespace {

// The terms of one start of the sampler, without the scramble.
void AppendTerms(SobolSampler& sampler, int x, int y, int sample, int dimensionCount, std::vector<uint32_t>& terms)
{
    sampler.StartPixelSample(x, y, uint64_t(sample));
    // The sampler starts drawing at dimension 2: the pixel uses up dimensions 0 and 1.
    for (int dimension = 0; dimension < dimensionCount; ++dimension)
        terms.push_back(SobolSample(uint32_t(dimension + 2), sampler.GetIndex()));
}

} // namespace

SobolGrid::SobolGrid(int width, int height, int sampleCount, int dimensionCount, uint64_t scramble)
    : m_iDimensionCount(std::clamp(dimensionCount, 0, SobolDimensionCount - 2))
{
    SobolSampler sampler(scramble);
    sampler.SetResolution(width, height);
    const int resolution = 1 << sampler.GetLog2Resolution();
    m_iCellMask = uint32_t(resolution - 1);
    // Pixel (0, 0) is cell 0, whose index term is zero, and sample 0 adds no term: each table entry below holds
    // only its own term.
    for (int sample = 0; sample < sampleCount; ++sample)
        AppendTerms(sampler, 0, 0, sample, m_iDimensionCount, m_sampleTerms);
    for (uint32_t& term : m_sampleTerms)
        term ^= uint32_t(scramble);
    for (int x = 0; x < resolution; ++x)
        AppendTerms(sampler, x, 0, 0, m_iDimensionCount, m_columnTerms);
    for (int y = 0; y < resolution; ++y)
        AppendTerms(sampler, 0, y, 0, m_iDimensionCount, m_rowTerms);
}

void SobolGrid::Draw(int x, int y, int sample, float* values) const
{
    const uint32_t* sampleTerms = m_sampleTerms.data() + size_t(sample) * size_t(m_iDimensionCount);
    const uint32_t* columnTerms = m_columnTerms.data() + size_t(uint32_t(x) & m_iCellMask) * size_t(m_iDimensionCount);
    const uint32_t* rowTerms = m_rowTerms.data() + size_t(uint32_t(y) & m_iCellMask) * size_t(m_iDimensionCount);
    for (int dimension = 0; dimension < m_iDimensionCount; ++dimension) {
        const uint32_t bits = sampleTerms[dimension] ^ columnTerms[dimension] ^ rowTerms[dimension];
        values[dimension] = std::min(float(bits) * 0x1p-32f, OneMinusEpsilon);
    }
}
