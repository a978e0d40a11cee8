#include "BaseLoader.h"

#include "HeaderChecks.h"
#include "PixelDataBounds.h"
#include "RunLengthBmp.h"
#include "TiffSamples.h"

#include "FileUtils.h"
#include "IImage.h"
#include "IImageManager.h"
#include "PoolTasks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Big enough that a band is worth a task, small enough that a 4096-row picture keeps every core busy.
constexpr int RowsPerBand = 32;

ProfilePtr OpenProfile(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return nullptr;
    return ProfilePtr(cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size())));
}

ProfilePtr OpenEmbeddedProfile(const FIICCPROFILE* profile)
{
    if (!profile || !profile->data || profile->size == 0)
        return nullptr;
    return ProfilePtr(cmsOpenProfileFromMem(profile->data, cmsUInt32Number(profile->size)));
}

TransformPtr CreateTransform(cmsHPROFILE input, cmsUInt32Number inputLayout, cmsHPROFILE output,
                             cmsUInt32Number outputLayout, cmsUInt32Number flags)
{
    if (!input || !output)
        return nullptr;
    return TransformPtr(cmsCreateTransform(input, inputLayout, output, outputLayout, INTENT_PERCEPTUAL, flags));
}

// Decodes the header alone first, so that a claimed size beyond our limits or the caller's, or one the data is too
// short for, is refused before FreeImage allocates.
BitmapPtr Decode(FREE_IMAGE_FORMAT format, int loadFlags, const QByteArray& fileData, int maxSide)
{
    if (fileData.isEmpty())
        throw ImageFormatException(QStringLiteral("Unable to load image from empty buffer"));
    const QByteArray data = CheckHeaderBeforeDecoding(format, fileData, maxSide);
    // A stream over the bytes to decode: FreeImage only reads them.
    MemoryPtr stream(FreeImage_OpenMemory(reinterpret_cast<BYTE*>(const_cast<char*>(data.constData())),
                                          DWORD(data.size())));
    if (!stream)
        throw ImageFormatException(QStringLiteral("FreeImage_OpenMemory failed"));
    const QString decodeFailure = QStringLiteral("FreeImage_LoadFromMemory failed");
    if (BaseLoader::s_beforeDecodingHeaderHook)
        BaseLoader::s_beforeDecodingHeaderHook();
    {
        const BitmapPtr header(FreeImage_LoadFromMemory(format, stream.get(), loadFlags | FIF_LOAD_NOPIXELS));
        if (!header)
            throw ImageFormatException(decodeFailure);
        CheckDeclaredSize(FreeImage_GetWidth(header.get()), FreeImage_GetHeight(header.get()), maxSide);
    }
    CheckPixelDataFits(format, data);
    if (BaseLoader::s_beforeDecodingPixelsHook)
        BaseLoader::s_beforeDecodingPixelsHook();
    if (!FreeImage_SeekMemory(stream.get(), 0, SEEK_SET))
        throw ImageFormatException(decodeFailure);
    // Run-length BMPs are ours: FreeImage refuses some that other programs read.
    BitmapPtr bitmap = format == FIF_BMP && IsRunLengthBmp(data)
                           ? DecodeRunLengthBmp(data)
                           : BitmapPtr(FreeImage_LoadFromMemory(format, stream.get(), loadFlags));
    if (!bitmap || !FreeImage_HasPixels(bitmap.get()))
        throw ImageFormatException(decodeFailure);
    // FreeImage takes a TIFF without the samples-per-pixel tag for grey or indices with alpha, and fills its table
    // from memory it never set: only an alpha sample the file declares makes such a picture transparent.
    if (format == FIF_TIFF && FreeImage_GetBPP(bitmap.get()) <= 8 &&
        !ReadTiffSamples(data).HasAlphaAfterOneColourSample())
        FreeImage_SetTransparencyTable(bitmap.get(), nullptr, 0);
    return bitmap;
}

// How an 8-bit bitmap's pixels reach lcms2 and the picture.
struct sByteLayout
{
    cmsUInt32Number input;
    cmsUInt32Number output;
    int inputKind;
    int outputKind;
    int inputBytesPerPixel;
    IImage::eFormat format;
    int channelCount; // of the picture
};

