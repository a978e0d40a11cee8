#pragma once

#include "BaseLoader.h"

#include "IImage.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <vector>

class IImageManager;

// Picture files and pictures written in memory by the raster tests, with FreeImage (as any other program would write
// them) or byte by byte where a header must claim what no encoder writes.
namespace RasterFixtures {

// A FIT_BITMAP of 8, 24 or 32 bits per pixel; bytes holds the rows top down, pixels in FreeImage's B, G, R(, A)
// order (or indices for 8 bits), no padding. An 8-bit bitmap starts with FreeImage's grey palette.
BitmapPtr MakeBitmap(int width, int height, int bitsPerPixel, const std::vector<uint8_t>& bytes);
// A float RGB (3 channels) or RGBA (4) bitmap, values top down.
BitmapPtr MakeFloatBitmap(int width, int height, int channelCount, const std::vector<float>& values);
void AttachProfile(FIBITMAP* bitmap, const QByteArray& profile);
// The file as FreeImage writes it with these flags.
QByteArray Write(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format, int flags = 0);
// FreeImage's own decoding, for looking at what a saver wrote; null when it fails.
BitmapPtr Read(const QByteArray& file, FREE_IMAGE_FORMAT format, int flags = 0);

// An RGBA PNG (colour type 6) even when every alpha is 255, which FreeImage would write as RGB. rgba holds the
// rows top down.
QByteArray RgbaPng(int width, int height, const std::vector<uint8_t>& rgba);

// Serialised profiles.
QByteArray ProfileBytes(cmsHPROFILE profile);
QByteArray LinearGrayProfile();
QByteArray LinearRgbProfile();
QByteArray SRGBProfile();

// A CMYK JPEG as print software writes it: ink values stored inverted (0 is full ink) and the Adobe APP14 marker.
// ink holds C, M, Y, K per pixel, rows top down.
QByteArray CmykJpeg(int width, int height, const std::vector<uint8_t>& ink);
// What a JPEG file says about itself.
struct sJpegHeader
{
    int componentCount = 0;
    int firstLuminanceQuantiser = 0; // the DC entry of table 0
};
sJpegHeader ReadJpegHeader(const QByteArray& file);

// A one-strip, uncompressed, little-endian TIFF of 8-bit samples, laid out as small writers lay it out: grey
// (photometric 1, black at zero) or indices into a palette (photometric 3). The tags that may be left out are written
// only when asked for.
struct sTiffStrip
{
    int width = 0;
    int height = 0;
    int photometric = 1;
    int samplesPerPixel = 0;      // the SamplesPerPixel tag, left out when 0 (the format's default is 1)
    int extraSample = -1;         // the ExtraSamples tag's one value, left out when negative
    std::vector<uint8_t> samples; // rows top down, all samples of a pixel together
    std::vector<uint8_t> palette; // photometric 3: 256 entries of R, G, B
};
QByteArray StripTiff(const sTiffStrip& tiff);

// A BMP of run-length pixels as written by hand: an information header of 40 bytes declaring compression 1 (8 bits a
// pixel) or 2 (4 bits), the palette (R, G, B per entry, its count as the colours used) and the stream as given.
QByteArray RunLengthBmp(int width, int height, int bitsPerPixel, const std::vector<uint8_t>& palette,
                        const std::vector<uint8_t>& stream);

// Headers claiming a size, followed by too little data for it.
QByteArray PngHeader(quint32 width, quint32 height);
QByteArray BmpHeader(qint32 width, qint32 height);

// A picture holding the given components, rows top down.
std::shared_ptr<IImage> MakePicture(IImageManager& manager, int width, int height, IImage::eFormat format,
                                    const std::vector<uint8_t>& bytes);
std::shared_ptr<IImage> MakeFloatPicture(IImageManager& manager, int width, int height, IImage::eFormat format,
                                         const std::vector<float>& values);
// Component i of the picture's data.
int ByteAt(const std::shared_ptr<IImage>& picture, size_t index);
float FloatAt(const std::shared_ptr<IImage>& picture, size_t index);

} // namespace RasterFixtures
