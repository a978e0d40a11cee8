#pragma once

#include "Exceptions.h"

#include <FreeImage.h>
#include <lcms2.h>

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <new>
#include <stdexcept>

class IImage;
class IImageManager;

// Owning handles of the two C libraries, so that every way out of a decode or an encode releases what it opened.
struct sBitmapDeleter
{
    void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};
struct sMemoryDeleter
{
    void operator()(FIMEMORY* stream) const { FreeImage_CloseMemory(stream); }
};
struct sProfileDeleter
{
    void operator()(cmsHPROFILE profile) const { cmsCloseProfile(profile); }
};
struct sTransformDeleter
{
    void operator()(cmsHTRANSFORM transform) const { cmsDeleteTransform(transform); }
};
using BitmapPtr = std::unique_ptr<FIBITMAP, sBitmapDeleter>;
using MemoryPtr = std::unique_ptr<FIMEMORY, sMemoryDeleter>;
using ProfilePtr = std::unique_ptr<void, sProfileDeleter>;
using TransformPtr = std::unique_ptr<void, sTransformDeleter>;

// The decoding core of the raster loaders: FreeImage decodes a whole file held in memory and lcms2 converts its
// pixels into sRGB, so that 8-bit pictures are sRGB and float pictures sRGB-encoded floats (linear radiance passes
// through the sRGB curve, unbounded). Stateless: each call opens and releases its own stream, bitmap, profiles and
// transform, so any thread may call it.
// Every failure is an ImageFormatException, but for the image manager's own refusals while it makes the picture;
// memory that cannot be had gives "Can't allocate memory for %1x%2 image". A header claiming more pixels than
// PixlodeLimits accepts, or a side beyond the caller's maxSide (ImageTooLargeException), or more pixels than the
// file's bytes can hold ("FreeImage_LoadFromMemory failed", PixelDataBounds.h) is refused before any pixel memory is
// taken.
class BaseLoader
{
public:
    // The kinds of GetDefaultProfile.
    enum eProfileKind
    {
        GrayProfile = 1, // ":/sgray.icm", gamma 1.8 at D65
        SRGBProfile = 2, // lcms2's built-in sRGB
        CmykProfile = 3  // ":/rswop.icm", a web-offset press
    };

    // BMP, PNG, JPEG and TIFF: a Gray, RGB or RGBA Byte picture, rows top down, made through the manager.
    static std::shared_ptr<IImage> DoLoad(FREE_IMAGE_FORMAT format, int loadFlags, const QByteArray& data,
                                          IImageManager* manager, int maxSide);
    // Radiance HDR and OpenEXR: an RGB or RGBA Float picture, converted from the embedded profile or linear sRGB.
    static std::shared_ptr<IImage> DoLoadFloat(FREE_IMAGE_FORMAT format, const QByteArray& data, IImageManager* manager,
                                               int maxSide);
    // Null for any other kind, or when the resource does not open. The caller closes the profile.
    static cmsHPROFILE GetDefaultProfile(int kind);
    // sRGB's white point and primaries with a linear tone curve. The caller closes the profile.
    static cmsHPROFILE CreateLinearSRGBProfile();
    // Converts count palette entries in place into sRGB through a grey or RGB profile; false when the profile does
    // not open, has another colour space or gives no transform, and the palette is left as it was.
    static bool CorrectPalette(RGBQUAD* palette, int count, const FIICCPROFILE* profile);

    // Test only: run once the checks of the header's bytes have passed, just before FreeImage reads the header, and
    // once every check has passed, just before the pixels are decoded.
    static void (*s_beforeDecodingHeaderHook)();
    static void (*s_beforeDecodingPixelsHook)();

    // Implementation only

    // Everything DoLoad does after decoding: the bitmap as FreeImage gives it, converted into a new picture.
    static std::shared_ptr<IImage> ConvertBitmap(BitmapPtr bitmap, IImageManager* manager);

    // The sRGB curve between linear and encoded values, unbounded: exactly what lcms2's float transforms between the
    // linear sRGB profile and its built-in sRGB profile compute, at a tenth of the cost.
    static float EncodeSRGB(float linear);
    static float DecodeSRGB(float encoded);

    // Runs work(firstRow, endRow) over bands of rows on the global thread pool, the calling thread included, and
    // returns when all are done. The work must not throw.
    static void ForEachRowBand(int rowCount, const std::function<void(int firstRow, int endRow)>& work);

    // Runs a decode or an encode so that only our exceptions leave it.
    template <typename Work>
    static auto RunGuarded(qint64 width, qint64 height, Work&& work) -> decltype(work())
    {
        try {
            return work();
        } catch (const std::bad_alloc&) {
            throw ImageFormatException(QStringLiteral("Can't allocate memory for %1x%2 image").arg(width).arg(height));
        } catch (const std::exception& error) {
            throw ImageFormatException(QString::fromLocal8Bit(error.what()));
        }
    }
};