// The layouts by colour type, working depth and the bitmap's own depth (a transparent 8-bit grey bitmap works at
// 32). The alpha byte is never an lcms2 channel.
const sByteLayout* ChooseByteLayout(FREE_IMAGE_COLOR_TYPE colorType, unsigned depth, unsigned bitsPerPixel)
{
    struct sChoice
    {
        FREE_IMAGE_COLOR_TYPE colorType;
        unsigned depth;
        unsigned bitsPerPixel;
        sByteLayout layout;
    };
    const int gray = BaseLoader::GrayProfile;
    const int srgb = BaseLoader::SRGBProfile;
    const int cmyk = BaseLoader::CmykProfile;
    static const sChoice choices[] = {
        {FIC_MINISBLACK, 8, 8, {TYPE_GRAY_8, TYPE_GRAY_8, gray, gray, 1, IImage::Gray, 1}},
        {FIC_RGB, 8, 8, {TYPE_GRAY_8, TYPE_GRAY_8, gray, gray, 1, IImage::Gray, 1}},
        {FIC_RGBALPHA, 8, 8, {TYPE_GRAY_8, TYPE_GRAY_8, gray, gray, 1, IImage::Gray, 1}},
        {FIC_CMYK, 8, 8, {TYPE_GRAY_8, TYPE_GRAY_8, gray, gray, 1, IImage::Gray, 1}},
        {FIC_MINISBLACK, 32, 8, {TYPE_GRAY_8, TYPE_RGBA_8, gray, srgb, 1, IImage::RGBA, 4}},
        {FIC_RGB, 24, 24, {TYPE_BGR_8, TYPE_RGB_8, srgb, srgb, 3, IImage::RGB, 3}},
        {FIC_RGBALPHA, 24, 24, {TYPE_BGR_8, TYPE_RGB_8, srgb, srgb, 3, IImage::RGB, 3}},
        {FIC_RGB, 32, 32, {TYPE_BGRA_8, TYPE_RGBA_8, srgb, srgb, 4, IImage::RGBA, 4}},
        {FIC_RGBALPHA, 32, 32, {TYPE_BGRA_8, TYPE_RGBA_8, srgb, srgb, 4, IImage::RGBA, 4}},
        {FIC_CMYK, 24, 24, {TYPE_CMY_8, TYPE_RGB_8, cmyk, srgb, 3, IImage::RGB, 3}},
        {FIC_CMYK, 32, 32, {TYPE_CMYK_8, TYPE_RGBA_8, cmyk, srgb, 4, IImage::RGBA, 4}},
    };
    for (const sChoice& choice : choices) {
        if (choice.colorType == colorType && choice.depth == depth && choice.bitsPerPixel == bitsPerPixel)
            return &choice.layout;
    }
    return nullptr;
}

