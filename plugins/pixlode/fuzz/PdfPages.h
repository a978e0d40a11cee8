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

// Body of a stream object holding the data as it is.
inline QByteArray Stream(const QByteArray& data, const QByteArray& entries = {})
{
    return "<< /Length " + QByteArray::number(data.size()) + entries + " >>\nstream\n" + data + "\nendstream";
}

// A file of the objects, numbered from 1, the first the catalog; with the cross-reference table they need, or with
// the trailer alone pointing nowhere, so that the reader rebuilds the table.
inline QByteArray HandWritten(const std::vector<QByteArray>& objects, bool crossReferences = true)
{
    QByteArray file = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<int> offsets;
    for (size_t index = 0; index < objects.size(); ++index) {
        offsets.push_back(file.size());
        file += QByteArray::number(int(index + 1)) + " 0 obj\n" + objects[index] + "\nendobj\n";
    }
    const int table = file.size();
    if (crossReferences) {
        file += "xref\n0 " + QByteArray::number(int(objects.size() + 1)) + "\n0000000000 65535 f \n";
        for (const int offset : offsets)
            file += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    }
    return file + "trailer\n<< /Size " + QByteArray::number(int(objects.size() + 1)) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(crossReferences ? table : 9) + "\n%%EOF\n";
}
