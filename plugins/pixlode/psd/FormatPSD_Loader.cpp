#include "FormatPSD_Loader.h"

#include "BaseLoader.h"
#include "HeaderChecks.h"
#include "PsdReader.h"
#include "Signatures.h"

#include "Exceptions.h"
#include "FileUtils.h"
#include "IImage.h"
#include "IImageManager.h"
#include "PoolTasks.h"

#include <QtEndian>

#include <lcms2.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <vector>

namespace {
constexpr int HeaderBytes = 26;
constexpr int RowsOffset = 14;
constexpr int ColumnsOffset = 18;

// The modes whose colours the loader converts; the others are refused at depth 8 and 16.
bool IsManagedMode(int mode)
{
    return mode == PsdPicture::Grey || mode == PsdPicture::RGB || mode == PsdPicture::CMYK || mode == PsdPicture::Lab;
}

// What the loader keeps of a file's channels: in the modes it converts, the colours and one more as alpha when the
// file has it; in the others all of them.
struct sKept
{
    int channelCount;
    bool hasAlpha;
};

sKept KeptChannels(const PsdPicture& picture)
{
    if (!IsManagedMode(picture.mode))
        return {picture.channelCount, false};
    const int colourCount = PsdColourChannelCount(picture.mode);
    return {std::min(int(picture.channelCount), colourCount + 1), picture.channelCount > colourCount};
}

// CreateImageForOverwrite, with this loader's refusal of memory that cannot be had.
std::shared_ptr<IImage> CreatePicture(IImageManager* manager, const PsdPicture& picture, IImage::eFormat format,
                                      IImage::eDataType type)
{
    try {
        return manager->CreateImageForOverwrite(int(picture.width), int(picture.height), format, type);
    } catch (const OutOfMemoryException&) {
    } catch (const std::bad_alloc&) {
    }
    if (type == IImage::Float)
        throw OutOfMemoryException(QStringLiteral("Can't allocate memory for %1x%2 floating point image")
                                       .arg(picture.width)
                                       .arg(picture.height));
    throw ImageFormatException(PsdOutOfMemoryText(picture.width, picture.height));
}

// The whole file as ParsePsd reads it, with the loader's channels kept: for run-length rows that do not decode on
// their own, and ahead of the loader's own refusals, so that the reader's refusal of the pixel data comes first.
PsdPicture ParseKept(const QByteArray& data)
{
    PsdPicture picture;
    try {
        picture = ParsePsd(reinterpret_cast<const uchar*>(data.constData()), size_t(data.size()));
    } catch (const std::exception& error) {
        throw ImageFormatException(QString::fromStdString(error.what()));
    }
    const int keptCount = KeptChannels(picture).channelCount;
    picture.KeepChannels(keptCount, keptCount);
    return picture;
}

// Fills the picture row by row through convert(row, pixels), in blocks of rows on the thread pool; pixels holds the
// row's kept channels, decoded into the picture itself where decodeInto(row, pixelBytes) gives a place (and the
// spacing of its pixels), else into scratch. False, with the picture partly written, when a run-length row does not
// decode on its own: only ParseKept then tells what the file holds.
// The blocks take no lock: each reads the file's bytes and the decoder, which no one writes meanwhile, and writes
// only its own rows; the colour transforms are made without lcms2's cache, so they share nothing that changes.
template <typename DecodeInto, typename Convert>
bool FillDecodedRows(const PsdRowDecoder& decoder, const PsdPicture& picture, size_t keptBytes, DecodeInto decodeInto,
                     Convert convert)
{
    std::atomic<bool> decoded(true);
    BlockingPoolMap(decoder.GetBlockCount(), [&](size_t block) {
        std::vector<uchar> scratch;
        PsdRowDecoder::sCursor cursor = decoder.StartBlock(quint32(block));
        const quint32 endRow = std::min(cursor.row + PsdRowDecoder::RowsPerBlock, picture.height);
        while (cursor.row < endRow && decoded.load(std::memory_order_relaxed)) {
            const quint32 row = cursor.row;
            size_t pixelBytes = keptBytes;
            uchar* pixels = decodeInto(row, pixelBytes);
            if (!pixels) {
                scratch.resize(size_t(picture.width) * keptBytes);
                pixels = scratch.data();
                pixelBytes = keptBytes;
            }
            if (!decoder.DecodeRow(cursor, pixels, pixelBytes)) {
                decoded = false;
                return;
            }
            convert(row, pixels);
        }
    });
    return decoded;
}

// The same from a parsed picture, with the same locks.
template <typename Convert>
void FillParsedRows(const PsdPicture& parsed, Convert convert)
{
    const size_t rowBytes = size_t(parsed.width) * parsed.channelCount * (parsed.depth / 8);
    const quint32 blockCount = (parsed.height + PsdRowDecoder::RowsPerBlock - 1) / PsdRowDecoder::RowsPerBlock;
    BlockingPoolMap(blockCount, [&](size_t block) {
        const quint32 endRow = std::min(quint32(block + 1) * PsdRowDecoder::RowsPerBlock, parsed.height);
        for (quint32 row = quint32(block) * PsdRowDecoder::RowsPerBlock; row < endRow; ++row)
            convert(row, parsed.pixels.get() + row * rowBytes);
    });
}

// Decodes the file's rows into the picture through convert, from the file's bytes where they allow it.
template <typename DecodeInto, typename Convert>
void FillRows(const QByteArray& data, const PsdLayout& layout, int keptCount, DecodeInto decodeInto, Convert convert)
{
    const PsdRowDecoder decoder(layout, keptCount);
    const size_t keptBytes = size_t(keptCount) * (layout.picture.depth / 8);
    if (!FillDecodedRows(decoder, layout.picture, keptBytes, decodeInto, convert))
        FillParsedRows(ParseKept(data), convert);
}

// Floats are handed on as they are, without colour management.
std::shared_ptr<IImage> LoadFloat(const QByteArray& data, const PsdLayout& layout, const sKept& kept,
                                  IImageManager* manager)
{
    const PsdPicture& picture = layout.picture;
    const int channelCount = kept.channelCount;
    const size_t width = picture.width;
    const size_t pixelBytes = size_t(channelCount) * sizeof(float);
    // Grey and RGB keep their layout, RGB with three or four channels here: the reader refuses fewer, and more are
    // not kept. Any other mode shows its first channel as grey.
    const bool isGrey = picture.mode == PsdPicture::Grey && channelCount == 1;
    const bool asStored = isGrey || picture.mode == PsdPicture::RGB;
    const IImage::eFormat format = !asStored ? IImage::RGBA
                                   : isGrey  ? IImage::Gray
                                             : (channelCount == 3 ? IImage::RGB : IImage::RGBA);
    std::shared_ptr<IImage> image = CreatePicture(manager, picture, format, IImage::Float);
    uchar* const pixels = static_cast<uchar*>(image->GetData());
    const size_t rowBytes = width * (asStored ? pixelBytes : 4 * sizeof(float));

    const auto decodeInto = [&](quint32 row, size_t&) -> uchar* {
        return asStored ? pixels + row * rowBytes : nullptr;
    };
    const auto convert = [&](quint32 row, const uchar* pixel) {
        uchar* const targetRow = pixels + row * rowBytes;
        if (asStored) {
            if (pixel != targetRow)
                std::memcpy(targetRow, pixel, rowBytes);
            return;
        }
        float* target = reinterpret_cast<float*>(targetRow);
        for (size_t index = 0; index < width; ++index, pixel += pixelBytes, target += 4) {
            const float value = qFromUnaligned<float>(pixel);
            target[0] = target[1] = target[2] = value;
            target[3] = kept.hasAlpha ? qFromUnaligned<float>(pixel + pixelBytes - sizeof(float)) : 1.0f;
        }
    };
    FillRows(data, layout, channelCount, decodeInto, convert);
    return image;
}

ProfilePtr OpenDefaultProfile(int mode)
{
    switch (mode) {
    case PsdPicture::Grey: {
        cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
        if (!curve)
            return nullptr;
        ProfilePtr profile(cmsCreateGrayProfile(cmsD50_xyY(), curve));
        cmsFreeToneCurve(curve);
        return profile;
    }
    case PsdPicture::RGB:
        return ProfilePtr(cmsCreate_sRGBProfile());
    case PsdPicture::CMYK:
        try {
            const QByteArray bytes = ReadAllFile(QStringLiteral(":/rswop.icm"));
            return ProfilePtr(cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size())));
        } catch (const Exception&) {
        } catch (const std::exception&) {
        }
        return nullptr;
    case PsdPicture::Lab:
        return ProfilePtr(cmsCreateLab4Profile(cmsD50_xyY()));
    default:
        return nullptr;
    }
}