std::shared_ptr<IImage> ConvertFloatBitmap(BitmapPtr bitmap, IImageManager* manager)
{
    if (FreeImage_GetImageType(bitmap.get()) != FIT_RGBF && FreeImage_GetImageType(bitmap.get()) != FIT_RGBAF) {
        BitmapPtr converted(FreeImage_ConvertToRGBF(bitmap.get()));
        if (!converted || FreeImage_GetImageType(converted.get()) != FIT_RGBF)
            throw ImageFormatException(QStringLiteral("Can't convert image to float type"));
        bitmap = std::move(converted);
    }
    FIBITMAP* source = bitmap.get();
    const FREE_IMAGE_COLOR_TYPE colorType = FreeImage_GetColorType(source);
    if (colorType != FIC_RGB && colorType != FIC_RGBALPHA)
        throw ImageFormatException(QStringLiteral("Only RGB and RGBA HDR images are supported"));
    const unsigned bitsPerPixel = FreeImage_GetBPP(source);
    if (bitsPerPixel != 96 && bitsPerPixel != 128)
        throw ImageFormatException(QStringLiteral("Only images with 96 and 128 bit per color are supported"));
    const bool hasAlpha = bitsPerPixel == 128;
    const int channelCount = hasAlpha ? 4 : 3;

    const int width = int(FreeImage_GetWidth(source));
    const int height = int(FreeImage_GetHeight(source));
    if (qint64(width) * channelCount * qint64(sizeof(float)) > qint64(FreeImage_GetLine(source)))
        throw ImageFormatException(QStringLiteral("Only images with 96 and 128 bit per color are supported"));

    // Without an embedded profile the values are linear sRGB, and the conversion is the sRGB curve itself.
    const ProfilePtr input = OpenEmbeddedProfile(FreeImage_GetICCProfile(source));
    TransformPtr transform;
    if (input) {
        const ProfilePtr output(BaseLoader::GetDefaultProfile(BaseLoader::SRGBProfile));
        const cmsUInt32Number layout = hasAlpha ? TYPE_RGBA_FLT : TYPE_RGB_FLT;
        // Float transforms keep no cache, so one serves every band's thread.
        transform = CreateTransform(input.get(), layout, output.get(), layout, 0);
        if (!transform)
            throw ImageFormatException(
                QStringLiteral("Unable to create transformation for color type %1 and BPP value %2")
                    .arg(int(colorType))
                    .arg(bitsPerPixel));
    }

    // Every component is written below, each band's rows by the thread that converts them.
    std::shared_ptr<IImage> picture =
        manager->CreateImageForOverwrite(width, height, hasAlpha ? IImage::RGBA : IImage::RGB, IImage::Float);
    float* pixels = static_cast<float*>(picture->GetData());
    const bool copyAlpha = hasAlpha && FreeImage_IsTransparent(source);
    const size_t rowFloats = size_t(width) * size_t(channelCount);
    // The bands take no lock: each reads the bitmap and writes only its own rows, and the transform has no cache.
    BaseLoader::ForEachRowBand(height, [&](int firstRow, int endRow) {
        for (int row = firstRow; row < endRow; ++row) {
            const FIRGBAF* line = reinterpret_cast<const FIRGBAF*>(FreeImage_GetScanLine(source, height - 1 - row));
            float* target = pixels + size_t(row) * rowFloats;
            if (transform) {
                cmsDoTransform(transform.get(), line, target, cmsUInt32Number(width));
            } else {
                const float* components = reinterpret_cast<const float*>(line);
                for (size_t x = 0; x < size_t(width); ++x) {
                    for (size_t channel = 0; channel < 3; ++channel)
                        target[x * channelCount + channel] =
                            BaseLoader::EncodeSRGB(components[x * channelCount + channel]);
                }
            }
            if (!hasAlpha)
                continue;
            for (int x = 0; x < width; ++x)
                target[size_t(x) * 4 + 3] = copyAlpha ? line[x].alpha : 1.0f;
        }
    });
    return picture;
}

} // namespace

void (*BaseLoader::s_beforeDecodingHeaderHook)() = nullptr;
void (*BaseLoader::s_beforeDecodingPixelsHook)() = nullptr;

std::shared_ptr<IImage> BaseLoader::DoLoad(FREE_IMAGE_FORMAT format, int loadFlags, const QByteArray& data,
                                           IImageManager* manager, int maxSide)
{
    BitmapPtr bitmap = RunGuarded(0, 0, [&] { return Decode(format, loadFlags, data, maxSide); });
    return ConvertBitmap(std::move(bitmap), manager);
}

std::shared_ptr<IImage> BaseLoader::DoLoadFloat(FREE_IMAGE_FORMAT format, const QByteArray& data,
                                                IImageManager* manager, int maxSide)
{
    BitmapPtr bitmap = RunGuarded(0, 0, [&] { return Decode(format, 0, data, maxSide); });
    const qint64 width = FreeImage_GetWidth(bitmap.get());
    const qint64 height = FreeImage_GetHeight(bitmap.get());
    return RunGuarded(width, height, [&] { return ConvertFloatBitmap(std::move(bitmap), manager); });
}

