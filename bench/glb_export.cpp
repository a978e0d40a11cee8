// The binary glTF export (ICoreInstance::ExportGLB, default options, no renderer, the picture plug-in's savers) of
// one displaced grid of 708 x 708 vertices, with and without a 2048 x 2048 RGB picture on its material's diffuse
// colour, against assimp's command-line tool converting the same grid from OBJ (with an MTL naming the PNG) into a
// GLB (wall time of the process); each side counts its best of five. The draw chunks are built once, untimed, as
// the viewport has built them in the editor; their time is printed apart. The picture step on the texture's picture
// is compared with the saver calls it makes, isolated; an export of 20,000 distinct boxes with one of 200 shows the
// time per box staying flat (the accessor cache by content hash). The reference needs assimp-utils; without the
// assimp program its cases are skipped with a message.

#include "BenchApplication.h"
#include "DistinctBoxes.h"
#include "RatioReporter.h"
#include "WebExportScene.h"

#include "app/CoreInstance.h"
#include "export/gltf/GLBPicture.h"

#include "IImageManager.h"
#include "IImageSaver.h"
#include "IMaterialLayer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const int GridSide = SmokeOr(708, 24);
const int PictureSide = SmokeOr(2048, 64);
const size_t ManyBoxes = SmokeOr<size_t>(20000, 40);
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

// The grid's picture, a smooth pattern with noise, written once as PNG through the picture plug-in.
const QString& PicturePath()
{
    static const QString path = [] {
        IImageManager& images = *App().GetImageManager();
        const QByteArray encoded = images.CreateImageSaver(QStringLiteral("image/png"))
                                       ->Save(MakeWebExportPicture(images, 0, PictureSide), &images, 90);
        const QString file = FolderPath(QStringLiteral("grid.png"));
        QFile output(file);
        if (encoded.isEmpty() || !output.open(QIODevice::WriteOnly) || output.write(encoded) != encoded.size())
            throw std::runtime_error("Cannot write the picture " + file.toStdString());
        return file;
    }();
    return path;
}

// side x side vertices over 10 x 10 units, displaced by z = 0.3 sin x cos y, UV set 0 spanning 0-4.
sGeometryData MakeGrid(int side)
{
    sGeometryData grid;
    const float step = 10.0f / float(side - 1);
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            const float x = float(column) * step, y = float(row) * step;
            const float z = 0.3f * std::sin(x) * std::cos(y);
            const glm::vec3 normal =
                glm::normalize(glm::vec3(-0.3f * std::cos(x) * std::cos(y), 0.3f * std::sin(x) * std::sin(y), 1.0f));
            grid.vertices.push_back({glm::vec3(x, y, z), normal});
            grid.uvSets[0].emplace_back(4.0f * float(column) / float(side - 1), 4.0f * float(row) / float(side - 1));
        }
    }
    for (int row = 0; row + 1 < side; ++row) {
        for (int column = 0; column + 1 < side; ++column) {
            const auto corner = uint32_t(row * side + column);
            const auto up = corner + uint32_t(side);
            for (uint32_t index : {corner, up + 1, corner + 1, corner, up, up + 1})
                grid.indices.push_back(index);
        }
    }
    return grid;
}

const sGeometryData& Grid()
{
    static const sGeometryData grid = MakeGrid(GridSide);
    return grid;
}

// One document per scene, its chunks built once; main closes them before the application ends.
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
        Scene& scene = document->GetSceneImpl();
        scene.LockScene(SceneModificationStructure);
        build(scene);
        scene.UnlockScene(SceneModificationStructure);
        // As the viewport has in the editor: the chunks exist before the export.
        const auto start = std::chrono::steady_clock::now();
        scene.LockScene(SceneModificationReadOnly);
        scene.SetRenderContext(nullptr, false);
        scene.UnlockScene(SceneModificationReadOnly);
        if (!IsSmokeRun())
            std::printf("Draw chunks of '%s': %.1f ms (untimed)\n", key.c_str(), 1e3 * Seconds(start));
    }
    return *document;
}

