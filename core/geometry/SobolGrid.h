#pragma once

#include "geometry/SobolSampler.h"

#include <cstdint>
#include <vector>

// What a SobolSampler draws in the first dimensions of every sample of every pixel of a grid, as the XOR of three
// small tables instead of a walk over the generator columns per draw.
//
// A draw's 32 bits are linear over GF(2) in the Sobol index's bits, and for a fixed sample number the index is
// linear in the pixel's cell bits, the column's and the row's apart. So the bits of sample s in pixel (x, y) are
// term(s) ^ term(x) ^ term(y), each term read off the sampler once. Values equal the sampler's to the bit.
// Immutable once made: any number of threads may read it.
class SobolGrid
{
public:
    // For SetResolution(width, height), samples 0 to sampleCount - 1 and the first dimensionCount draws after
    // StartPixelSample (a Next2D counts two).
    SobolGrid(int width, int height, int sampleCount, int dimensionCount,
              uint64_t scramble = SobolSampler::DefaultScramble);

    int GetDimensionCount() const { return m_iDimensionCount; }
    // Writes what dimensionCount Next1D calls give after StartPixelSample(x, y, sample); x and y wrap at the
    // resolution as the sampler's do, sample must lie below sampleCount.
    void Draw(int x, int y, int sample, float* values) const;

private:
    int m_iDimensionCount;
    uint32_t m_iCellMask;
    // dimensionCount terms per entry: sample terms carry the scramble, column and row terms do not.
    std::vector<uint32_t> m_sampleTerms;
    std::vector<uint32_t> m_columnTerms;
    std::vector<uint32_t> m_rowTerms;
};