std::shared_ptr<IImage> BaseLoader::ConvertBitmap(BitmapPtr bitmap, IImageManager* manager)
{
    const int width = int(FreeImage_GetWidth(bitmap.get()));
    const int height = int(FreeImage_GetHeight(bitmap.get()));
    return RunGuarded(width, height, [&]() -> std::shared_ptr<IImage> {
        unsigned bitsPerPixel = FreeImage_GetBPP(bitmap.get());
        FREE_IMAGE_COLOR_TYPE colorType = FreeImage_GetColorType(bitmap.get());
        FIICCPROFILE* profile = FreeImage_GetICCProfile(bitmap.get());
        const bool hasProfile = profile && profile->data && profile->size > 0;
        RGBQUAD* palette = FreeImage_GetPalette(bitmap.get());
        const unsigned paletteCount = FreeImage_GetColorsUsed(bitmap.get());
        const bool hasPalette = palette && paletteCount > 0;
        // FreeImage gives grey bitmaps a palette too: only a profile lets one through as grey. Other image types
        // (16-bit grey, floats) may share a depth with a layout below but not its bytes.
        const bool usedUnchanged =
            colorType != FIC_PALETTE && (!hasPalette || hasProfile) &&
            FreeImage_GetImageType(bitmap.get()) == FIT_BITMAP &&
            (bitsPerPixel == 24 || bitsPerPixel == 32 || (bitsPerPixel == 8 && colorType == FIC_MINISBLACK));
        if (!usedUnchanged) {
            if (hasPalette && hasProfile)
                CorrectPalette(palette, int(paletteCount), profile);
            BitmapPtr converted(FreeImage_ConvertTo32Bits(bitmap.get()));
            if (!converted)
                throw ImageFormatException(QStringLiteral("Unable to load image with color type %1 and BPP %2")
                                               .arg(int(colorType))
                                               .arg(bitsPerPixel));
            bitmap = std::move(converted);
            bitsPerPixel = FreeImage_GetBPP(bitmap.get());
            colorType = FreeImage_GetColorType(bitmap.get());
            profile = FreeImage_GetICCProfile(bitmap.get());
        }
        FIBITMAP* source = bitmap.get();
        const bool transparent = FreeImage_IsTransparent(source);
        const unsigned depth = bitsPerPixel == 8 && transparent ? 32 : bitsPerPixel;

        const QString unsupported = QStringLiteral("Unsupported source format with color type %1 and BPP value %2")
                                        .arg(int(colorType))
                                        .arg(depth);
        const sByteLayout* chosen = ChooseByteLayout(colorType, depth, bitsPerPixel);
        if (!chosen)
            throw ImageFormatException(unsupported);
        const sByteLayout& layout = *chosen;
        // lcms2 reads width pixels of the input layout from each scan line.
        if (qint64(width) * layout.inputBytesPerPixel > qint64(FreeImage_GetLine(source)))
            throw ImageFormatException(unsupported);

        ProfilePtr input = OpenEmbeddedProfile(profile);
        bool defaultInput = !input;
        if (!input)
            input.reset(GetDefaultProfile(layout.inputKind));
        const ProfilePtr output(GetDefaultProfile(layout.outputKind));
        // One transform serves every band's thread: lcms2 copies its one-pixel cache into each call and never
        // writes it back, and the cache is what makes runs of one colour cheap.
        TransformPtr transform = CreateTransform(input.get(), layout.input, output.get(), layout.output, 0);
        if (!transform && !defaultInput) {
            input.reset(GetDefaultProfile(layout.inputKind));
            defaultInput = true;
            transform = CreateTransform(input.get(), layout.input, output.get(), layout.output, 0);
        }
        if (!transform)
            throw ImageFormatException(
                QStringLiteral("Unable to create transformation for color type %1 and BPP value %2")
                    .arg(int(colorType))
                    .arg(depth));

        // Every component is written below, each band's rows by the thread that converts them.
        std::shared_ptr<IImage> picture = manager->CreateImageForOverwrite(width, height, layout.format, IImage::Byte);
        uint8_t* pixels = static_cast<uint8_t*>(picture->GetData());
        const size_t rowBytes = size_t(width) * size_t(layout.channelCount);
        const bool hasAlpha = layout.format == IImage::RGBA;
        const BYTE* transparency = FreeImage_GetTransparencyTable(source);
        const unsigned transparencyCount = transparency ? FreeImage_GetTransparencyCount(source) : 0;
        // lcms2's 8-bit conversion from its sRGB profile to itself changes no value: only the byte order moves.
        const bool swapOnly = defaultInput && layout.inputKind == SRGBProfile && layout.outputKind == SRGBProfile;
        // The bands take no lock: each reads the bitmap and writes only its own rows, and the transform has no cache.
        ForEachRowBand(height, [&](int firstRow, int endRow) {
            for (int row = firstRow; row < endRow; ++row) {
                const BYTE* line = FreeImage_GetScanLine(source, height - 1 - row);
                uint8_t* target = pixels + size_t(row) * rowBytes;
                if (swapOnly) {
                    const size_t inputStep = size_t(layout.inputBytesPerPixel);
                    const size_t outputStep = size_t(layout.channelCount);
                    for (size_t x = 0; x < size_t(width); ++x) {
                        target[x * outputStep] = line[x * inputStep + 2];
                        target[x * outputStep + 1] = line[x * inputStep + 1];
                        target[x * outputStep + 2] = line[x * inputStep];
                    }
                } else {
                    cmsDoTransform(transform.get(), line, target, cmsUInt32Number(width));
                }
                if (!hasAlpha)
                    continue;
                // Grey with a transparency table is not premultiplied, so its colours stay as converted.
                if (transparent && bitsPerPixel == 8) {
                    for (int x = 0; x < width; ++x)
                        target[size_t(x) * 4 + 3] = line[x] < transparencyCount ? transparency[line[x]] : 255;
                } else if (transparent) {
                    for (int x = 0; x < width; ++x)
                        target[size_t(x) * 4 + 3] = line[size_t(x) * 4 + FI_RGBA_ALPHA];
                } else {
                    for (int x = 0; x < width; ++x)
                        target[size_t(x) * 4 + 3] = 255;
                }
            }
        });
        return picture;
    });
}

