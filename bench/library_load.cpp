// A library collection's load of a folder of 1,000 files, 200 of them pictures without side files (the image
// manager scales each to a thumbnail), 800 shapes with side thumbnails in ten subfolders, against the image
// manager's thumbnails of those 200 pictures alone: listing, side files and sorting must stay small beside them.

#include "RatioReporter.h"
#include "TestEnvironment.h"

#include "GuiApplication.h"
#include "LibraryListModel.h"

#include "IApplicationContext.h"
#include "IImageManager.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// Builds a folder of generated files in a temporary directory, then times two jobs over it. main
// must fill g_folder and g_pictures before the benchmarks run, since both only read them.
// LibraryLoad lists the whole folder through the model, while PictureThumbnails asks the image
// manager directly for the pictures recorded during writing. A smoke run shrinks the folder to 20
// files, 4 of them pictures.
constexpr int PictureSide = 512; // pixels, each picture scaled to 160 for its thumbnail
constexpr int SideThumbnailSide = 160;
constexpr int Subfolders = 10;

QString g_folder;
QStringList g_pictures;

// The seed shifts red and green, wrapping at 256, so the indices 0 to 199 give 200 different
// pictures. With seed 3 the pixel at x 10, y 0 is (73, 3, 10).
QByteArray Png(int side, int seed)
{
    QImage picture(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x)
            picture.setPixel(x, y, qRgb((x * 7 + seed) & 0xff, (y * 3 + seed) & 0xff, (x ^ y) & 0xff));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "png");
    return bytes;
}

// The parent folder is made before the open, which would fail without it. A short write counts as
// failure too.
bool Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) &&
           file.write(bytes) == bytes.size();
}

// The folder's files; false when one could not be written.
bool MakeFolder(const QString& folder)
{
    const int fileCount = SmokeOr(1000, 20);
    const int pictureCount = SmokeOr(200, 4);
    const QByteArray sideThumbnail = Png(SideThumbnailSide, 1);
    for (int index = 0; index < fileCount; ++index) {
        // The remainder spreads both kinds evenly: file 237 goes to Folder 7, and each folder of a
        // full run gets 20 pictures and 80 shapes.
        const QString subfolder = folder + QStringLiteral("/Folder %1/").arg(index % Subfolders);
        if (index < pictureCount) {
            const QString path = subfolder + QStringLiteral("Picture %1.png").arg(index);
            if (!Write(path, Png(PictureSide, index)))
                return false;
            g_pictures.append(path);
        } else {
            const QString path = subfolder + QStringLiteral("Shape %1.mivoScene").arg(index);
            // The side file appends to the full name, as in "Shape 237.mivoScene.thumbnail", so it
            // matches neither of the model's patterns and adds no row.
            if (!Write(path, QByteArray(64, 's')) || !Write(path + QStringLiteral(".thumbnail"), sideThumbnail))
                return false;
        }
    }
    return true;
}

void LibraryLoad(benchmark::State& state)
{
    LibraryListModel model(g_folder, {QStringLiteral("*.png"), QStringLiteral("*.mivoScene")});
    for (auto _ : state)
        model.Load();
    // Checked after the timed loop. The same model loads repeatedly, so the count holds only if a
    // load replaces the earlier rows.
    if (model.rowCount() != SmokeOr(1000, 20) ||
        model.index(0, 0).data(LibraryListModel::ThumbnailRole).toString().isEmpty())
        state.SkipWithError("the collection did not load its folder");
}

void PictureThumbnails(benchmark::State& state)
{
    IImageManager* images = RunningApplicationContext()->GetImageManager();
    for (auto _ : state) {
        for (const QString& path : g_pictures)
            benchmark::DoNotOptimize(images->GetImageDataUrl(path, 160, 160));
    }
}

void Settings(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(MinSeconds<2>);
}

BENCHMARK(LibraryLoad)->Apply(Settings);
BENCHMARK(PictureThumbnails)->Apply(Settings);

} // namespace

int main(int argc, char** argv)
{
    // Declared before the application, so the directory is removed only after the application is
    // destroyed.
    QTemporaryDir home(QDir::tempPath() + "/mivo-bench-XXXXXX");
    if (!home.isValid())
        return 2;
    IsolateUserFolders(home.path());
    GuiApplication application(argc, argv);
    application.Init(LoggingModeNowhere);
    application.StartPlugins();
    g_folder = home.filePath(QStringLiteral("Library"));
    if (!MakeFolder(g_folder)) {
        std::fprintf(stderr, "The library folder of the benchmark could not be written\n");
        return 1;
    }
    return RunBenchmarksWithRatios(argc, argv, "LibraryLoad", {{"LibraryLoad", "PictureThumbnails", 1.3}});
}
