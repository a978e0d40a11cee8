// Writes the archive target's seeds into <folder>/archive with Qt's zip writer: the entries stored and deflated,
// alone and together, empty and repetitive.
#include "ArchiveEntryNames.h"
#include "ZipBytes.h"

#include <QDir>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    // argc counts the program's own name, so 2 means one folder argument.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_archive_seeds <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/archive");
    // The length 8 is the PNG signature's; with 40 filler bytes the entry holds 48. It is no
    // decodable picture, which reading an entry does not need.
    const QByteArray picture = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(40, 'p');
    // 23 bytes six times over, 138 in all: the repetition gives deflate something to shrink.
    const QByteArray text = QByteArray("wood grain, oak, 12 mm\n").repeated(6);
    // The last name in ArchiveEntryNames is used by no seed, so looking it up meets a missing
    // entry.
    const struct
    {
        const char* name;
        QByteArray zip;
    } seeds[] = {
        {"stored", ZipBytes({{ArchiveEntryNames[0], picture, QZipWriter::NeverCompress}})},
        {"deflated", ZipBytes({{ArchiveEntryNames[1], text, QZipWriter::AlwaysCompress}})},
        {"stored-and-deflated", ZipBytes({{ArchiveEntryNames[0], picture, QZipWriter::NeverCompress},
                                          {ArchiveEntryNames[1], text, QZipWriter::AlwaysCompress},
                                          {ArchiveEntryNames[2], QByteArray(), QZipWriter::AlwaysCompress}})},
        {"empty-archive", ZipBytes({})},
    };
    // mkpath also succeeds when the folder is already there, so the seeds can be written again.
    if (!QDir().mkpath(folder))
        return 1;
    for (const auto& seed : seeds) {
        QFile file(folder + QLatin1Char('/') + QLatin1String(seed.name));
        if (!file.open(QIODevice::WriteOnly) || file.write(seed.zip) != seed.zip.size()) {
            std::fprintf(stderr, "make_archive_seeds: cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    return 0;
}
