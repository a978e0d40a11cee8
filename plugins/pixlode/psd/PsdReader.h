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

// Where a file's composite image lies, as ReadPsdLayout finds it: every check ParsePsd makes before it takes pixel
// memory has passed, and none is taken.
struct PsdLayout
{
    PsdPicture picture; // without pixels
    bool runLength = false;
    // Raw: the planes one after the other. Run-length: the packed rows, channel after channel.
    const uchar* imageData = nullptr;
    size_t imageBytes = 0;
    // Run-length: each row's packed size, 2 big-endian bytes, channel after channel.
    const uchar* rowSizes = nullptr;
};

// Reads a whole PSD file held in memory. Throws std::runtime_error with "Wrong size PSD image file" (fewer than 26
// bytes), "Wrong format PSD image file" (no "8BPS"), "Bitmap not supported" (raw bitmap mode at depth 8, 16 or 32),
// "Unsupported PSD format %1, bits per channel %2, channels %3" (indexed mode, or fewer channels than the mode has
// colours), "Can't allocate memory for %1x%2 image", or "PSD image loading error: error in " followed by
// "file header", "image resource", "mask info" or "image data". Sizes are capped by PixlodeLimits, and pixel
// memory is only taken when the bytes left can fill it.
PsdPicture ParsePsd(const uchar* data, size_t size);

// Everything ParsePsd reads but the pixels; throws as ParsePsd does for all but the pixel data itself (a run-length
// stream that ends early or overruns its plane) and the pixel memory. The layout points into the data.
PsdLayout ReadPsdLayout(const uchar* data, size_t size);

// Decodes the composite image a row at a time straight from the file's bytes, so that blocks of rows can go to
// several threads at once and into any memory: the picture handed out, or a row's worth of scratch. A row's pixels
// are laid out as PsdPicture's, but only the first channelCount channels are written, pixelBytes apart (at least
// their size). Rows of run-length data are found by the file's table of packed row sizes, which is checked row by
// row: where a row does not unpack to exactly one row from exactly its bytes, DecodeRow says so, and only ParsePsd,
// which reads each plane as a single stream, tells what the file holds. Const calls share nothing, so any thread may
// make them at once.
class PsdRowDecoder
{
public:
    static constexpr quint32 RowsPerBlock = 32;

    // Where a block's next row of each channel starts; made by StartBlock, moved on by DecodeRow.
    struct sCursor
    {
        quint32 row = 0;
        std::vector<size_t> offsets;  // run-length only: into the layout's image data, every channel's
        std::vector<uchar> packedRow; // run-length only: scratch for one channel's row
    };

    // The layout must outlive the decoder. channelCount is at most the file's.
    PsdRowDecoder(const PsdLayout& layout, int channelCount);

    quint32 GetBlockCount() const;
    sCursor StartBlock(quint32 block) const;
    // Writes the cursor's row and moves to the next; every channel of a run-length row is checked, kept or not.
    // False when a run-length row does not decode on its own, with the pixels written so far left.
    bool DecodeRow(sCursor& cursor, uchar* pixels, size_t pixelBytes) const;

private:
    const PsdLayout& m_layout;
    int m_iChannelCount;
    quint32 m_iBlockCount;
    // Run-length: the offset of each block's first row, channel after channel.
    std::vector<size_t> m_aBlockStarts;
};

// The channels that a mode's colours take: 3 for RGB and Lab, 4 for CMYK, 1 for the others.
int PsdColourChannelCount(int mode);

// The refusal of a picture whose pixel memory cannot be had.
QString PsdOutOfMemoryText(quint32 width, quint32 height);

// The refusal of a colour mode, depth and channel count that the plug-in cannot turn into a picture.
QString PsdUnsupportedFormatText(int mode, int depth, int channelCount);
