#include "PdfDocument.h"

#include "PdfPageTree.h"

#include <QImage>
#include <QPdfDocument>

namespace {
// Rounded x / 255 for x in 0..255 x 255, without a division.
inline uint DivideBy255(uint x)
{
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// Source-over of one row of straight-alpha ARGB32 pixels onto a row of straight-alpha R, G, B, A bytes. The
// backgrounds the loaders use, opaque or fully transparent, take the cheap branches; a page is mostly fully
// covered or fully bare, so the branches predict well.
void CompositeRow(const QRgb* source, uchar* destination, int width)
{
    for (int x = 0; x < width; ++x, destination += 4) {
        const QRgb pixel = source[x];
        const uint sourceAlpha = qAlpha(pixel);
        const uint destinationAlpha = destination[3];
        if (sourceAlpha == 0)
            continue;
        if (sourceAlpha == 255 || destinationAlpha == 0) {
            destination[0] = uchar(qRed(pixel));
            destination[1] = uchar(qGreen(pixel));
            destination[2] = uchar(qBlue(pixel));
            destination[3] = uchar(sourceAlpha);
        } else if (destinationAlpha == 255) {
            const uint backgroundWeight = 255 - sourceAlpha;
            destination[0] = uchar(DivideBy255(uint(qRed(pixel)) * sourceAlpha + destination[0] * backgroundWeight));
            destination[1] = uchar(DivideBy255(uint(qGreen(pixel)) * sourceAlpha + destination[1] * backgroundWeight));
            destination[2] = uchar(DivideBy255(uint(qBlue(pixel)) * sourceAlpha + destination[2] * backgroundWeight));
        } else {
            // The weights sum to the result's alpha times 255.
            const uint sourceWeight = sourceAlpha * 255;
            const uint backgroundWeight = destinationAlpha * (255 - sourceAlpha);
            const uint totalWeight = sourceWeight + backgroundWeight;
            const uint sourceColour[3] = {uint(qRed(pixel)), uint(qGreen(pixel)), uint(qBlue(pixel))};
            for (int channel = 0; channel < 3; ++channel)
                destination[channel] = uchar(
                    (sourceColour[channel] * sourceWeight + destination[channel] * backgroundWeight + totalWeight / 2) /
                    totalWeight);
            destination[3] = uchar(DivideBy255(totalWeight));
        }
    }
}
} // namespace

PdfDocument::PdfDocument() = default;

PdfDocument::~PdfDocument() = default;

bool PdfDocument::Open(const QByteArray& data, const QString& password)
{
    Close();
    // Qt's PDF module never returns from loading these.
    if (HasCyclicPageTree(data))
        return false;
    m_buffer.setData(data);
    m_buffer.open(QIODevice::ReadOnly);
    m_pDocument = std::make_unique<QPdfDocument>();
    m_pDocument->setPassword(password);
    // A buffer is not sequential, so the load has ended when this returns.
    m_pDocument->load(&m_buffer);
    if (m_pDocument->status() == QPdfDocument::Ready)
        return true;
    Close();
    return false;
}

void PdfDocument::Close()
{
    m_pDocument.reset();
    m_buffer.close();
    m_buffer.setData(QByteArray());
}

int PdfDocument::GetPageCount() const
{
    return m_pDocument ? m_pDocument->pageCount() : 0;
}

QSizeF PdfDocument::GetPageSize(int index) const
{
    if (index < 0 || index >= GetPageCount())
        return QSizeF(0, 0);
    return m_pDocument->pageSize(index);
}

bool PdfDocument::RenderPage(int index, int width, int height, int stride, uchar* pixels)
{
    Q_ASSERT(width >= 1 && height >= 1 && stride >= 4 * width && pixels);
    if (index < 0 || index >= GetPageCount())
        return false;
    QImage page = m_pDocument->render(index, QSize(width, height));
    if (page.format() != QImage::Format_ARGB32)
        page = page.convertToFormat(QImage::Format_ARGB32);
    if (page.size() != QSize(width, height))
        return false;
    for (int y = 0; y < height; ++y)
        CompositeRow(reinterpret_cast<const QRgb*>(page.constScanLine(y)), pixels + qptrdiff(y) * stride, width);
    return true;
}

void FitWithin(int& width, int& height, int limit)
{
    Q_ASSERT(width >= 0 && height >= 0 && limit >= 1);
    // In 64 bits, so that no side times the limit overflows.
    if (height < width && width > limit) {
        height = int(qint64(limit) * height / width);
        width = limit;
    } else if (height > limit) {
        width = int(qint64(limit) * width / height);
        height = limit;
    }
}