CoreInstance& GridDocument(bool textured)
{
    return Document(textured ? "textured grid" : "bare grid", [textured](Scene& scene) {
        IMaterial* material = scene.GetMaterialManager()->CreateMaterial(QStringLiteral("Grid"));
        if (textured)
            material->GetLayer(0)->GetDiffuseColorParameter()->GetTexture()->GetFileNameParameter()->SetValue(
                PicturePath());
        auto* node =
            static_cast<MeshNode*>(scene.GetRoot().CreateChildNode(QStringLiteral("Grid"), SceneElementMeshNode, true));
        auto* geometry = static_cast<Geometry*>(node->AddGeometry(material));
        geometry->SetVertices(Grid().vertices);
        geometry->SetIndices(Grid().indices);
        geometry->SetUVSet(0, Grid().uvSets[0]);
    });
}

CoreInstance& BoxDocument(size_t count)
{
    return Document("boxes " + std::to_string(count), [count](Scene& scene) {
        const std::vector<sGeometryData> boxes = MakeDistinctBoxes(count);
        for (size_t box = 0; box < count; ++box) {
            auto* node = static_cast<MeshNode*>(scene.GetRoot().CreateChildNode(QStringLiteral("Box %1").arg(box),
                                                                                SceneElementMeshNode, true));
            auto* geometry = static_cast<Geometry*>(node->AddGeometry(nullptr));
            geometry->SetVertices(boxes[box].vertices);
            geometry->SetIndices(boxes[box].indices);
            geometry->SetUVSet(0, boxes[box].uvSets[0]);
        }
    });
}

// Sizes of the last run of each case, for the printed byte ratios.
std::map<std::string, double>& Bytes()
{
    static std::map<std::string, double> bytes;
    return bytes;
}

sExportDataGLB ExportOnce(CoreInstance& document)
{
    sExportOptions options;
    options.name = QStringLiteral("grid");
    return document.ExportGLB(options);
}

void GlbExport(benchmark::State& state, bool textured)
{
    CoreInstance& document = GridDocument(textured);
    sExportDataGLB result;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        result = ExportOnce(document);
        state.SetIterationTime(Seconds(start));
    }
    if (result.glb.isEmpty()) {
        state.SkipWithError("The glTF export gave nothing");
        return;
    }
    state.counters["bytes"] = double(result.glb.size());
    Bytes()[textured ? "ours textured" : "ours bare"] = double(result.glb.size());
    Bytes()["ours geometry"] = double(result.geometryBytes);
}

void GlbExportTextured(benchmark::State& state)
{
    GlbExport(state, true);
}
BENCHMARK(GlbExportTextured)->UseManualTime()->Iterations(1)->Repetitions(Repetitions)->Unit(benchmark::kMillisecond);

void GlbExportBare(benchmark::State& state)
{
    GlbExport(state, false);
}
BENCHMARK(GlbExportBare)->UseManualTime()->Iterations(1)->Repetitions(Repetitions)->Unit(benchmark::kMillisecond);

std::shared_ptr<IImage> TexturePicture()
{
    return App().GetImageManager()->GetImage(PicturePath(), false);
}

// The picture step on the texture's picture: size check, grey test, PNG and the JPEG its rule tries.
void PictureStep(benchmark::State& state)
{
    IImageManager& images = *App().GetImageManager();
    const std::shared_ptr<IImage> picture = TexturePicture();
    const std::shared_ptr<IImageSaver> png = images.CreateImageSaver(QStringLiteral("image/png"));
    const std::shared_ptr<IImageSaver> jpeg = images.CreateImageSaver(QStringLiteral("image/jpeg"));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(EncodeGlbPicture(picture, sGlbPictureOptions(), images, *png, *jpeg).bytes.size());
        state.SetIterationTime(Seconds(start));
    }
}
BENCHMARK(PictureStep)->UseManualTime()->Iterations(1)->Repetitions(Repetitions)->Unit(benchmark::kMillisecond);

