#include "geometry/RadicalInverse.h"

#include "geometry/Primes.h"
#include "geometry/Sampler.h"

#include <QtGlobal>

#include <algorithm>
#include <array>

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

__extension__ typedef unsigned __int128 Uint128;

// Division by a prime through a multiplication and shifts, as compilers divide by a constant: several times
// faster than a division by a variable, and exact for every 64-bit index. A table row per prime rather than a
// compiled function per prime keeps this file quick to compile.
struct sPrimeDivisor
{
    uint64_t base = 0;
    uint64_t multiplier = 0;
    uint32_t shift = 0;
    // The multiplier a prime needs may not fit in 64 bits; then the quotient takes Granlund and Montgomery's
    // round-up step, two operations longer.
    bool roundUp = false;
    float inverseBase = 0.0f;
};

constexpr sPrimeDivisor MakePrimeDivisor(uint64_t base)
{
    // bits = ceil(log2(base)), so 2^(bits - 1) < base <= 2^bits.
    uint32_t bits = 0;
    while ((uint64_t(1) << bits) < base)
        ++bits;
    sPrimeDivisor divisor;
    divisor.base = base;
    divisor.inverseBase = 1.0f / float(base);
    // With multiplier = (2^(64 + shift) + error) / base and error <= 2^shift, the product's excess over
    // index / base stays below 1 / base, so the quotient is exact.
    for (uint32_t shift = 0; shift <= bits; ++shift) {
        const Uint128 power = Uint128(1) << (64 + shift);
        const Uint128 multiplier = (power + base - 1) / base;
        if (multiplier >> 64 == 0 && multiplier * base - power <= (Uint128(1) << shift)) {
            divisor.multiplier = uint64_t(multiplier);
            divisor.shift = shift;
            return divisor;
        }
    }
    divisor.multiplier = uint64_t(((Uint128((uint64_t(1) << bits) - base) << 64) / base) + 1);
    divisor.shift = bits - 1;
    divisor.roundUp = true;
    return divisor;
}

constexpr std::array<sPrimeDivisor, PrimeCount> MakePrimeDivisors()
{
    std::array<sPrimeDivisor, PrimeCount> divisors{};
    for (int dimension = 0; dimension < PrimeCount; ++dimension)
        divisors[dimension] = MakePrimeDivisor(uint64_t(Primes[dimension]));
    return divisors;
}

constexpr std::array<sPrimeDivisor, PrimeCount> PrimeDivisors = MakePrimeDivisors();

template <bool RoundUp>
uint64_t Divide(uint64_t index, const sPrimeDivisor& divisor)
{
    const uint64_t high = uint64_t((Uint128(index) * divisor.multiplier) >> 64);
    if (RoundUp)
        return (high + ((index - high) >> 1)) >> divisor.shift;
    return high >> divisor.shift;
}

template <bool RoundUp, typename DigitMap>
float ReverseDigits(uint64_t index, const sPrimeDivisor& divisor, DigitMap mapDigit)
{
    const uint64_t base = divisor.base;
    uint64_t reversed = 0;
    float scale = 1.0f;
    while (index != 0) {
        const uint64_t next = Divide<RoundUp>(index, divisor);
        reversed = reversed * base + mapDigit(index - next * base);
        scale *= divisor.inverseBase;
        index = next;
    }
    return std::min(float(reversed) * scale, OneMinusEpsilon);
}

template <typename DigitMap>
float ReversePrimeDigits(uint64_t index, const sPrimeDivisor& divisor, DigitMap mapDigit)
{
    if (divisor.roundUp)
        return ReverseDigits<true>(index, divisor, mapDigit);
    return ReverseDigits<false>(index, divisor, mapDigit);
}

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
    return ReversePrimeDigits(index, PrimeDivisors[tableIndex], PlainDigits{});
}

float ScrambledRadicalInverse(int dimension, uint64_t index, const uint16_t* permutation)
{
    const uint32_t tableIndex = TableIndex(dimension);
    if (tableIndex >= uint32_t(PrimeCount))
        return 0.0f;
    Q_ASSERT(permutation);
    return ReversePrimeDigits(index, PrimeDivisors[tableIndex], PermutedDigits{permutation});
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
