#pragma once

#include "geometry/Sampler.h"
#include "geometry/SobolMatrices.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// The Sobol sequence with per-pixel index enumeration: dimensions 0 and 1 of a sample's index fall in the
// sample's own pixel of a 2^m x 2^m grid, so the pixel position uses them up and drawing starts at
// dimension 2. Values come from SobolMatrices.h with the scramble word XORed into their 32 bits.
//
// Call SetResolution, then StartPixelSample before the first draw of every sample. Out-of-range input is
// folded back into the tables rather than refused:
// - the grid exponent m is clamped to [1, 25], so sizes below 2 behave as 2 and above 2^25 as 2^25;
// - pixel coordinates are taken modulo the resolution (negative ones too, through their two's complement);
// - the sample number is taken modulo 2^(52 - 2m), so every index stays below 2^52;
// - a sample that has drawn dimension 1023 goes on at dimension 2.
class SobolSampler final : public Sampler
{
public:
    // Every sampler of the program uses this word; its value is arbitrary.
    static constexpr uint64_t DefaultScramble = 0x9e3779b97f4a7c15;

    // A scramble of 0 gives the plain Sobol sequence.
    explicit SobolSampler(uint64_t scramble = DefaultScramble);

    // Resolution = the larger side rounded up to a power of two, then clamped to [2, 2^25].
    void SetResolution(int width, int height) override;
    // Finds the sampleIndex-th index whose dimensions 0 and 1 lie in pixel (x, y) and starts at dimension 2.
    void StartPixelSample(int x, int y, uint64_t sampleIndex) override;

    // Each value lies in [0, OneMinusEpsilon]; each component uses up one dimension, in x, y, z order.
    float Next1D() override;
    glm::vec2 Next2D() override;
    glm::vec3 Next3D() override;

    // Implementation only API
    float GetResolution() const { return m_fResolution; }
    int GetLog2Resolution() const { return m_iLog2Resolution; }
    // The global Sobol index of the current sample, below 2^52.
    uint64_t GetIndex() const { return m_iIndex; }

private:
    // Four generator columns side by side, so that one vector operation handles four index bits (the vector
    // extension GCC and Clang share: SSE2 on x86-64, NEON on ARM).
    using ColumnLanes = uint32_t __attribute__((vector_size(16)));
    static constexpr int LaneCount = 4;
    static constexpr int ColumnGroupCount = 32 / LaneCount;

    // The columns of the next dimension to draw.
    const uint32_t (*m_pDimensionColumns)[SobolMatrixColumnCount] = SobolGeneratorMatrices + 2;
    uint64_t m_iScramble;
    uint64_t m_iIndex = 0;
    // The smallest grid the tables hold, so that a sampler started before SetResolution stays inside them.
    float m_fResolution = 2.0f;
    int m_iLog2Resolution = 1;
    // Lane k of group g is all ones when bit 4g + k of the index is set: every draw of a sample selects the
    // same columns, so the selection is made once per sample. Only the low 32 bits count, as generator
    // columns 32 to 51 are zero.
    ColumnLanes m_aColumnMasks[ColumnGroupCount] = {};
    // Groups up to the index's highest set bit; the others would only add zeros.
    int m_iColumnGroupCount = 0;
};

// Defined here so that callers holding a SobolSampler, not a Sampler, get it inlined: a call would add
// about a third to its cost.
inline float SobolSampler::Next1D()
{
    const uint32_t* columns = *m_pDimensionColumns;
    const auto group = [&](int index) {
        ColumnLanes lanes;
        std::memcpy(&lanes, columns + LaneCount * index, sizeof lanes);
        return lanes & m_aColumnMasks[index];
    };
    ColumnLanes sum = {uint32_t(m_iScramble), 0, 0, 0};
    // Unrolled by hand: the count is the same for every draw of a sample, so the jump is predicted, while a
    // loop's own bookkeeping would cost as much as the sums.
    // clang-format off
    switch (m_iColumnGroupCount) {
    case 8: sum ^= group(7); [[fallthrough]];
    case 7: sum ^= group(6); [[fallthrough]];
    case 6: sum ^= group(5); [[fallthrough]];
    case 5: sum ^= group(4); [[fallthrough]];
    case 4: sum ^= group(3); [[fallthrough]];
    case 3: sum ^= group(2); [[fallthrough]];
    case 2: sum ^= group(1); [[fallthrough]];
    case 1: sum ^= group(0); [[fallthrough]];
    default: break;
    }
    // clang-format on
    // The shuffle GCC (from version 12) and Clang both take; on x86-64 each is one pshufd.
    sum ^= __builtin_shufflevector(sum, sum, 2, 3, 0, 1);
    sum ^= __builtin_shufflevector(sum, sum, 1, 0, 3, 2);
    if (++m_pDimensionColumns == SobolGeneratorMatrices + SobolDimensionCount)
        m_pDimensionColumns = SobolGeneratorMatrices + 2;
    return std::min(float(sum[0]) * 0x1p-32f, OneMinusEpsilon);
}
