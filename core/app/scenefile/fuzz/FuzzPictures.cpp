/*
 * Makes a handful of tiny pictures in memory and writes them under a folder at the relative paths
 * the header names. One gradient is encoded for each raster format through the image manager's
 * savers, and a PDF page is painted. The PNG and JPEG bytes are used twice, as plain files and as
 * entries of one zip. A folder or file that cannot be made ends the process.
 */
#include "FuzzPictures.h"

#include "FuzzApplication.h"
#include "PdfPages.h"
#include "ZipBytes.h"

#include "IImage.h"
#include "IImageManager.h"
#include "IImageSaver.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace FuzzPictures {

namespace {

// Both sides must be greater than 1, because the gradient divides by Width - 1 and Height - 1.
constexpr int Width = 8;
constexpr int Height = 6;

// Colours that change across the picture; beyond white in the radiance formats.
QByteArray Encoded(IImageManager& images, const char* mimeType, IImage::eDataType type)
{
    const std::shared_ptr<IImage> picture = images.CreateImage(Width, Height, IImage::RGB, type);
    // Float pictures run up to 4.0 in red and green, byte pictures up to 1.0.
    const float scale = type == IImage::Float ? 4.0f : 1.0f;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x)
            picture->SetPixel(
                x, y,
                glm::vec4(float(x) / (Width - 1), float(y) / (Height - 1), float((x + y) % 3) * 0.5f, 1.0f) * scale);
    }
    return images.CreateImageSaver(QString::fromLatin1(mimeType))->Save(picture, &images, 90);
}

// The entry's name in an archive reference "<archive>[<entry>]".
QString Entry(const char* reference)
{
    // For "pictures.zip[maps/rough.jpg]" the bracket is at 12 and the size is 28, so mid(13, 14)
    // gives "maps/rough.jpg".
    const QString text = QString::fromLatin1(reference);
    const int open = text.indexOf(QLatin1Char('['));
    return text.mid(open + 1, text.size() - open - 2);
}

QString Archive(const char* reference)
{
    const QString text = QString::fromLatin1(reference);
    return text.left(text.indexOf(QLatin1Char('[')));
}

} // namespace

void Write(IImageManager& images, const QString& folder)
{
    const QByteArray png = Encoded(images, "image/png", IImage::Byte);
    const QByteArray jpeg = Encoded(images, "image/jpeg", IImage::Byte);
    const QByteArray pdf = WritePdfPages({{12, 8}}, [](QPainter& painter, int) {
        painter.fillRect(QRectF(0, 0, 6, 8), QColor(200, 40, 40));
        painter.setBrush(QColor(40, 40, 200, 128));
        painter.drawEllipse(QRectF(4, 1, 6, 6));
    });
    const std::pair<QString, QByteArray> files[] = {
        {Png, png},
        {Jpeg, jpeg},
        {Tiff, Encoded(images, "image/tiff", IImage::Byte)},
        {Bmp, Encoded(images, "image/bmp", IImage::Byte)},
        {Hdr, Encoded(images, "image/hdr", IImage::Float)},
        {Exr, Encoded(images, "image/x-exr", IImage::Float)},
        {Pdf, pdf},
        {Archive(ArchivedJpeg), ZipBytes({{Entry(ArchivedJpeg), jpeg, QZipWriter::NeverCompress},
                                          {Entry(ArchivedPng), png, QZipWriter::AlwaysCompress}})},
    };
    for (const auto& file : files) {
        const QString path = folder + QLatin1Char('/') + file.first;
        // The folder comes from each file's own path, since most names have a subfolder; mkpath
        // also succeeds when it exists.
        if (!QDir().mkpath(QFileInfo(path).path()))
            FuzzApplication::Fail("cannot make the pictures' folder");
        FuzzApplication::WriteFile(path, file.second);
    }
}

} // namespace FuzzPictures