// To 8-bit R, G, B, A; alpha is never a channel of the transform. One transform serves every thread: lcms2 copies its
// one-pixel cache into each call and never writes it back. isDefault tells whether the mode's default profile was
// taken.
TransformPtr CreateTransform(const PsdPicture& picture, bool hasAlpha, bool& isDefault)
{
    cmsUInt32Number colourSpace = PT_GRAY;
    if (picture.mode == PsdPicture::RGB)
        colourSpace = PT_RGB;
    else if (picture.mode == PsdPicture::CMYK)
        colourSpace = PT_CMYK;
    else if (picture.mode == PsdPicture::Lab)
        colourSpace = PT_Lab;
    const cmsUInt32Number inputLayout = COLORSPACE_SH(colourSpace) | CHANNELS_SH(PsdColourChannelCount(picture.mode)) |
                                        BYTES_SH(picture.depth / 8) | EXTRA_SH(hasAlpha ? 1 : 0);

    ProfilePtr input;
    if (!picture.iccProfile.empty())
        input.reset(cmsOpenProfileFromMem(picture.iccProfile.data(), cmsUInt32Number(picture.iccProfile.size())));
    isDefault = !input;
    if (!input)
        input = OpenDefaultProfile(picture.mode);
    const ProfilePtr output(cmsCreate_sRGBProfile());
    if (!input || !output)
        return nullptr;
    return TransformPtr(cmsCreateTransform(input.get(), inputLayout, output.get(), TYPE_RGBA_8, INTENT_PERCEPTUAL, 0));
}

