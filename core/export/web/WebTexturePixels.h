#pragma once

#include "IImage.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

// The pixel rules of the web export's textures, free functions over buffers: sizes, the grey test, RGBE, the
// thumbnail of an encoded picture, the encoding choice, GL codes and the log lines.

// GL codes the player hands to texImage2D.
enum eWebGl : qint32
{
    WebGlLuminance = 0x1909,
    WebGlRgb = 0x1907,
    WebGlRgba = 0x1908,
    WebGlUnsignedByte = 0x1401,
    WebGlUnsignedShort = 0x1403,
    WebGlFloat = 0x1406
};

// Listed pictures may keep this much per side; others take maxTextureSize.
constexpr int WebWhiteListedTextureLimit = 8192;
// The raw texel bytes of one export's textures together (raw and RGBE blocks, cube faces, thumbnails), which a page
// decodes before it shows anything: a listed float RGBA picture (16 bytes a texel) fills it. The player refuses a
// scene holding more, so the exporter writes none.
constexpr qint64 WebRawTexelMaximumBytes = qint64(WebWhiteListedTextureLimit) * WebWhiteListedTextureLimit * 16;

// Savings below this many bytes are not worth a JPEG (and a picture this small is not worth trying one).
constexpr qint64 WebJpegMinimumSaving = 4096;

qint32 WebGlFormat(IImage::eFormat format);
qint32 WebGlType(IImage::eDataType type);
int WebChannelCount(IImage::eFormat format);
int WebBytesPerChannel(IImage::eDataType type);

// Width x height x channels x bytes per channel; 0 for a picture without pixels.
qint64 WebPixelBytes(const IImage& image);

// 8192 when fileName is one of whiteList (exact, case-sensitive), else maxTextureSize.
int WebTextureSizeLimit(const QString& fileName, const QStringList& whiteList, int maxTextureSize);

// Each side NearestPowerOfTwo of the picture's, then at most limit.
QSize WebTextureSize(int width, int height, int limit);

// Whether no pixel's red, green and blue differ pairwise by more than 4; true for no pixels. rgb holds
// pixelCount interleaved triples.
bool IsNearlyGrey(const uint8_t* rgb, size_t pixelCount);

// Shared-exponent RGB: 4 bytes per pixel of pixelCount interleaved float triples into destination. A channel that is
// negative or not finite counts as 0, an infinite one as the largest float, so no conversion sees NaN.
void EncodeRgbe(const float* rgb, size_t pixelCount, uint8_t* destination);

// At most 16 x 16 texels of channels bytes, each the integer mean of its cell of width / tw by height / th pixels;
// the remainder rows and columns are not read. Empty when a side is below 1 or channels is not 1 to 4.
QByteArray MakeThumbnail(const uint8_t* pixels, int width, int height, int channels);

// Whether a JPEG is worth encoding against a PNG (or raw payload) of candidateSize bytes.
bool ShouldTryJpeg(qint64 candidateSize, IImage::eFormat format, bool haveJpegSaver);

// Whether an encoded JPEG (empty when its encoder failed) replaces the candidate.
bool JpegWins(qint64 jpegSize, qint64 candidateSize);

// How one picture's pixels are stored.
enum class eWebTextureEncoding
{
    Raw,  // compressed pixel bytes
    Hdr,  // compressed RGBE
    Png,  // a file in the texture data, a thumbnail in the block
    Jpeg, // likewise
};

// "Save texture WxHxB: S name", with "HDR ", "png " or "jpeg " before "texture"; those three write the file name
// HTML-escaped, the raw line as it is.
QString WebTextureLogLine(eWebTextureEncoding encoding, int width, int height, int bits, qint64 size,
                          const QString& fileName);
