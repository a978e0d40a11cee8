#include "PdfLoaders.h"

#include "HeaderChecks.h"
#include "PdfDocument.h"
#include "Signatures.h"

#include "Exceptions.h"
#include "IImage.h"
#include "IImageManager.h"

#include <QtNumeric>

#include <algorithm>
#include <climits>
#include <new>

namespace {
constexpr double DotsPerInch = 300.0;
constexpr double PointsPerInch = 72.0;
constexpr int MaxSide = 8192;

// The page's pixels at 300 dpi, rounded to nearest; false unless both sides are finite and positive. Sides past
// int's range are first scaled down together, which FitWithin would do anyway.
bool PageSizeInPixels(const QSizeF& points, int& width, int& height)
{
    if (!(points.width() > 0.0 && points.height() > 0.0 && qIsFinite(points.width()) && qIsFinite(points.height())))
        return false;
    double pixelWidth = points.width() * DotsPerInch / PointsPerInch + 0.5;
    double pixelHeight = points.height() * DotsPerInch / PointsPerInch + 0.5;
    const double longerSide = std::max(pixelWidth, pixelHeight);
    if (longerSide > double(INT_MAX)) {
        pixelWidth = pixelWidth / longerSide * double(INT_MAX);
        pixelHeight = pixelHeight / longerSide * double(INT_MAX);
    }
    width = int(pixelWidth);
    height = int(pixelHeight);
    return true;
}
} // namespace

bool BasePDFAI_Loader::CanLoad(const QByteArray& data)
{
    return Signatures::IsPdf(data);
}

std::shared_ptr<IImage> BasePDFAI_Loader::Load(const QByteArray& data, IImageManager* manager, int maxSide)
{
    int width = 0;
    int height = 0;
    try {
        PdfDocument document;
        if (!document.Open(data, QString()) || document.GetPageCount() < 1)
            return nullptr;
        if (!PageSizeInPixels(document.GetPageSize(0), width, height))
            return nullptr;
        FitWithin(width, height, MaxSide);
        if (width < 1 || height < 1)
            return nullptr;
        CheckCallerMaxSide(width, height, maxSide);
        // Every pixel is written by the drawing, a page that cannot be drawn leaving the background.
        std::shared_ptr<IImage> image = manager->CreateImageForOverwrite(width, height, IImage::RGBA, IImage::Byte);
        if (!image)
            return nullptr;
        const uchar white[4] = {255, 255, 255, 255};
        const uchar transparent[4] = {0, 0, 0, 0};
        document.RenderPageOver(0, width, height, HasWhiteBackground() ? white : transparent,
                                static_cast<uchar*>(image->GetData()));
        return image;
    } catch (const std::bad_alloc&) {
        throw ImageFormatException(QStringLiteral("Can't allocate memory for %1x%2 image").arg(width).arg(height));
    } catch (const std::exception& error) {
        throw ImageFormatException(QString::fromLocal8Bit(error.what()));
    }
}
