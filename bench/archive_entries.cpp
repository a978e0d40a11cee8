// ReadAllFile on many entries of one archive, against libzip reading the same entries through one archive
// opened once. A document with a packed material library reads its textures this way, one call per entry.

#include "FileUtils.h"
#include "RatioReporter.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtGui/private/qzipwriter_p.h>

#include <benchmark/benchmark.h>
#include <zip.h>

#include <cstdio>
#include <vector>

namespace {

// Measures the cost of reading a whole set of small zip entries in two ways over the same data.
// Archive packs the entries in memory, writes the zip to a temporary folder and keeps each entry
// name in two forms: the bracketed path that ReadAllFile takes and the UTF-8 name that libzip
// looks up. Both benchmarks fetch that one archive before their timed loops, so building it is not
// measured, and each iteration walks the full list.
constexpr int EntryCount = 2000;
constexpr int EntryBytes = 4096;

class Archive
{
public:
    Archive()
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QZipWriter writer(&buffer);
        writer.setCompressionPolicy(QZipWriter::AlwaysCompress);
        for (int i = 0; i < EntryCount; ++i) {
            // The index is padded to four digits, so 7 gives textures/0007.png.
            const QString name = QStringLiteral("textures/%1.png").arg(i, 4, 10, QLatin1Char('0'));
            QByteArray data(EntryBytes, Qt::Uninitialized);
            for (int j = 0; j < EntryBytes; ++j)
                data[j] = char((i * 131 + j * (j % 13)) & 0xff);
            writer.addFile(name, data);
            m_entryNames.push_back(name.toUtf8());
            m_entryPaths.push_back(Path() + QLatin1Char('[') + name + QLatin1Char(']'));
        }
        // Closing writes the zip's central directory, so it has to come before buffer.data() is
        // saved.
        writer.close();

        QFile file(Path());
        if (!file.open(QIODevice::WriteOnly) || file.write(buffer.data()) != buffer.data().size())
            std::fprintf(stderr, "Can't write the benchmark archive %s\n", qPrintable(Path()));
    }

    QString Path() const { return m_folder.filePath(QStringLiteral("library.zip")); }
    const std::vector<QString>& EntryPaths() const { return m_entryPaths; }
    const std::vector<QByteArray>& EntryNames() const { return m_entryNames; }

private:
    // Deletes the folder with the zip when the static archive is destroyed at exit.
    QTemporaryDir m_folder;
    std::vector<QString> m_entryPaths;
    std::vector<QByteArray> m_entryNames;
};

const Archive& TheArchive()
{
    static const Archive archive;
    return archive;
}

void ReadAllFileEntries(benchmark::State& state)
{
    const Archive& archive = TheArchive();
    for (auto _ : state) {
        for (const QString& path : archive.EntryPaths()) {
            const QByteArray data = ReadAllFile(path);
            if (data.size() != EntryBytes)
                state.SkipWithError("entry not read");
            benchmark::DoNotOptimize(data.constData());
        }
    }
    // Counts entries rather than passes, so the reported rate is per entry.
    state.SetItemsProcessed(state.iterations() * EntryCount);
}
BENCHMARK(ReadAllFileEntries)->Unit(benchmark::kMillisecond);

void LibzipOpenedOnce(benchmark::State& state)
{
    const Archive& archive = TheArchive();
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(archive.Path()).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!zip) {
        state.SkipWithError("archive not opened");
        return;
    }
    for (auto _ : state) {
        for (const QByteArray& name : archive.EntryNames()) {
            const zip_int64_t index = zip_name_locate(zip, name.constData(), 0);
            zip_stat_t status;
            zip_file_t* entry = nullptr;
            // The index is tested first, so a negative one is never cast to unsigned.
            if (index < 0 || zip_stat_index(zip, zip_uint64_t(index), 0, &status) != 0 ||
                !(entry = zip_fopen_index(zip, zip_uint64_t(index), 0))) {
                state.SkipWithError("entry not found");
                break;
            }
            QByteArray data(int(status.size), Qt::Uninitialized);
            // zip_fread returns -1 on failure, so this one comparison catches errors and short
            // reads.
            if (zip_fread(entry, data.data(), status.size) != zip_int64_t(status.size))
                state.SkipWithError("entry not read");
            zip_fclose(entry);
            benchmark::DoNotOptimize(data.constData());
        }
    }
    zip_discard(zip);
    state.SetItemsProcessed(state.iterations() * EntryCount);
}
BENCHMARK(LibzipOpenedOnce)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // BENCHMARK registers each function under its own name, so these strings must follow a rename.
    return RunBenchmarksWithRatios(argc, argv, "ReadAllFileEntries", {{"ReadAllFileEntries", "LibzipOpenedOnce", 3.0}});
}
