// The whole web export (ICoreInstance::ExportWeb, page, script and data files, no renderer, the picture plug-in's
// savers) of WebExportScene.h's scene, 50 distinct displaced grids of 100 x 50 quads drawn twice each over eight
// 2048 x 2048 pictures, against assimp's command-line tool converting the same scene from glTF with the picture
// files into one binary glTF that embeds the files as they are (wall time of the process). Both with the pictures
// and without them; each side counts its best of five, and the byte ratios compare our three files with the GLB.
// The texture stage (from the export's progress, where it passes 0.7 to where it reaches 0.95) and the texture
// step alone (WebTextures on the same eight pictures) are compared with the saver calls the step makes on those
// pictures, isolated: PNG, then JPEG where the PNG is over 4096 bytes. The node tree and geometry stage of an
// export of 20,000 distinct boxes against that of 200 shows the time per box staying flat. The reference needs
// assimp-utils; without the assimp program its cases are skipped with a message.

#include "BenchApplication.h"
#include "DistinctBoxes.h"
#include "RatioReporter.h"
#include "WebExportScene.h"

#include "app/CoreInstance.h"
#include "export/web/WebDataBlob.h"
#include "export/web/WebTextures.h"

#include "IImageManager.h"
#include "IImageSaver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <iterator>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

const sWebExportSceneSize FullSize;
const size_t ManyBoxes = SmokeOr<size_t>(20000, 400);
const size_t FewBoxes = SmokeOr<size_t>(200, 40);
const int Repetitions = SmokeOr(5, 1);

