#pragma once

#include <QtGlobal>

// What a picture file may ask of us before any pixel memory is taken. Every decoder checks a claimed size here
// first, so a hostile header cannot start a runaway allocation.
namespace PixlodeLimits {
constexpr qint64 MaxSide = 65536;
constexpr qint64 MaxPixels = qint64(1) << 28;
constexpr int MaxPsdChannels = 56;
// All planes of one PSD file together.
constexpr qint64 MaxPsdPlaneBytes = qint64(1) << 30;
// A run-length plane cannot expand more than this against the bytes that would have to encode it.
constexpr qint64 MaxPsdRunLengthExpansion = 64;

inline bool IsAcceptedSize(qint64 width, qint64 height)
{
    return width >= 1 && height >= 1 && width <= MaxSide && height <= MaxSide && width * height <= MaxPixels;
}
} // namespace PixlodeLimits
