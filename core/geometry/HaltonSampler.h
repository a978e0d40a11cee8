#pragma once

#include "geometry/Sampler.h"

#include <cstdint>

// The Halton sequence over the first 1024 primes with per-pixel index enumeration: dimension 0 (base 2)
// and dimension 1 (base 3) of every index of a pixel fall in that pixel of a 2^j x 3^k grid, through the
// Chinese remainder theorem over the coprime scales, so drawing starts at dimension 2.
//
// Call SetResolution, then StartPixelSample before the first draw of every sample. Pixel coordinates are
// taken modulo 128 (negative ones to the non-negative remainder), so larger images repeat the pattern of
// their first 128 x 128 pixels. Dimensions 1024 to 65535 draw 0; the base is chosen by the low 16 bits of
// the dimension, so a sample drawing further starts over at base 2.
class HaltonSampler final : public Sampler
{
public:
    // Scales: the smallest powers 2^j >= min(width, 128) and 3^k >= min(height, 128), at least 1.
    void SetResolution(int width, int height) override;
    void StartPixelSample(int x, int y, uint64_t sampleIndex) override;

    // Each value lies in [0, OneMinusEpsilon]; each component uses up one dimension, in x, y, z order.
    float Next1D() override;
    glm::vec2 Next2D() override;
    glm::vec3 Next3D() override;

    // Implementation only API
    // axis 0 is the base-2 width, axis 1 the base-3 height. Requires axis 0 or 1.
    int32_t GetBaseScale(int axis) const;
    int32_t GetBaseExponent(int axis) const;
    // baseScale(0) * baseScale(1): consecutive samples of one pixel lie this far apart in the sequence.
    uint64_t GetSampleStride() const { return m_iSampleStride; }
    // The global Halton index of the current sample.
    uint64_t GetIndex() const { return m_iIndex; }

private:
    // A sampler used before SetResolution behaves as one of 1 x 1 pixels: its index is the sample number.
    int32_t m_iDimension = 2;
    uint64_t m_iIndex = 0;
    uint64_t m_iPixelOffset = 0;
    uint64_t m_iSampleStride = 1;
    int64_t m_aMultInverse[2] = {0, 0};
    int32_t m_aBaseScales[2] = {1, 1};
    int32_t m_aBaseExponents[2] = {0, 0};
};