std::shared_ptr<IImage> LoadBytes(const QByteArray& data, const PsdLayout& layout, const sKept& kept,
                                  IImageManager* manager)
{
    const PsdPicture& picture = layout.picture;
    if (!IsManagedMode(picture.mode)) {
        ParseKept(data);
        throw ImageFormatException(PsdUnsupportedFormatText(picture.mode, picture.depth, picture.channelCount));
    }
    bool isDefaultProfile = false;
    const TransformPtr transform = CreateTransform(picture, kept.hasAlpha, isDefaultProfile);
    if (!transform) {
        ParseKept(data);
        throw ImageFormatException(
            QStringLiteral("Unable to create color space transformation for format %1, bits per channel %2, "
                           "channels %3")
                .arg(picture.mode)
                .arg(picture.depth)
                .arg(picture.channelCount));
    }

    std::shared_ptr<IImage> image = CreatePicture(manager, picture, IImage::RGBA, IImage::Byte);
    uchar* const pixels = static_cast<uchar*>(image->GetData());
    const size_t width = picture.width;
    const size_t rowBytes = width * 4;
    const size_t sampleBytes = picture.depth / 8;
    const size_t pixelBytes = kept.channelCount * sampleBytes;
    // The alpha sample's most significant byte, in native order.
    const size_t alphaOffset = pixelBytes - sampleBytes + (sampleBytes == 2 && Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    // lcms2's 8-bit conversion from its sRGB profile to itself changes no value, so such rows decode straight into
    // the picture.
    const bool unchanged = isDefaultProfile && picture.mode == PsdPicture::RGB && picture.depth == 8;

    const auto decodeInto = [&](quint32 row, size_t& spacing) -> uchar* {
        if (!unchanged)
            return nullptr;
        spacing = 4;
        return pixels + row * rowBytes;
    };
    const auto convert = [&](quint32 row, const uchar* source) {
        uchar* const target = pixels + row * rowBytes;
        if (unchanged && source == target) {
            if (!kept.hasAlpha) {
                for (size_t column = 0; column < width; ++column)
                    target[column * 4 + 3] = 255;
            }
            return;
        }
        if (unchanged) {
            for (size_t column = 0; column < width; ++column)
                std::memcpy(target + column * 4, source + column * pixelBytes, 3);
        } else {
            cmsDoTransform(transform.get(), source, target, cmsUInt32Number(width));
        }
        for (size_t column = 0; column < width; ++column)
            target[column * 4 + 3] = kept.hasAlpha ? source[column * pixelBytes + alphaOffset] : 255;
    };
    FillRows(data, layout, kept.channelCount, decodeInto, convert);
    return image;
}
} // namespace

bool FormatPSD_Loader::CanLoad(const QByteArray& data)
{
    return Signatures::IsPsd(data);
}

std::shared_ptr<IImage> FormatPSD_Loader::Load(const QByteArray& data, IImageManager* manager, int maxSide)
{
    if (data.size() < HeaderBytes)
        throw ImageFormatException(QStringLiteral("Unable to load image from empty buffer"));
    // The header's rows and columns, before the reader takes memory for them.
    CheckCallerMaxSide(qFromBigEndian<quint32>(data.constData() + ColumnsOffset),
                       qFromBigEndian<quint32>(data.constData() + RowsOffset), maxSide);
    PsdLayout layout;
    try {
        layout = ReadPsdLayout(reinterpret_cast<const uchar*>(data.constData()), size_t(data.size()));
    } catch (const std::exception& error) {
        throw ImageFormatException(QString::fromStdString(error.what()));
    }
    const sKept kept = KeptChannels(layout.picture);
    if (layout.picture.depth == 32)
        return LoadFloat(data, layout, kept, manager);
    return LoadBytes(data, layout, kept, manager);
}
