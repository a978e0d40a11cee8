#pragma once

#include <cstdint>

// The colours of the picture benchmarks' generated pictures: a smooth ramp per channel with about 1 % of noise, so
// that files of them compress about as photos do. Red runs along x, green along y, blue along the diagonal; the
// values are 0..1 before the noise. The noise depends on the position alone, so a bitmap stored bottom row first
// and a picture stored top row first hold the same values whatever order they are filled in.
inline float RampValue(int x, int y, int channel, int side)
{
    uint32_t hash = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(channel) * 2246822519u;
    hash = (hash ^ (hash >> 13)) * 1274126177u;
    hash ^= hash >> 16;
    const float noise = float(hash) / 4294967296.0f - 0.5f;
    const float along = channel == 0 ? float(x) : channel == 1 ? float(y) : 0.5f * float(x + y);
    return along / float(side - 1) + 0.02f * noise;
}

// The same as a byte, clamped and truncated.
inline uint8_t RampByte(int x, int y, int channel, int side)
{
    const float value = RampValue(x, y, channel, side);
    return uint8_t((value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value) * 255.0f);
}