Application& App()
{
    return *qobject_cast<Application*>(QCoreApplication::instance());
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

const QTemporaryDir& Folder()
{
    static const QTemporaryDir folder;
    return folder;
}

QString FolderPath(const QString& name)
{
    return QDir(Folder().path()).filePath(name);
}

// The eight picture files, written once beside the glTF files that refer to them.
const QStringList& Pictures()
{
    static const QStringList pictures = WriteWebExportPictures(*App().GetImageManager(), Folder().path(),
                                                               SmokeOr(FullSize, WebExportSmokeSize).pictureSide);
    return pictures;
}

// One document per scene, made on first use; main closes them before the application ends.
std::map<std::string, std::unique_ptr<CoreInstance>>& Documents()
{
    static std::map<std::string, std::unique_ptr<CoreInstance>> documents;
    return documents;
}

CoreInstance& Document(const std::string& key, const std::function<void(Scene&)>& build)
{
    std::unique_ptr<CoreInstance>& document = Documents()[key];
    if (!document) {
        document.reset(qobject_cast<CoreInstance*>(App().CreateCoreInstance()));
        build(document->GetSceneImpl());
    }
    return *document;
}

sWebExportSceneSize SceneSize(bool textured)
{
    sWebExportSceneSize size = SmokeOr(FullSize, WebExportSmokeSize);
    size.textured = textured;
    return size;
}

CoreInstance& GridDocument(bool textured)
{
    return Document(textured ? "textured" : "bare", [textured](Scene& scene) {
        BuildWebExportScene(scene, SceneSize(textured), textured ? Pictures() : QStringList());
    });
}

CoreInstance& BoxDocument(size_t count)
{
    return Document("boxes " + std::to_string(count), [count](Scene& scene) {
        scene.LockScene(SceneModificationStructure);
        const std::vector<sGeometryData> boxes = MakeDistinctBoxes(count);
        for (size_t box = 0; box < count; ++box) {
            auto* node = static_cast<MeshNode*>(scene.GetRoot().CreateChildNode(QStringLiteral("Box %1").arg(box),
                                                                                SceneElementMeshNode, true));
            auto* geometry = static_cast<Geometry*>(node->AddGeometry(nullptr));
            geometry->SetVertices(boxes[box].vertices);
            geometry->SetIndices(boxes[box].indices);
            geometry->SetUVSet(0, boxes[box].uvSets[0]);
        }
        scene.UnlockScene(SceneModificationStructure);
    });
}

// Best sizes of the last run of each case, for the byte ratios.
std::map<std::string, double>& Bytes()
{
    static std::map<std::string, double> bytes;
    return bytes;
}

// The progress values one export emits, each with its time since the clock started.
class ProgressClock
{
public:
    explicit ProgressClock(CoreInstance& document)
    {
        m_connection = QObject::connect(
            &document, &ICoreInstance::exportProgress, &document,
            [this](float progress) {
                m_steps.push_back({Seconds(m_start), progress});
            },
            Qt::DirectConnection);
    }
    ~ProgressClock() { QObject::disconnect(m_connection); }

    std::chrono::steady_clock::time_point StartTime() const { return m_start; }
    void Start()
    {
        m_steps.clear();
        m_start = std::chrono::steady_clock::now();
    }
    // The time the progress first reached value; -1 when it never did.
    double Reached(float value) const
    {
        for (const auto& [seconds, progress] : m_steps) {
            if (progress >= value)
                return seconds;
        }
        return -1.0;
    }
    // The time of the last progress at or below value before it passed it; 0 (the start) when there was none.
    double LastAtOrBelow(float value) const
    {
        double last = 0.0;
        for (const auto& [seconds, progress] : m_steps) {
            if (progress > value)
                break;
            last = seconds;
        }
        return last;
    }

private:
    QMetaObject::Connection m_connection;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    std::vector<std::pair<double, float>> m_steps;
};

// The driver's stage ends as progress values: node tree and geometry, scene-wide keys, snapshots, materials and
// textures, the rest.
constexpr float StageEnds[] = {0.1f, 0.15f, 0.7f, 0.95f, 1.0f};

// The file form of the export, written to the folder as the editor writes it; the time includes the writing, as
// the reference's includes its own. Returns the bytes of the files, 0 when the export gave none.
qint64 ExportToFiles(CoreInstance& document)
{
    return WriteWebExportFiles(document, Folder().path(), QStringLiteral("out-"));
}

void WebExport(benchmark::State& state, bool textured)
{
    CoreInstance& document = GridDocument(textured);
    ProgressClock clock(document);
    qint64 bytes = 0;
    double total = 0.0;
    for (auto _ : state) {
        clock.Start();
        bytes = ExportToFiles(document);
        total = Seconds(clock.StartTime());
        state.SetIterationTime(total);
    }
    if (bytes == 0) {
        state.SkipWithError("The web export gave no files");
        return;
    }
    // Where the last export's time went, stage by stage, in milliseconds.
    double previous = 0.0;
    for (size_t stage = 0; stage < std::size(StageEnds); ++stage) {
        const double reached = clock.Reached(StageEnds[stage]);
        if (reached < 0.0)
            break;
        state.counters["stage" + std::to_string(stage + 1)] = 1e3 * (reached - previous);
        previous = reached;
    }
    // After the last progress: the page, the data file and their writing.
    state.counters["files"] = 1e3 * (total - previous);
    state.counters["bytes"] = double(bytes);
    Bytes()[textured ? "ours textured" : "ours bare"] = double(bytes);
}

void WebExportTextured(benchmark::State& state)
{
    WebExport(state, true);
}
BENCHMARK(WebExportTextured)->UseManualTime()->Iterations(1)->Repetitions(Repetitions)->Unit(benchmark::kMillisecond);

void WebExportBare(benchmark::State& state)
{
    WebExport(state, false);
}
BENCHMARK(WebExportBare)->UseManualTime()->Iterations(1)->Repetitions(Repetitions)->Unit(benchmark::kMillisecond);

// The export's texture stage: from the last progress at or below 0.7 to the first at or above 0.95.
void TextureStage(benchmark::State& state)
{
    CoreInstance& document = GridDocument(true);
    ProgressClock clock(document);
    for (auto _ : state) {
        clock.Start();
        const double end = ExportToFiles(document) > 0 ? clock.Reached(0.95f) : -1.0;
        if (end < 0.0) {
            state.SkipWithError("The web export gave no files or no texture stage");
            break;
        }
        state.SetIterationTime(end - clock.LastAtOrBelow(0.7f));
    }
}
BENCHMARK(TextureStage)->UseManualTime()->Iterations(1)->Repetitions(Repetitions)->Unit(benchmark::kMillisecond);

// The saver calls the texture stage makes on the eight pictures, on the decoded pictures the textures hold.
void IsolatedSavers(benchmark::State& state)
{
    IImageManager& images = *App().GetImageManager();
    std::vector<std::shared_ptr<IImage>> pictures;
    for (const QString& path : Pictures())
        pictures.push_back(images.GetImage(path, false));
    const std::shared_ptr<IImageSaver> png = images.CreateImageSaver(QStringLiteral("image/png"));
    const std::shared_ptr<IImageSaver> jpeg = images.CreateImageSaver(QStringLiteral("image/jpeg"));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const std::shared_ptr<IImage>& picture : pictures) {
            const QByteArray encoded = png->Save(picture, &images, 90);
            if (encoded.size() > 4096 && picture->GetFormat() != IImage::RGBA)
                benchmark::DoNotOptimize(jpeg->Save(picture, &images, 90).size());
        }
        state.SetIterationTime(Seconds(start));
    }
}
BENCHMARK(IsolatedSavers)->UseManualTime()->Iterations(1)->Repetitions(Repetitions)->Unit(benchmark::kMillisecond);

// The texture step alone on the same eight pictures, each in the picture list under its own key, without the
// export around it: what it adds to the saver calls (resizing checks, the grey test, thumbnails, blocks).
void TextureWrite(benchmark::State& state)
{
    IImageManager& images = *App().GetImageManager();
    std::vector<std::shared_ptr<IImage>> pictures;
    for (const QString& path : Pictures())
        pictures.push_back(images.GetImage(path, false));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        WebDataBlob blob;
        WebTextures textures(
            images, FindWebTextureSavers(images),
            [](const void* object) { return QString::number(quintptr(object), 16); }, blob.Appender());
        for (const std::shared_ptr<IImage>& picture : pictures)
            textures.AddImage(picture, WebTextures::Pictures);
        benchmark::DoNotOptimize(textures.WriteTextures(sWebTextureOptions(), nullptr).size());
        state.SetIterationTime(Seconds(start));
    }
}
BENCHMARK(TextureWrite)->UseManualTime()->Iterations(1)->Repetitions(Repetitions)->Unit(benchmark::kMillisecond);

