#pragma once

#include <cstdint>
#include <cstring>

// Maps a float's bits to a word whose unsigned order is the float order, with -0.0 == +0.0 and every NaN one
// word above +inf: equal words mean equal values, and the words hash and sort alike on any input.
inline uint32_t OrderedFloatBits(uint32_t bits)
{
    const uint32_t magnitude = bits & 0x7FFFFFFFu;
    uint32_t word = (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
    word = magnitude == 0 ? 0x80000000u : word;
    return magnitude > 0x7F800000u ? 0xFFC00000u : word;
}

inline uint32_t OrderedFloatWord(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return OrderedFloatBits(bits);
}
