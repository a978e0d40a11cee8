#pragma once

#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <memory>
#include <vector>

// The merged composite of a PSD file, as ParsePsd hands it to the loader. Layers are never read.
struct PsdPicture
{
    // The colour modes as the file numbers them.
    enum eMode
    {
        Bitmap = 0,
        Grey = 1,
        Indexed = 2,
        RGB = 3,
        CMYK = 4,
        Multichannel = 7,
        Duotone = 8,
        Lab = 9
    };

    // Drops each pixel's channels beyond wantedCount, in place, and sets channelCount to it when there are more.
    // False, with nothing changed, for a depth other than 8, 16 or 32 or fewer than minimumCount channels.
    bool KeepChannels(int minimumCount, int wantedCount);

    // Pixel after pixel, rows top to bottom, the channelCount samples of a pixel consecutive; samples are
    // unsigned 8 or 16 bits or 32-bit floats by depth, in native byte order. CMYK inks at depth 8 and 16 are
    // turned back from the file's inverted form (0 is no ink).
    std::unique_ptr<uchar[]> pixels;
    quint32 width = 0;
    quint32 height = 0;
    quint16 channelCount = 0;
    quint16 depth = 0; // bits per channel
    quint16 mode = 0;  // eMode
    // The file's ICC profile, empty when it has none.
    std::vector<uchar> iccProfile;
    // Dots per inch from the resolution resource, 72 without it.
    float horizontalResolution = 72.0f;
    float verticalResolution = 72.0f;
};

// Reads a whole PSD file held in memory. Throws std::runtime_error with "Wrong size PSD image file" (fewer than 26
// bytes), "Wrong format PSD image file" (no "8BPS"), "Bitmap not supported" (raw bitmap mode at depth 8, 16 or 32),
// "Unsupported PSD format %1, bits per channel %2, channels %3" (indexed mode, or fewer channels than the mode has
// colours), "Can't allocate memory for %1x%2 image", or "PSD image loading error: error in " followed by
// "file header", "image resource", "mask info" or "image data". Sizes are capped by PixlodeLimits, and pixel
// memory is only taken when the bytes left can fill it.
PsdPicture ParsePsd(const uchar* data, size_t size);

// The channels that a mode's colours take: 3 for RGB and Lab, 4 for CMYK, 1 for the others.
int PsdColourChannelCount(int mode);

// The refusal of a picture whose pixel memory cannot be had.
QString PsdOutOfMemoryText(quint32 width, quint32 height);

// The refusal of a colour mode, depth and channel count that the plug-in cannot turn into a picture.
QString PsdUnsupportedFormatText(int mode, int depth, int channelCount);
