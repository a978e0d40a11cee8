/*
 * Supplies the raster tests with pictures, encoded files and ICC profiles, and with small readers
 * for checking results. Ordinary files come from FreeImage, Qt or libjpeg, while the PNG, TIFF and
 * BMP files that need exact control over their fields are put together byte by byte with the
 * append helpers. Pixels for bitmaps and encoded pictures are passed top row first, and the bitmap
 * builders turn them over for FreeImage's bottom-up storage. The functions keep no state between
 * calls. Failures in building a fixture are mostly reported by exceptions, but Read hands back a
 * null bitmap instead.
 */
#include "RasterFixtures.h"

#include "IImageManager.h"

#include <QBuffer>
#include <QColor>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

// jpeglib.h wants FILE and size_t declared first.
#include <jpeglib.h>

namespace {

// Most significant byte first, as PNG stores its numbers: 258 becomes 00 00 01 02.
void AppendBigEndian(QByteArray& bytes, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char((value >> shift) & 0xFF));
}

// Writes the low byteCount bytes, least significant first, as the TIFF and BMP files here need:
// 2835 in four bytes becomes 13 0B 00 00. Higher bytes are dropped silently, and byteCount must
// not exceed 4.
void AppendLittleEndian(QByteArray& bytes, quint32 value, int byteCount)
{
    for (int index = 0; index < byteCount; ++index)
        bytes.append(char((value >> (8 * index)) & 0xFF));
}

// Works out the CRC-32 that ends each PNG chunk, one bit at a time without a table. PNG requires
// both the all-ones start and the final inversion.
quint32 Crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char byte : bytes) {
        // Where char is signed, a byte such as 0x89 would spread ones over the upper 24 bits
        // without this cast.
        crc ^= quint8(byte);
        // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the
        // polynomial is applied only when the bit shifted out was 1.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The length counts the data alone, while the CRC covers type and data but not the length. An
// empty chunk such as IEND therefore still has a CRC, taken over its four letters.
void AppendPngChunk(QByteArray& file, const char* type, const QByteArray& data)
{
    AppendBigEndian(file, quint32(data.size()));
    const QByteArray typed = QByteArray(type) + data;
    file.append(typed);
    AppendBigEndian(file, Crc32(typed));
}

// libjpeg's default handler ends the process; a fixture failure should end the test instead.
[[noreturn]] void ThrowJpegError(j_common_ptr info)
{
    char message[JMSG_LENGTH_MAX];
    info->err->format_message(info, message);
    // The exception keeps its own copy of the text, so the local buffer may go out of scope.
    throw std::runtime_error(message);
}

} // namespace

