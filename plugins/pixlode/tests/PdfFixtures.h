#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSizeF>

#include <vector>

// PDF files written by Qt, as any other program would write them.
namespace PdfFixtures {
struct sPage
{
    QSizeF points;
    // Fills the left half of the page; an invalid colour leaves the page empty.
    QColor leftHalf = Qt::red;
};

// A PDF file of the pages, drawn in points.
inline QByteArray WritePdf(const std::vector<sPage>& pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const auto pageSize = [](const sPage& page) {
        return QPageSize(page.points, QPageSize::Point, QString(), QPageSize::ExactMatch);
    };
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF());
    writer.setPageSize(pageSize(pages.front()));
    QPainter painter(&writer);
    for (size_t index = 0; index < pages.size(); ++index) {
        if (index > 0) {
            writer.setPageSize(pageSize(pages[index]));
            writer.newPage();
        }
        if (pages[index].leftHalf.isValid())
            painter.fillRect(QRectF(0, 0, pages[index].points.width() / 2, pages[index].points.height()),
                             pages[index].leftHalf);
    }
    painter.end();
    return bytes;
}

inline QByteArray WritePdf(const sPage& page)
{
    return WritePdf(std::vector<sPage>{page});
}
// A Letter page whose media box the text replaces, for sizes Qt's writer would round to whole points. The text
// must be shorter than the Letter box's own.
inline QByteArray PdfWithMediaBox(QByteArray box)
{
    const QByteArray letterBox = "[0 0 612.000000 792.000000]";
    box.insert(box.size() - 1, QByteArray(letterBox.size() - box.size(), ' '));
    return WritePdf({{612, 792}}).replace(letterBox, box);
}
} // namespace PdfFixtures
