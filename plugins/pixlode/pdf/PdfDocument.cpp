#include "PdfDocument.h"

#include "PdfPageTree.h"

#include "PoolTasks.h"

#include <QImage>
#include <QPdfDocument>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
// Rounded x / 255 for x in 0..255 x 255, without a division.
inline uint DivideBy255(uint x)
{
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// Source-over of one straight-alpha ARGB32 pixel, not fully transparent, onto the straight-alpha R, G, B, A bytes
// below; result may be below itself. The backgrounds the loaders use, opaque or fully transparent, take the cheap
// branches; a page is mostly fully covered or fully bare, so the branches predict well.
inline void CompositePixel(QRgb pixel, const uchar* below, uchar* result)
{
    const uint sourceAlpha = qAlpha(pixel);
    const uint belowAlpha = below[3];
    if (sourceAlpha == 255 || belowAlpha == 0) {
        result[0] = uchar(qRed(pixel));
        result[1] = uchar(qGreen(pixel));
        result[2] = uchar(qBlue(pixel));
        result[3] = uchar(sourceAlpha);
    } else if (belowAlpha == 255) {
        const uint backgroundWeight = 255 - sourceAlpha;
        result[0] = uchar(DivideBy255(uint(qRed(pixel)) * sourceAlpha + below[0] * backgroundWeight));
        result[1] = uchar(DivideBy255(uint(qGreen(pixel)) * sourceAlpha + below[1] * backgroundWeight));
        result[2] = uchar(DivideBy255(uint(qBlue(pixel)) * sourceAlpha + below[2] * backgroundWeight));
        result[3] = 255;
    } else {
        // The weights sum to the result's alpha times 255.
        const uint sourceWeight = sourceAlpha * 255;
        const uint backgroundWeight = belowAlpha * (255 - sourceAlpha);
        const uint totalWeight = sourceWeight + backgroundWeight;
        const uint sourceColour[3] = {uint(qRed(pixel)), uint(qGreen(pixel)), uint(qBlue(pixel))};
        for (int channel = 0; channel < 3; ++channel)
            result[channel] =
                uchar((sourceColour[channel] * sourceWeight + below[channel] * backgroundWeight + totalWeight / 2) /
                      totalWeight);
        result[3] = uchar(DivideBy255(totalWeight));
    }
}

// Rows composited per task: big enough to be worth one, small enough that a page keeps every core busy.
constexpr int RowsPerBand = 64;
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
    for (int y = 0; y < height; ++y) {
        const QRgb* source = reinterpret_cast<const QRgb*>(page.constScanLine(y));
        uchar* destination = pixels + qptrdiff(y) * stride;
        for (int x = 0; x < width; ++x, destination += 4) {
            if (qAlpha(source[x]) != 0)
                CompositePixel(source[x], destination, destination);
        }
    }
    return true;
}

bool PdfDocument::RenderPageOver(int index, int width, int height, const uchar* background, uchar* pixels)
{
    Q_ASSERT(width >= 1 && height >= 1 && background && pixels);
    const size_t rowBytes = size_t(width) * 4;
    QImage page;
    if (index >= 0 && index < GetPageCount())
        page = m_pDocument->render(index, QSize(width, height));
    if (!page.isNull() && page.format() != QImage::Format_ARGB32)
        page = page.convertToFormat(QImage::Format_ARGB32);
    const bool drawn = !page.isNull() && page.size() == QSize(width, height);
    // A page that cannot be drawn leaves the background, copied a row at a time from one made once.
    std::vector<uchar> backgroundRow(drawn ? 0 : rowBytes);
    for (size_t x = 0; x < backgroundRow.size(); x += 4)
        std::copy_n(background, 4, &backgroundRow[x]);
    // The bands take no lock: each reads the page, which no one writes meanwhile, and writes only its own rows.
    const int bandCount = (height + RowsPerBand - 1) / RowsPerBand;
    BlockingPoolMap(size_t(bandCount), [&](size_t band) {
        const int endRow = std::min(int(band + 1) * RowsPerBand, height);
        for (int y = int(band) * RowsPerBand; y < endRow; ++y) {
            uchar* destination = pixels + size_t(y) * rowBytes;
            if (!drawn) {
                std::memcpy(destination, backgroundRow.data(), rowBytes);
                continue;
            }
            const QRgb* source = reinterpret_cast<const QRgb*>(page.constScanLine(y));
            for (int x = 0; x < width; ++x, destination += 4) {
                if (qAlpha(source[x]) == 0)
                    std::memcpy(destination, background, 4);
                else
                    CompositePixel(source[x], background, destination);
            }
        }
    });
    return drawn;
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