namespace RasterFixtures {

// Copies the bytes unchanged, so they must already be in FreeImage's channel order, and
// bitsPerPixel must be a multiple of 8. A size that does not match exactly throws.
BitmapPtr MakeBitmap(int width, int height, int bitsPerPixel, const std::vector<uint8_t>& bytes)
{
    BitmapPtr bitmap(FreeImage_Allocate(width, height, bitsPerPixel));
    const size_t rowBytes = size_t(width) * size_t(bitsPerPixel / 8);
    if (!bitmap || bytes.size() != rowBytes * size_t(height))
        throw std::invalid_argument("bitmap fixture");
    // FreeImage pads each row to a multiple of four bytes: three 24-bit pixels take 9 bytes here
    // but 12 in the bitmap. Copying row by row steps over the padding, and also reverses the row
    // order.
    for (int row = 0; row < height; ++row)
        std::memcpy(FreeImage_GetScanLine(bitmap.get(), height - 1 - row), bytes.data() + size_t(row) * rowBytes,
                    rowBytes);
    return bitmap;
}

BitmapPtr MakeFloatBitmap(int width, int height, int channelCount, const std::vector<float>& values)
{
    // Any count other than 4 allocates three floats per pixel, so channelCount has to be 3 or 4.
    BitmapPtr bitmap(FreeImage_AllocateT(channelCount == 4 ? FIT_RGBAF : FIT_RGBF, width, height));
    const size_t rowFloats = size_t(width) * size_t(channelCount);
    if (!bitmap || values.size() != rowFloats * size_t(height))
        throw std::invalid_argument("float bitmap fixture");
    for (int row = 0; row < height; ++row)
        std::memcpy(FreeImage_GetScanLine(bitmap.get(), height - 1 - row), values.data() + size_t(row) * rowFloats,
                    rowFloats * sizeof(float));
    return bitmap;
}

void AttachProfile(FIBITMAP* bitmap, const QByteArray& profile)
{
    // FreeImage asks for a writable pointer but stores its own copy of the profile, so this one
    // need not outlive the call.
    QByteArray copy = profile;
    FreeImage_CreateICCProfile(bitmap, copy.data(), long(copy.size()));
}

QByteArray Write(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format, int flags)
{
    const MemoryPtr stream(FreeImage_OpenMemory());
    BYTE* data = nullptr;
    DWORD size = 0;
    if (!FreeImage_SaveToMemory(format, bitmap, stream.get(), flags) ||
        !FreeImage_AcquireMemory(stream.get(), &data, &size))
        throw std::runtime_error("FreeImage could not write the fixture");
    // The acquired pointer refers to memory owned by the stream, so the bytes are copied out
    // before the stream is released.
    return QByteArray(reinterpret_cast<const char*>(data), int(size));
}

// Returns null when FreeImage cannot decode the file, so callers should check before using the
// bitmap.
BitmapPtr Read(const QByteArray& file, FREE_IMAGE_FORMAT format, int flags)
{
    // The memory stream reads this buffer in place. Declared before the stream, it is destroyed
    // after it.
    QByteArray copy = file;
    const MemoryPtr stream(FreeImage_OpenMemory(reinterpret_cast<BYTE*>(copy.data()), DWORD(copy.size())));
    return BitmapPtr(FreeImage_LoadFromMemory(format, stream.get(), flags));
}

QByteArray RgbaPng(int width, int height, const std::vector<uint8_t>& rgba)
{
    // This format is not premultiplied, so the colour of a fully transparent pixel survives. The
    // vector must hold width * height * 4 bytes, as its size is not checked.
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* pixel = rgba.data() + size_t(y * width + x) * 4;
            image.setPixelColor(x, y, QColor(pixel[0], pixel[1], pixel[2], pixel[3]));
        }
    }
    QByteArray file;
    QBuffer buffer(&file);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        throw std::runtime_error("Qt could not write the PNG fixture");
    return file;
}

// Takes ownership of the handle and closes it on every path, so callers must not use it
// afterwards. A null handle throws.
QByteArray ProfileBytes(cmsHPROFILE profile)
{
    const ProfilePtr owned(profile);
    cmsUInt32Number size = 0;
    // With no buffer, the call only reports the size needed; the second call fills the array.
    if (!owned || !cmsSaveProfileToMem(owned.get(), nullptr, &size))
        throw std::runtime_error("profile fixture");
    QByteArray bytes(int(size), '\0');
    cmsSaveProfileToMem(owned.get(), bytes.data(), &size);
    return bytes;
}

QByteArray LinearGrayProfile()
{
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), linear);
    // The profile holds its own copy of the curve, so the curve can be freed before the profile is
    // saved.
    cmsFreeToneCurve(linear);
    return ProfileBytes(profile);
}

QByteArray LinearRgbProfile()
{
    return ProfileBytes(BaseLoader::CreateLinearSRGBProfile());
}

QByteArray SRGBProfile()
{
    return ProfileBytes(cmsCreate_sRGBProfile());
}

// Encodes ink amounts, where 255 is full ink, as a CMYK JPEG in memory. The vector must hold width
// * height * 4 values.
QByteArray CmykJpeg(int width, int height, const std::vector<uint8_t>& ink)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    errors.error_exit = ThrowJpegError;
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer makes libjpeg allocate one with malloc. The pointer and size are
    // final only after jpeg_finish_compress, and the buffer is then ours to free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    // The defaults depend on in_color_space, so it has to be set first. They also overwrite other
    // settings, which is why colour space, marker and quality come after.
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, JCS_CMYK);
    info.write_Adobe_marker = TRUE;
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(size_t(width) * 4);
    for (int y = 0; y < height; ++y) {
        // Adobe's CMYK JPEGs hold inverted values, so no ink is stored as 255 and full ink as 0.
        for (size_t index = 0; index < row.size(); ++index)
            row[index] = JSAMPLE(255 - ink[size_t(y) * row.size() + index]);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    const QByteArray file(reinterpret_cast<const char*>(buffer), int(size));
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return file;
}

