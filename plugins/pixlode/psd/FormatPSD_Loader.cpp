#include "FormatPSD_Loader.h"

#include "BaseLoader.h"
#include "HeaderChecks.h"
#include "PsdReader.h"
#include "Signatures.h"

#include "Exceptions.h"
#include "FileUtils.h"
#include "IImage.h"
#include "IImageManager.h"

#include <QtEndian>

#include <lcms2.h>

#include <cstring>
#include <exception>
#include <memory>
#include <new>

namespace {
constexpr int HeaderBytes = 26;
constexpr int RowsOffset = 14;
constexpr int ColumnsOffset = 18;

// The modes whose colours the loader converts; the others are refused at depth 8 and 16.
bool IsManagedMode(int mode)
{
    return mode == PsdPicture::Grey || mode == PsdPicture::RGB || mode == PsdPicture::CMYK || mode == PsdPicture::Lab;
}

// Keeps the colour channels and one more as alpha, when the picture has it.
bool KeepAlpha(PsdPicture& picture)
{
    if (!IsManagedMode(picture.mode))
        return false;
    const int withAlphaCount = PsdColourChannelCount(picture.mode) + 1;
    return picture.KeepChannels(withAlphaCount - 1, withAlphaCount) && picture.channelCount == withAlphaCount;
}

// CreateImage, with this loader's refusal of memory that cannot be had.
std::shared_ptr<IImage> CreatePicture(IImageManager* manager, const PsdPicture& picture, IImage::eFormat format,
                                      IImage::eDataType type)
{
    try {
        return manager->CreateImage(int(picture.width), int(picture.height), format, type);
    } catch (const OutOfMemoryException&) {
    } catch (const std::bad_alloc&) {
    }
    if (type == IImage::Float)
        throw OutOfMemoryException(QStringLiteral("Can't allocate memory for %1x%2 floating point image")
                                       .arg(picture.width)
                                       .arg(picture.height));
    throw ImageFormatException(PsdOutOfMemoryText(picture.width, picture.height));
}

// Floats are handed on as they are, without colour management.
std::shared_ptr<IImage> LoadFloat(const PsdPicture& picture, bool hasAlpha, IImageManager* manager)
{
    const int channelCount = picture.channelCount;
    const size_t pixelCount = size_t(picture.width) * picture.height;
    const bool isGrey = picture.mode == PsdPicture::Grey && channelCount == 1;
    const bool isRGB = picture.mode == PsdPicture::RGB;
    if (isGrey || isRGB) {
        // RGB has three or four channels here: the reader refuses fewer, KeepAlpha drops more.
        const IImage::eFormat format = isGrey ? IImage::Gray : (channelCount == 3 ? IImage::RGB : IImage::RGBA);
        std::shared_ptr<IImage> image = CreatePicture(manager, picture, format, IImage::Float);
        std::memcpy(image->GetData(), picture.pixels.get(), pixelCount * channelCount * sizeof(float));
        return image;
    }

    // Any other mode shows its first channel as grey.
    std::shared_ptr<IImage> image = CreatePicture(manager, picture, IImage::RGBA, IImage::Float);
    float* target = static_cast<float*>(image->GetData());
    const uchar* pixel = picture.pixels.get();
    const size_t pixelBytes = size_t(channelCount) * sizeof(float);
    for (size_t index = 0; index < pixelCount; ++index, pixel += pixelBytes, target += 4) {
        const float value = qFromUnaligned<float>(pixel);
        target[0] = target[1] = target[2] = value;
        target[3] = hasAlpha ? qFromUnaligned<float>(pixel + pixelBytes - sizeof(float)) : 1.0f;
    }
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

// To 8-bit R, G, B, A; alpha is never a channel of the transform.
TransformPtr CreateTransform(const PsdPicture& picture, bool hasAlpha)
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
    if (!input)
        input = OpenDefaultProfile(picture.mode);
    const ProfilePtr output(cmsCreate_sRGBProfile());
    if (!input || !output)
        return nullptr;
    return TransformPtr(cmsCreateTransform(input.get(), inputLayout, output.get(), TYPE_RGBA_8, INTENT_PERCEPTUAL, 0));
}

std::shared_ptr<IImage> LoadBytes(const PsdPicture& picture, bool hasAlpha, IImageManager* manager)
{
    if (!IsManagedMode(picture.mode))
        throw ImageFormatException(PsdUnsupportedFormatText(picture.mode, picture.depth, picture.channelCount));
    const TransformPtr transform = CreateTransform(picture, hasAlpha);
    if (!transform)
        throw ImageFormatException(
            QStringLiteral("Unable to create color space transformation for format %1, bits per channel %2, "
                           "channels %3")
                .arg(picture.mode)
                .arg(picture.depth)
                .arg(picture.channelCount));

    std::shared_ptr<IImage> image = CreatePicture(manager, picture, IImage::RGBA, IImage::Byte);
    const size_t width = picture.width;
    const size_t sampleBytes = picture.depth / 8;
    const size_t pixelBytes = picture.channelCount * sampleBytes;
    // The alpha sample's most significant byte, in native order.
    const size_t alphaOffset = pixelBytes - sampleBytes + (sampleBytes == 2 && Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    const uchar* source = picture.pixels.get();
    uchar* target = static_cast<uchar*>(image->GetData());
    for (quint32 row = 0; row < picture.height; ++row, source += width * pixelBytes, target += width * 4) {
        cmsDoTransform(transform.get(), source, target, cmsUInt32Number(width));
        for (size_t column = 0; column < width; ++column)
            target[column * 4 + 3] = hasAlpha ? source[column * pixelBytes + alphaOffset] : 255;
    }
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
    PsdPicture picture;
    try {
        picture = ParsePsd(reinterpret_cast<const uchar*>(data.constData()), size_t(data.size()));
    } catch (const std::exception& error) {
        throw ImageFormatException(QString::fromStdString(error.what()));
    }
    const bool hasAlpha = KeepAlpha(picture);
    if (picture.depth == 32)
        return LoadFloat(picture, hasAlpha, manager);
    return LoadBytes(picture, hasAlpha, manager);
}
