/*
 * Turns a picture in memory into the bytes of an image file. Each byte entry point names the one
 * pixel layout it accepts and hands over to a shared routine that checks the picture, copies its
 * rows into a FreeImage bitmap and passes that on for encoding; the float entry point follows the
 * same path but also undoes the sRGB curve. Encoding attaches a colour profile where the format
 * gets one, then lets FreeImage write through four callbacks into a growing byte array. Those
 * callbacks share one sink, made for each call, which holds the bytes and the current position.
 */
#include "BaseSaver.h"

#include "Exceptions.h"
#include "IImage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// The largest magnitude OpenEXR's half floats store without turning it into infinity.
constexpr float MaxHalfMagnitude = 65000.0f;

// Null is tested first because the later tests dereference the picture. The data type comes before
// the format, so a picture wrong in both is reported for its type.
void CheckImage(const QString& method, const std::shared_ptr<IImage>& image, IImage::eDataType type,
                const QString& wrongType, IImage::eFormat format, const QString& wrongFormat)
{
    const QString parameter = QStringLiteral("pImage");
    if (!image)
        throw InvalidParameterException(method, parameter, QStringLiteral("Image is null"));
    if (image->GetDataType() != type)
        throw InvalidParameterException(method, parameter, wrongType);
    if (image->GetFormat() != format)
        throw InvalidParameterException(method, parameter, wrongFormat);
}

// One of the three byte layouts: Gray, RGB or RGBA pictures as 8-, 24- or 32-bit bitmaps.
QByteArray SaveBytes(const QString& method, IImage::eFormat pictureFormat, const QString& wrongFormat,
                     FREE_IMAGE_FORMAT format, const std::shared_ptr<IImage>& image, int flags)
{
    CheckImage(method, image, IImage::Byte, QStringLiteral("Image data type is not 'byte'"), pictureFormat,
               wrongFormat);
    const int width = image->GetWidth();
    const int height = image->GetHeight();
    const int channelCount = pictureFormat == IImage::Gray ? 1 : pictureFormat == IImage::RGB ? 3 : 4;
    return BaseLoader::RunGuarded(width, height, [&] {
        BitmapPtr bitmap(FreeImage_Allocate(width, height, channelCount * 8));
        if (!bitmap)
            throw ImageFormatException(QStringLiteral("Can't allocate image object for image %1x%2 (%3 BPP)")
                                           .arg(width)
                                           .arg(height)
                                           .arg(channelCount * 8));
        // Picture rows lie back to back, while FreeImage pads each scan line to a multiple of four
        // bytes: 5 RGB pixels take 15 bytes here but 16 in the bitmap. Hence the copy goes row by
        // row and never as one block.
        const size_t rowBytes = size_t(width) * size_t(channelCount);
        const uint8_t* pixels = static_cast<const uint8_t*>(image->GetData());
        for (int row = 0; row < height; ++row) {
            const uint8_t* source = pixels + size_t(row) * rowBytes;
            BYTE* line = FreeImage_GetScanLine(bitmap.get(), height - 1 - row);
            if (channelCount == 1) {
                std::memcpy(line, source, rowBytes);
                continue;
            }
            for (size_t pixel = 0; pixel < rowBytes; pixel += size_t(channelCount)) {
                // The library's channel order depends on the platform, so its index constants
                // place each component instead of a plain copy of the pixel.
                line[pixel + FI_RGBA_RED] = source[pixel];
                line[pixel + FI_RGBA_GREEN] = source[pixel + 1];
                line[pixel + FI_RGBA_BLUE] = source[pixel + 2];
                if (channelCount == 4)
                    line[pixel + FI_RGBA_ALPHA] = source[pixel + 3];
            }
        }
        return BaseSaver::Encode(std::move(bitmap), format, flags);
    });
}