// Parses the markers up to the start of the image data and decodes no pixels. The catch block
// releases libjpeg's memory before passing on the error thrown by ThrowJpegError.
sJpegHeader ReadJpegHeader(const QByteArray& file)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    errors.error_exit = ThrowJpegError;
    jpeg_create_decompress(&info);
    sJpegHeader header;
    try {
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(file.constData()), (unsigned long)(file.size()));
        jpeg_read_header(&info, TRUE);
        header.componentCount = info.num_components;
        // Table 0 is the one libjpeg's encoder uses for luminance. Without it, the field keeps the
        // value the struct starts with.
        if (info.quant_tbl_ptrs[0])
            header.firstLuminanceQuantiser = info.quant_tbl_ptrs[0]->quantval[0];
    } catch (...) {
        jpeg_destroy_decompress(&info);
        throw;
    }
    jpeg_destroy_decompress(&info);
    return header;
}

// Builds a PNG that claims any size while staying 65 bytes long: the image data is the same
// whatever the width and height say.
QByteArray PngHeader(quint32 width, quint32 height)
{
    QByteArray file("\x89PNG\r\n\x1A\n", 8);
    QByteArray header;
    AppendBigEndian(header, width);
    AppendBigEndian(header, height);
    // The explicit length is needed because the literal contains zero bytes, at which QByteArray
    // would otherwise stop.
    header.append("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, deflate, no filter, no interlace
    AppendPngChunk(file, "IHDR", header);
    AppendPngChunk(file, "IDAT", QByteArray("\x78\x9C\x03\x00\x00\x00\x00\x01", 8));
    AppendPngChunk(file, "IEND", {});
    return file;
}

// Writes a little-endian TIFF with one directory and one strip, in the order header, directory,
// palette if there is one, pixels. A samplesPerPixel of 0 leaves that tag out, and a negative
// extraSample leaves out its tag.
QByteArray StripTiff(const sTiffStrip& tiff)
{
    struct sEntry
    {
        quint16 tag;
        quint16 type; // 3 SHORT, 4 LONG
        quint32 count;
        quint32 value; // the values themselves when they fit in four bytes, else their offset
    };
    constexpr quint16 Short = 3;
    constexpr quint16 Long = 4;
    const int samplesPerPixel = std::max(tiff.samplesPerPixel, 1);
    const bool hasPalette = tiff.photometric == 3;
    // Must agree with the entries pushed below, since the offsets are worked out before the list
    // exists. With none of the optional tags there are 8 entries, and the pixels start at 8 + 2 +
    // 96 + 4 = 110.
    const int entryCount =
        8 + (tiff.samplesPerPixel > 0 ? 1 : 0) + (hasPalette ? 1 : 0) + (tiff.extraSample >= 0 ? 1 : 0);
    const quint32 paletteOffset = 8 + 2 + 12 * quint32(entryCount) + 4;
    const quint32 pixelOffset = paletteOffset + (hasPalette ? 3 * 256 * 2 : 0);
    std::vector<sEntry> entries = {
        {256, Short, 1, quint32(tiff.width)},
        {257, Short, 1, quint32(tiff.height)},
        // Two 8-bit samples fit in the entry as well.
        {258, Short, quint32(samplesPerPixel), samplesPerPixel == 1 ? 8u : 8u | (8u << 16)},
        {259, Short, 1, 1},
        {262, Short, 1, quint32(tiff.photometric)},
        {273, Long, 1, pixelOffset},
    };
    // TIFF wants its tags in ascending order, so each optional entry is added at its place instead
    // of at the end.
    if (tiff.samplesPerPixel > 0)
        entries.push_back({277, Short, 1, quint32(tiff.samplesPerPixel)});
    entries.push_back({278, Short, 1, quint32(tiff.height)});
    entries.push_back({279, Long, 1, quint32(tiff.samples.size())});
    if (hasPalette)
        entries.push_back({320, Short, 3 * 256, paletteOffset});
    if (tiff.extraSample >= 0)
        entries.push_back({338, Short, 1, quint32(tiff.extraSample)});

    QByteArray file("II");
    AppendLittleEndian(file, 42, 2);
    AppendLittleEndian(file, 8, 4);
    AppendLittleEndian(file, quint32(entries.size()), 2);
    for (const sEntry& entry : entries) {
        AppendLittleEndian(file, entry.tag, 2);
        AppendLittleEndian(file, entry.type, 2);
        AppendLittleEndian(file, entry.count, 4);
        AppendLittleEndian(file, entry.value, 4);
    }
    AppendLittleEndian(file, 0, 4); // no further directory
    if (hasPalette) {
        // All reds, then all greens, then all blues, in 16 bits.
        for (size_t channel = 0; channel < 3; ++channel) {
            // Multiplying by 257 stretches 8 bits to the full 16, taking 255 to 65535. The palette
            // comes in as RGB triples and must have 256 of them, or at() throws.
            for (size_t index = 0; index < 256; ++index)
                AppendLittleEndian(file, quint32(tiff.palette.at(index * 3 + channel)) * 257, 2);
        }
    }
    file.append(reinterpret_cast<const char*>(tiff.samples.data()), int(tiff.samples.size()));
    return file;
}

// Wraps an already run-length encoded stream in BMP headers. The stream is copied as it is, so the
// caller supplies its end codes too. The palette is given as RGB triples.
QByteArray RunLengthBmp(int width, int height, int bitsPerPixel, const std::vector<uint8_t>& palette,
                        const std::vector<uint8_t>& stream)
{
    const quint32 entryCount = quint32(palette.size() / 3);
    // Palette entries take four bytes in the file, so two colours put the pixels at 14 + 40 + 8 =
    // 62.
    const quint32 pixelOffset = 14 + 40 + entryCount * 4;
    QByteArray file("BM");
    AppendLittleEndian(file, pixelOffset + quint32(stream.size()), 4);
    AppendLittleEndian(file, 0, 4);
    AppendLittleEndian(file, pixelOffset, 4);
    AppendLittleEndian(file, 40, 4);
    AppendLittleEndian(file, quint32(width), 4);
    AppendLittleEndian(file, quint32(height), 4);
    AppendLittleEndian(file, 1, 2); // planes
    AppendLittleEndian(file, quint32(bitsPerPixel), 2);
    // Compression 1 means run lengths of 8-bit pixels and 2 of 4-bit pixels, so any depth other
    // than 8 is marked as the latter.
    AppendLittleEndian(file, bitsPerPixel == 8 ? 1 : 2, 4);
    AppendLittleEndian(file, quint32(stream.size()), 4);
    AppendLittleEndian(file, 2835, 4); // 72 dots per inch, both ways
    AppendLittleEndian(file, 2835, 4);
    AppendLittleEndian(file, entryCount, 4);
    AppendLittleEndian(file, 0, 4); // all colours important
    for (size_t entry = 0; entry < entryCount; ++entry) {
        for (size_t channel : {2, 1, 0})
            file.append(char(palette[entry * 3 + channel]));
        file.append('\0');
    }
    file.append(reinterpret_cast<const char*>(stream.data()), int(stream.size()));
    return file;
}

// Makes only the 54 header bytes of a 24-bit BMP, with no pixels after them, whatever size is
// claimed. A negative height, BMP's sign for top-down rows, keeps its bits in the cast: -2 is
// written as FE FF FF FF.
QByteArray BmpHeader(qint32 width, qint32 height)
{
    QByteArray file("BM");
    AppendLittleEndian(file, 54, 4); // file size
    AppendLittleEndian(file, 0, 4);
    AppendLittleEndian(file, 54, 4); // pixel offset
    AppendLittleEndian(file, 40, 4); // BITMAPINFOHEADER
    AppendLittleEndian(file, quint32(width), 4);
    AppendLittleEndian(file, quint32(height), 4);
    AppendLittleEndian(file, 1, 2);  // planes
    AppendLittleEndian(file, 24, 2); // bits per pixel
    // These six zero fields complete the 40-byte info header, from compression to the count of
    // important colours.
    for (int field = 0; field < 6; ++field)
        AppendLittleEndian(file, 0, 4);
    return file;
}

std::shared_ptr<IImage> MakePicture(IImageManager& manager, int width, int height, IImage::eFormat format,
                                    const std::vector<uint8_t>& bytes)
{
    // Only the pointer is passed on, so the vector must hold width * height * channels bytes;
    // nothing here compares the sizes.
    return manager.CreateImageFromData(width, height, bytes.data(), format, IImage::Byte);
}

std::shared_ptr<IImage> MakeFloatPicture(IImageManager& manager, int width, int height, IImage::eFormat format,
                                         const std::vector<float>& values)
{
    return manager.CreateImageFromData(width, height, values.data(), format, IImage::Float);
}

// The index counts bytes, not pixels, and is not checked against the size. The picture must hold
// bytes. Returning int makes a failed comparison print a number instead of a character.
int ByteAt(const std::shared_ptr<IImage>& picture, size_t index)
{
    return static_cast<const uint8_t*>(picture->GetData())[index];
}

// Here the index counts float components, and the picture must hold floats.
float FloatAt(const std::shared_ptr<IImage>& picture, size_t index)
{
    return static_cast<const float*>(picture->GetData())[index];
}

} // namespace RasterFixtures
