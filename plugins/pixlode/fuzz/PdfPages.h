#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QMarginsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSizeF>

#include <functional>
#include <vector>

// A PDF file written by Qt's PDF writer: one page of each size in points, drawn by draw(painter, page index) in
// points. Text needs a QGuiApplication for its fonts.
inline QByteArray WritePdfPages(const std::vector<QSizeF>& pages, const std::function<void(QPainter&, int)>& draw)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const auto pageSize = [](const QSizeF& points) {
        return QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch);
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
        draw(painter, int(index));
    }
    painter.end();
    return buffer.data();
}
