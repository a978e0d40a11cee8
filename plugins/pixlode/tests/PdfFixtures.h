#pragma once

#include "fuzz/PdfPages.h"

#include <QByteArray>
#include <QColor>
#include <QPainter>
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
    std::vector<QSizeF> sizes;
    for (const sPage& page : pages)
        sizes.push_back(page.points);
    return WritePdfPages(sizes, [&](QPainter& painter, int index) {
        const sPage& page = pages[size_t(index)];
        if (page.leftHalf.isValid())
            painter.fillRect(QRectF(0, 0, page.points.width() / 2, page.points.height()), page.leftHalf);
    });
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