// A failure here is not an error: the function returns early and the bitmap is encoded without a
// profile.
void AttachSRGBProfile(FIBITMAP* bitmap)
{
    const ProfilePtr srgb(cmsCreate_sRGBProfile());
    cmsUInt32Number size = 0;
    // Called without a buffer, lcms2 only reports the size needed; the second call below fills the
    // array.
    if (!srgb || !cmsSaveProfileToMem(srgb.get(), nullptr, &size) || size == 0)
        return;
    QByteArray bytes(int(size), '\0');
    if (!cmsSaveProfileToMem(srgb.get(), bytes.data(), &size))
        return;
    // lcms2 stamps the profile with the time it was made; a fixed date lets one picture always encode to the same
    // bytes. The profile carries no checksum that the date would enter.
    constexpr int DateOffset = 24;
    // Year, month, day, hour, minute and second, each stored as a big-endian 16-bit number: 2024
    // is 0x07E8 and becomes the bytes 0x07, 0xE8.
    const quint16 date[6] = {2024, 1, 1, 0, 0, 0};
    if (bytes.size() >= DateOffset + int(sizeof(date))) {
        for (int field = 0; field < 6; ++field) {
            bytes[DateOffset + 2 * field] = char(date[field] >> 8);
            bytes[DateOffset + 2 * field + 1] = char(date[field] & 0xFF);
        }
    }
    // FreeImage copies the bytes into the bitmap, so the local array may go out of scope.
    FreeImage_CreateICCProfile(bitmap, bytes.data(), long(size));
}

// The encoders write straight into the result. Bytes an encoder skips over by seeking (libtiff pads before its
// directory) read as zeros, so one picture always encodes to the same bytes.
struct sByteSink
{
    QByteArray bytes;
    // May lie beyond the end of the bytes after a seek; the gap is filled only when something is
    // written there.
    qint64 position = 0;
};

// Follows fwrite: the result counts items, not bytes, and 0 tells the encoder that the write
// failed.
unsigned DLL_CALLCONV WriteToSink(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    sByteSink& sink = *static_cast<sByteSink*>(handle);
    const qint64 length = qint64(size) * qint64(count);
    const qint64 end = sink.position + length;
    if (length == 0)
        return count;
    // QByteArray is resized with an int, so a file that would outgrow that range is refused before
    // anything changes.
    if (end > std::numeric_limits<int>::max())
        return 0;
    const qint64 oldSize = sink.bytes.size();
    // A write inside the existing bytes overwrites them without growing the array. Otherwise, with
    // 10 bytes held and 4 written at position 13, the array grows to 17, bytes 10 to 12 become
    // zero and the data fills 13 to 16. The zeroing is needed because resize leaves new bytes
    // uninitialised.
    if (end > oldSize) {
        sink.bytes.resize(int(end));
        if (sink.position > oldSize)
            std::memset(sink.bytes.data() + oldSize, 0, size_t(sink.position - oldSize));
    }
    std::memcpy(sink.bytes.data() + sink.position, buffer, size_t(length));
    sink.position = end;
    return count;
}

unsigned DLL_CALLCONV ReadFromSink(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    sByteSink& sink = *static_cast<sByteSink*>(handle);
    if (size == 0)
        return 0;
    // A position past the end gives 0 available bytes, not a negative count.
    const qint64 available = std::max<qint64>(0, sink.bytes.size() - sink.position);
    // Only whole items are read: 10 bytes left and items of 4 give 2 items, and the position moves
    // by 8.
    const unsigned items = unsigned(std::min<qint64>(count, available / size));
    std::memcpy(buffer, sink.bytes.constData() + sink.position, size_t(items) * size);
    sink.position += qint64(items) * size;
    return items;
}

int DLL_CALLCONV SeekInSink(fi_handle handle, long offset, int origin)
{
    sByteSink& sink = *static_cast<sByteSink*>(handle);
    const qint64 base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? sink.position : sink.bytes.size();
    const qint64 position = base + offset;
    // A refused seek leaves the position as it was. Going past the end is allowed, as with fseek.
    if (position < 0 || position > std::numeric_limits<int>::max())
        return -1;
    sink.position = position;
    return 0;
}

long DLL_CALLCONV TellInSink(fi_handle handle)
{
    // Seeks and writes keep the position within an int, so it fits even where long has 32 bits.
    return long(static_cast<sByteSink*>(handle)->position);
}

FreeImageIO ByteSinkIO()
{
    FreeImageIO io;
    io.read_proc = ReadFromSink;
    io.write_proc = WriteToSink;
    io.seek_proc = SeekInSink;
    io.tell_proc = TellInSink;
    return io;
}