// The saver calls the picture step makes, isolated: PNG, then JPEG where the PNG is over 4096 bytes.
void IsolatedSavers(benchmark::State& state)
{
    IImageManager& images = *App().GetImageManager();
    const std::shared_ptr<IImage> picture = TexturePicture();
    const std::shared_ptr<IImageSaver> png = images.CreateImageSaver(QStringLiteral("image/png"));
    const std::shared_ptr<IImageSaver> jpeg = images.CreateImageSaver(QStringLiteral("image/jpeg"));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (png->Save(picture, &images, 90).size() > 4096)
            benchmark::DoNotOptimize(jpeg->Save(picture, &images, 90).size());
        state.SetIterationTime(Seconds(start));
    }
}
BENCHMARK(IsolatedSavers)->UseManualTime()->Iterations(1)->Repetitions(Repetitions)->Unit(benchmark::kMillisecond);

void Boxes(benchmark::State& state, size_t count)
{
    CoreInstance& document = BoxDocument(count);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (ExportOnce(document).glb.isEmpty()) {
            state.SkipWithError("The glTF export gave nothing");
            break;
        }
        state.SetIterationTime(Seconds(start));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(count));
}

void GlbExportManyBoxes(benchmark::State& state)
{
    Boxes(state, ManyBoxes);
}
BENCHMARK(GlbExportManyBoxes)->UseManualTime()->Iterations(1)->Repetitions(Repetitions)->Unit(benchmark::kMillisecond);

void GlbExportFewBoxes(benchmark::State& state)
{
    Boxes(state, FewBoxes);
}
BENCHMARK(GlbExportFewBoxes)->UseManualTime()->Iterations(1)->Repetitions(Repetitions)->Unit(benchmark::kMillisecond);

// The smoke case, registered only for a smoke run: both grids and the boxes exported once each, small.
void GlbSmoke(benchmark::State& state)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (CoreInstance* document : {&GridDocument(true), &GridDocument(false), &BoxDocument(ManyBoxes)}) {
            if (ExportOnce(*document).glb.isEmpty()) {
                state.SkipWithError("The glTF export gave nothing");
                return;
            }
        }
        state.SetIterationTime(Seconds(start));
    }
}

// The grid as OBJ (v, vt, vn, f a/a/a), with an MTL whose map_Kd names the PNG when textured.
void WriteObj(const QString& path, bool textured)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("Cannot write " + path.toStdString());
    QTextStream out(&file);
    out.setRealNumberPrecision(9);
    if (textured) {
        const QString mtl = QFileInfo(path).completeBaseName() + QStringLiteral(".mtl");
        QFile material(QFileInfo(path).dir().filePath(mtl));
        if (!material.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("Cannot write " + mtl.toStdString());
        QTextStream(&material) << "newmtl Grid\nKd 1 1 1\nmap_Kd " << QFileInfo(PicturePath()).fileName() << "\n";
        out << "mtllib " << mtl << "\nusemtl Grid\n";
    }
    const sGeometryData& grid = Grid();
    for (const sVertex& vertex : grid.vertices)
        out << "v " << vertex.position.x << ' ' << vertex.position.y << ' ' << vertex.position.z << '\n';
    for (const glm::vec2& uv : grid.uvSets[0])
        out << "vt " << uv.x << ' ' << uv.y << '\n';
    for (const sVertex& vertex : grid.vertices)
        out << "vn " << vertex.normal.x << ' ' << vertex.normal.y << ' ' << vertex.normal.z << '\n';
    for (size_t corner = 0; corner + 2 < grid.indices.size(); corner += 3) {
        out << 'f';
        for (size_t k = 0; k < 3; ++k) {
            const uint32_t index = grid.indices[corner + k] + 1;
            out << ' ' << index << '/' << index << '/' << index;
        }
        out << '\n';
    }
}

