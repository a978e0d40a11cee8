#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <QtGui/private/qzipwriter_p.h>

#include <vector>

struct sZipEntry
{
    QString name;
    QByteArray data;
    QZipWriter::CompressionPolicy compression;
};

// A zip archive of the entries in their order, written by Qt's zip writer.
inline QByteArray ZipBytes(const std::vector<sZipEntry>& entries)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QZipWriter writer(&buffer);
    for (const sZipEntry& entry : entries) {
        writer.setCompressionPolicy(entry.compression);
        writer.addFile(entry.name, entry.data);
    }
    writer.close();
    return buffer.data();
}
