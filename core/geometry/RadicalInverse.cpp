#include "geometry/RadicalInverse.h"

#include "geometry/Primes.h"
#include "geometry/Sampler.h"

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

namespace {

struct PlainDigits
{
    uint64_t operator()(uint64_t digit) const { return digit; }
};

struct PermutedDigits
{
    const uint16_t* permutation;
    uint64_t operator()(uint64_t digit) const { return permutation[digit]; }
};

// One instance per prime, so that the division and the reciprocal are compile-time constants: a division
// by a constant compiles to a multiplication, several times faster than a division by a variable.
template <uint64_t Base, typename DigitMap>
float ReverseDigits(uint64_t index, DigitMap mapDigit)
{
    constexpr float inverseBase = 1.0f / float(Base);
    uint64_t reversed = 0;
    float scale = 1.0f;
    while (index != 0) {
        const uint64_t next = index / Base;
        reversed = reversed * Base + mapDigit(index - next * Base);
        scale *= inverseBase;
        index = next;
    }
    return std::min(float(reversed) * scale, OneMinusEpsilon);
}

template <std::size_t Dimension>
float PlainOfDimension(uint64_t index, const uint16_t* /*permutation*/)
{
    return ReverseDigits<uint64_t(Primes[Dimension])>(index, PlainDigits{});
}

template <std::size_t Dimension>
float PermutedOfDimension(uint64_t index, const uint16_t* permutation)
{
    return ReverseDigits<uint64_t(Primes[Dimension])>(index, PermutedDigits{permutation});
}

using DimensionFunction = float (*)(uint64_t index, const uint16_t* permutation);
using DimensionTable = std::array<DimensionFunction, PrimeCount>;

template <std::size_t... Dimensions>
constexpr DimensionTable PlainTable(std::index_sequence<Dimensions...>)
{
    return {{&PlainOfDimension<Dimensions>...}};
}

template <std::size_t... Dimensions>
constexpr DimensionTable PermutedTable(std::index_sequence<Dimensions...>)
{
    return {{&PermutedOfDimension<Dimensions>...}};
}

constexpr DimensionTable PlainFunctions = PlainTable(std::make_index_sequence<PrimeCount>());
constexpr DimensionTable PermutedFunctions = PermutedTable(std::make_index_sequence<PrimeCount>());

// Only the low 16 bits choose the base, so a dimension counter that runs past 65535 starts over at base 2.
uint32_t TableIndex(int dimension)
{
    return uint16_t(dimension);
}

template <typename DigitMap>
float SumDigits(int base, uint64_t index, DigitMap mapDigit)
{
    Q_ASSERT(base >= 2);
    const uint64_t divisor = uint64_t(base);
    const float inverseBase = 1.0f / float(base);
    float factor = inverseBase;
    float sum = 0.0f;
    while (index != 0) {
        const uint64_t next = index / divisor;
        sum += float(mapDigit(index - next * divisor)) * factor;
        factor *= inverseBase;
        index = next;
    }
    return std::min(sum, OneMinusEpsilon);
}

} // namespace

float RadicalInverse(int dimension, uint64_t index)
{
    const uint32_t tableIndex = TableIndex(dimension);
    if (tableIndex >= uint32_t(PrimeCount))
        return 0.0f;
    return PlainFunctions[tableIndex](index, nullptr);
}

float ScrambledRadicalInverse(int dimension, uint64_t index, const uint16_t* permutation)
{
    const uint32_t tableIndex = TableIndex(dimension);
    if (tableIndex >= uint32_t(PrimeCount))
        return 0.0f;
    Q_ASSERT(permutation);
    return PermutedFunctions[tableIndex](index, permutation);
}

float RadicalInverseBase(int base, uint64_t index)
{
    return SumDigits(base, index, PlainDigits{});
}

float ScrambledRadicalInverseBase(int base, uint64_t index, const uint16_t* permutation)
{
    Q_ASSERT(permutation);
    return SumDigits(base, index, PermutedDigits{permutation});
}

float NextHalton(int base, float x)
{
    Q_ASSERT(base >= 2);
    // In double, so that the margin against rounding in x is not lost below float precision.
    const double headroom = 1.0 - double(x) - 1e-10;
    const double step = 1.0 / double(base);
    if (headroom > step)
        return float(double(x) + step);
    double digit = step;
    double nextDigit = digit * step;
    while (headroom <= nextDigit) {
        digit = nextDigit;
        nextDigit = digit * step;
    }
    return float(double(x) + digit + nextDigit - 1.0);
}

uint64_t InverseRadicalInverse(int base, uint64_t value, uint64_t digitCount)
{
    Q_ASSERT(base >= 2);
    const uint64_t divisor = uint64_t(base);
    uint64_t inverse = 0;
    for (uint64_t digit = 0; digit < digitCount; ++digit) {
        const uint64_t next = value / divisor;
        inverse = inverse * divisor + (value - next * divisor);
        value = next;
    }
    return inverse;
}