cmsHPROFILE BaseLoader::GetDefaultProfile(int kind)
{
    QString resource;
    switch (kind) {
    case SRGBProfile:
        return cmsCreate_sRGBProfile();
    case GrayProfile:
        resource = QStringLiteral(":/sgray.icm");
        break;
    case CmykProfile:
        resource = QStringLiteral(":/rswop.icm");
        break;
    default:
        return nullptr;
    }
    try {
        return OpenProfile(ReadAllFile(resource)).release();
    } catch (const Exception&) {
        return nullptr;
    }
}

cmsHPROFILE BaseLoader::CreateLinearSRGBProfile()
{
    const cmsCIExyY white = {0.3127, 0.329, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    if (!linear)
        return nullptr;
    cmsToneCurve* curves[3] = {linear, linear, linear};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(linear);
    return profile;
}

bool BaseLoader::CorrectPalette(RGBQUAD* palette, int count, const FIICCPROFILE* profile)
{
    const ProfilePtr input = OpenEmbeddedProfile(profile);
    if (!palette || count < 1 || !input)
        return false;
    const ProfilePtr srgb(cmsCreate_sRGBProfile());
    switch (cmsGetColorSpace(input.get())) {
    case cmsSigGrayData: {
        const TransformPtr transform = CreateTransform(input.get(), TYPE_GRAYA_8, srgb.get(), TYPE_BGRA_8, 0);
        if (!transform)
            return false;
        // Grey and alpha pairs: the grey value is the entry's red byte.
        std::vector<uint8_t> pairs(size_t(count) * 2);
        for (int index = 0; index < count; ++index) {
            pairs[size_t(index) * 2] = palette[index].rgbRed;
            pairs[size_t(index) * 2 + 1] = palette[index].rgbReserved;
        }
        cmsDoTransform(transform.get(), pairs.data(), palette, cmsUInt32Number(count));
        return true;
    }
    case cmsSigRgbData: {
        const TransformPtr transform = CreateTransform(input.get(), TYPE_BGRA_8, srgb.get(), TYPE_BGRA_8, 0);
        if (!transform)
            return false;
        cmsDoTransform(transform.get(), palette, palette, cmsUInt32Number(count));
        return true;
    }
    default:
        return false;
    }
}

float BaseLoader::EncodeSRGB(float linear)
{
    return linear <= 0.0031308f ? 12.92f * linear : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
}

float BaseLoader::DecodeSRGB(float encoded)
{
    return encoded <= 0.04045f ? encoded / 12.92f : std::pow((encoded + 0.055f) / 1.055f, 2.4f);
}

void BaseLoader::ForEachRowBand(int rowCount, const std::function<void(int firstRow, int endRow)>& work)
{
    struct sBand
    {
        int firstRow;
        int endRow;
    };
    std::vector<sBand> bands;
    bands.reserve(size_t(std::max(rowCount, 0) / RowsPerBand + 1));
    for (int first = 0; first < rowCount; first += RowsPerBand)
        bands.push_back({first, std::min(first + RowsPerBand, rowCount)});
    BlockingPoolMap(bands, [&work](sBand& band) { work(band.firstRow, band.endRow); });
}