// The length of a GLB's BIN chunk; 0 when there is none.
double BinChunkBytes(const QString& glb)
{
    QFile file(glb);
    if (!file.open(QIODevice::ReadOnly))
        return 0.0;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 20)
        return 0.0;
    const quint32 jsonBytes = qFromLittleEndian<quint32>(bytes.constData() + 12);
    const qint64 binHeader = 20 + qint64(jsonBytes);
    return bytes.size() >= binHeader + 8 ? double(qFromLittleEndian<quint32>(bytes.constData() + binHeader)) : 0.0;
}

void Assimp(benchmark::State& state, const QString& program, bool textured)
{
    const QString name = textured ? QStringLiteral("textured") : QStringLiteral("bare");
    const QString obj = FolderPath(name + QStringLiteral(".obj")), glb = FolderPath(name + QStringLiteral(".glb"));
    if (!QFileInfo::exists(obj))
        WriteObj(obj, textured);
    for (auto _ : state) {
        QFile::remove(glb);
        QElapsedTimer timer;
        timer.start();
        QProcess process;
        process.setWorkingDirectory(Folder().path());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(program, {QStringLiteral("export"), obj, glb});
        const bool converted = process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
                               process.exitCode() == 0 && QFileInfo::exists(glb);
        state.SetIterationTime(double(timer.nsecsElapsed()) * 1e-9);
        if (!converted) {
            state.SkipWithError("assimp did not write the GLB");
            return;
        }
    }
    Bytes()[textured ? "assimp textured" : "assimp bare"] = double(QFileInfo(glb).size());
    if (!textured)
        Bytes()["assimp bin"] = BinChunkBytes(glb);
}

void PrintByteRatio(const char* what, const char* ours, const char* reference)
{
    const auto oursBytes = Bytes().find(ours), referenceBytes = Bytes().find(reference);
    if (oursBytes == Bytes().end() || referenceBytes == Bytes().end() || referenceBytes->second <= 0.0)
        return;
    std::printf("Bytes %s: %.0f / %.0f: %.2fx\n", what, oursBytes->second, referenceBytes->second,
                oursBytes->second / referenceBytes->second);
}

void PrintFigures(const RatioReporter& reporter)
{
    // No target: we encode the picture, assimp embeds the file as it is.
    const double textured = reporter.GetBestTime("GlbExportTextured"), assimp = reporter.GetBestTime("AssimpTextured");
    if (textured > 0.0 && assimp > 0.0)
        std::printf("GlbExportTextured / AssimpTextured: %.2fx\n", textured / assimp);
    PrintByteRatio("textured file", "ours textured", "assimp textured");
    PrintByteRatio("file without the picture", "ours bare", "assimp bare");
    PrintByteRatio("geometry against assimp's BIN chunk", "ours geometry", "assimp bin");
    const double many = reporter.GetBestTime("GlbExportManyBoxes"), few = reporter.GetBestTime("GlbExportFewBoxes");
    if (many > 0.0 && few > 0.0) {
        std::printf("Time per box, %zu / %zu boxes: %.2fx (target: at most 2x)\n", ManyBoxes, FewBoxes,
                    (many / double(ManyBoxes)) / (few / double(FewBoxes)));
    }
}

} // namespace

int main(int argc, char** argv)
{
    BenchApplication application(argc, argv);
    // The picture plug-in brings the PNG and JPEG savers the export and the picture file use.
    application.StartPlugins();
    if (!Folder().isValid()) {
        std::fprintf(stderr, "Cannot make a temporary folder\n");
        return 1;
    }
    if (IsSmokeRun())
        benchmark::RegisterBenchmark("GlbSmoke", GlbSmoke)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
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
    const int result =
        RunBenchmarksWithRatios(argc, argv, "GlbSmoke",
                                {{"GlbExportBare", "AssimpBare", 0.25}, {"PictureStep", "IsolatedSavers", 1.15}},
                                PrintFigures);
    Documents().clear();
    return result;
}
