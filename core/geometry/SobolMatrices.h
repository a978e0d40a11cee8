#pragma once

#include <QtGlobal>

#include <cstdint>

// The constant tables of the Sobol sequence, generated once by generate_sobol_matrices.py beside this file
// (see SobolMatrices.cpp for their source), and the one read every draw makes of them.

constexpr int SobolDimensionCount = 1024;
// A Sobol index may use this many bits; the sampler keeps its indices below 2^52.
constexpr int SobolMatrixColumnCount = 52;
// The pixel tables cover grids of 2^m x 2^m cells for m from 1 to 25; row m - 1 holds exponent m.
constexpr int SobolMinResolutionExponent = 1;
constexpr int SobolMaxResolutionExponent = 25;
constexpr int SobolResolutionExponentCount = SobolMaxResolutionExponent - SobolMinResolutionExponent + 1;

// Column c of dimension d is the 32-bit direction number v(c + 1) of Joe and Kuo's numbers; dimension 0 is
// the van der Corput sequence (column c = 2^(31 - c)). Columns 32 to 51 are zero: the samples have 32
// bits, so the sequence repeats after 2^32 indices.
extern const uint32_t SobolGeneratorMatrices[SobolDimensionCount][SobolMatrixColumnCount];

// The two pixel tables measure dimensions 0 and 1 to 64 bits, not to the 32 the samples keep: 2^32 points
// cannot fill the 2^34 cells of the grid for m = 17, while the wider sequence puts one index in every cell
// for each m up to 25. For indices below 2^32 both give the same cells.

// Row m - 1, column c: how index bit 2m + c moves a sample's cell in the 2^m x 2^m grid that dimensions 0
// (column, high m bits of the cell) and 1 (row, low m bits) divide the unit square into; zero from 2m + c = 52.
extern const uint64_t SobolIntervalMatrices[SobolResolutionExponentCount][SobolMatrixColumnCount];

// Row m - 1, column c < 2m: the index below 2^(2m) whose cell is 2^c, so that XORing the columns of a
// cell's set bits gives the one index below 2^(2m) in that cell. Columns from 2m on are zero.
extern const uint64_t SobolInverseIntervalMatrices[SobolResolutionExponentCount][SobolMatrixColumnCount];

// The unscrambled 32-bit sample of the dimension for the index: the XOR of the dimension's columns at the
// index's set bits. Requires dimension < 1024 and index < 2^52.
inline uint32_t SobolSample(uint32_t dimension, uint64_t index)
{
    Q_ASSERT(dimension < uint32_t(SobolDimensionCount) && index >> SobolMatrixColumnCount == 0);
    const uint32_t* columns = SobolGeneratorMatrices[dimension];
    uint32_t sample = 0;
    for (; index != 0; index &= index - 1)
        sample ^= columns[__builtin_ctzll(index)];
    return sample;
}