// Timed to the end of the node tree and geometry stage (progress 0.1), where the cost per box lies: the fixed cost
// of the later stages (the environment's cube maps above all) would hide it.
void Boxes(benchmark::State& state, size_t count)
{
    CoreInstance& document = BoxDocument(count);
    ProgressClock clock(document);
    for (auto _ : state) {
        clock.Start();
        const double geometryEnd = ExportToFiles(document) > 0 ? clock.Reached(StageEnds[0]) : -1.0;
        if (geometryEnd < 0.0) {
            state.SkipWithError("The web export gave no files or no geometry stage");
            break;
        }
        state.SetIterationTime(geometryEnd);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(count));
}

void WebExportManyBoxes(benchmark::State& state)
{
    Boxes(state, ManyBoxes);
}
BENCHMARK(WebExportManyBoxes)->UseManualTime()->Iterations(1)->Repetitions(Repetitions)->Unit(benchmark::kMillisecond);

void WebExportFewBoxes(benchmark::State& state)
{
    Boxes(state, FewBoxes);
}
BENCHMARK(WebExportFewBoxes)->UseManualTime()->Iterations(1)->Repetitions(Repetitions)->Unit(benchmark::kMillisecond);

// assimp converting the glTF form of the scene into a GLB with the pictures embedded, timed as a whole process.
void Assimp(benchmark::State& state, const QString& program, bool textured)
{
    const QString name = textured ? QStringLiteral("textured") : QStringLiteral("bare");
    const QString gltf = FolderPath(name + QStringLiteral(".gltf")), glb = FolderPath(name + QStringLiteral(".glb"));
    if (!QFileInfo::exists(gltf))
        WriteWebExportGltf(gltf, SceneSize(textured), textured ? Pictures() : QStringList());
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const bool converted = ConvertWebExportGltf(program, gltf, glb);
        state.SetIterationTime(double(timer.nsecsElapsed()) * 1e-9);
        if (!converted) {
            state.SkipWithError("assimp did not write the GLB");
            return;
        }
    }
    const double bytes = double(QFileInfo(glb).size());
    state.counters["bytes"] = bytes;
    Bytes()[textured ? "assimp textured" : "assimp bare"] = bytes;
}

void PrintByteRatio(const char* what, const char* ours, const char* reference, double target)
{
    const auto oursBytes = Bytes().find(ours), referenceBytes = Bytes().find(reference);
    if (oursBytes == Bytes().end() || referenceBytes == Bytes().end() || referenceBytes->second <= 0.0)
        return;
    std::printf("Bytes %s: %.0f / %.0f: %.2fx (target: at most %gx)\n", what, oursBytes->second, referenceBytes->second,
                oursBytes->second / referenceBytes->second, target);
}

void PrintFigures(const RatioReporter& reporter)
{
    PrintByteRatio("textured", "ours textured", "assimp textured", 0.8);
    PrintByteRatio("without pictures", "ours bare", "assimp bare", 0.4);
    const double many = reporter.GetBestTime("WebExportManyBoxes"), few = reporter.GetBestTime("WebExportFewBoxes");
    if (many > 0.0 && few > 0.0) {
        std::printf("Time per box, %zu / %zu boxes: %.2fx (target: at most 2x)\n", ManyBoxes, FewBoxes,
                    (many / double(ManyBoxes)) / (few / double(FewBoxes)));
    }
}

} // namespace

int main(int argc, char** argv)
{
    BenchApplication application(argc, argv);
    // The picture plug-in brings the PNG and JPEG savers the export and the scene's files use.
    application.StartPlugins();
    if (!Folder().isValid()) {
        std::fprintf(stderr, "Cannot make a temporary folder\n");
        return 1;
    }
    const QString assimp = QStandardPaths::findExecutable(QStringLiteral("assimp"));
    if (assimp.isEmpty()) {
        std::fprintf(stderr, "The reference is skipped: no assimp program on the PATH (Debian package assimp-utils)\n");
    } else if (!IsSmokeRun()) {
        for (const bool textured : {true, false}) {
            benchmark::RegisterBenchmark(textured ? "AssimpTextured" : "AssimpBare",
                                         [assimp, textured](benchmark::State& state) {
                                             Assimp(state, assimp, textured);
                                         })
                ->UseManualTime()
                ->Iterations(1)
                ->Repetitions(Repetitions)
                ->Unit(benchmark::kMillisecond);
        }
    }
    const int result = RunBenchmarksWithRatios(argc, argv, "WebExportTextured",
                                               {{"WebExportTextured", "AssimpTextured", 2.0},
                                                {"WebExportBare", "AssimpBare", 0.75},
                                                {"TextureStage", "IsolatedSavers", 1.15},
                                                {"TextureWrite", "IsolatedSavers", 1.15}},
                                               PrintFigures);
    Documents().clear();
    return result;
}