// Flags given for a format other than JPEG are dropped without notice, so a different compression
// has to be chosen here.
int EncoderFlags(FREE_IMAGE_FORMAT format, int flags)
{
    switch (format) {
    case FIF_BMP:
        return BMP_SAVE_RLE;
    case FIF_JPEG:
        return flags;
    case FIF_PNG:
        return PNG_Z_DEFAULT_COMPRESSION;
    case FIF_TIFF:
        return TIFF_LZW;
    case FIF_EXR:
        // Without EXR_FLOAT the channels are half floats.
        return EXR_ZIP;
    default:
        return 0;
    }
}

} // namespace

QByteArray BaseSaver::DoSave8(FREE_IMAGE_FORMAT format, std::shared_ptr<IImage> image, int flags)
{
    return SaveBytes(QStringLiteral("BaseSaver::DoSave8()"), IImage::Gray, QStringLiteral("Image format is not gray"),
                     format, image, flags);
}

QByteArray BaseSaver::DoSave24(FREE_IMAGE_FORMAT format, std::shared_ptr<IImage> image, int flags)
{
    return SaveBytes(QStringLiteral("BaseSaver::DoSave24()"), IImage::RGB, QStringLiteral("Image format is not RGB"),
                     format, image, flags);
}

QByteArray BaseSaver::DoSave32(FREE_IMAGE_FORMAT format, std::shared_ptr<IImage> image, int flags)
{
    return SaveBytes(QStringLiteral("BaseSaver::DoSave32()"), IImage::RGBA, QStringLiteral("Image format is not RGBA"),
                     format, image, flags);
}

QByteArray BaseSaver::DoSaveFloat(FREE_IMAGE_FORMAT format, std::shared_ptr<IImage> image, int flags)
{
    CheckImage(QStringLiteral("BaseSaver::DoSaveFloat()"), image, IImage::Float,
               QStringLiteral("Image data type is not 'float'"), IImage::RGB,
               QStringLiteral("Image format is not RGB"));
    const int width = image->GetWidth();
    const int height = image->GetHeight();
    return BaseLoader::RunGuarded(width, height, [&] {
        BitmapPtr bitmap(FreeImage_AllocateT(FIT_RGBF, width, height));
        if (!bitmap)
            throw ImageFormatException(
                QStringLiteral("Can't allocate image object for float image %1x%2 (96BPP)").arg(width).arg(height));
        const bool clampToHalf = format == FIF_EXR;
        const size_t rowFloats = size_t(width) * 3;
        const float* pixels = static_cast<const float*>(image->GetData());
        FIBITMAP* target = bitmap.get();
        // Bands run in parallel without locking because each writes only its own scan lines. The
        // call returns after the last band, so the bitmap can then be moved away.
        BaseLoader::ForEachRowBand(height, [&](int firstRow, int endRow) {
            for (int row = firstRow; row < endRow; ++row) {
                float* line = reinterpret_cast<float*>(FreeImage_GetScanLine(target, height - 1 - row));
                // Files hold linear values: the sRGB curve undone, as the loaders apply it.
                const float* encoded = pixels + size_t(row) * rowFloats;
                for (size_t component = 0; component < rowFloats; ++component) {
                    const float value = BaseLoader::DecodeSRGB(encoded[component]);
                    // A linear 70000 is stored as 65000 for OpenEXR and unchanged for other
                    // formats. NaN passes through the clamp as it is.
                    line[component] = clampToHalf ? std::clamp(value, -MaxHalfMagnitude, MaxHalfMagnitude) : value;
                }
            }
        });
        return Encode(std::move(bitmap), format, flags);
    });
}

// Takes over the bitmap and releases it on return or throw; a null bitmap ends in the same
// exception as a failed encode.
QByteArray BaseSaver::Encode(BitmapPtr bitmap, FREE_IMAGE_FORMAT format, int flags)
{
    // The encoder takes the profile from the bitmap, so it must be attached before saving.
    if (bitmap && (format == FIF_JPEG || format == FIF_TIFF))
        AttachSRGBProfile(bitmap.get());
    sByteSink sink;
    FreeImageIO io = ByteSinkIO();
    if (!bitmap || !FreeImage_SaveToHandle(format, bitmap.get(), &io, &sink, EncoderFlags(format, flags)))
        throw ImageFormatException(QStringLiteral("Can't save HDR image to stream"));
    return sink.bytes;
}
