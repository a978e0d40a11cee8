// libFuzzer target: the bytes as a zip archive whose entries are read through ReadAllFile("<file>[<entry>]"), for
// the entry names the seeds hold and one they do not.
#include "ArchiveEntryNames.h"
#include "FileUtils.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The reader's warnings name every refused archive; printing them would cost more than reading.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/mivo-fuzz-XXXXXX"));
    // A new name for each input: the reader keeps the last archive open, known by its path, inode, size and times.
    static quint64 inputNumber = 0;
    const QString path = folder.filePath(QStringLiteral("input-%1.zip").arg(++inputNumber));
    {
        QFile file(path);
        const qint64 written =
            file.open(QIODevice::WriteOnly) ? file.write(reinterpret_cast<const char*>(bytes), qint64(size)) : -1;
        if (written != qint64(size)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            std::abort();
        }
    }
    for (const char* entry : ArchiveEntryNames)
        ReadAllFile(path + QLatin1Char('[') + QLatin1String(entry) + QLatin1Char(']'));
    QFile::remove(path);
    return 0;
}
