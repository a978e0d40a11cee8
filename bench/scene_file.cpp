// The native scene file on a synthetic scene of 100 geometries (1M vertices, 2M triangles, UV sets 0 and 1):
// the save against zlib compressing the same packed arrays and copying the output, the load (without the ray
// casting build, and with the geometries' own SetVertices work reported apart) against zlib inflating them
// and one copy, and the check pass against the load. Also the load of flat files of 10,000 and 100,000 plain
// nodes, which must grow linearly.

#include "RatioReporter.h"
#include "TestDocument.h"

#include "app/MaterialCreator.h"
#include "app/scenefile/VelmoraSceneLoader.h"
#include "app/scenefile/VelmoraSceneSaver.h"
#include "scene/Geometry.h"
#include "scene/MeshNode.h"
#include "scene/Scene.h"

#include "IModelLoader.h"
#include "IModelSaver.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Measures saving, checking and loading a scene file, with plain zlib work on the same data as the
// yardstick. A fixture built on first use generates the geometries, packs and compresses their
// streams for the zlib side, and saves the scene files that the load and check benchmarks read.
// Loads go into documents of their own, so the fixture's source scene stays as it was built. Once
// the times are known, the load is also reported without the share spent in the geometries'
// setters.
const int GeometryCount = SmokeOr(100, 2);
// Has to equal the square of the grid side in MakeGeometry, and to stay within 65,536 because
// PackedStreams stores indices in 16 bits.
constexpr int VerticesPerGeometry = 10000;
constexpr int TrianglesPerGeometry = 20000;

struct sGeometryArrays
{
    std::vector<sVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<glm::vec2> uv0;
    std::vector<glm::vec2> uv1;
};

// A wavy grid: values that compress like real meshes do, not like constants.
sGeometryArrays MakeGeometry(int seed)
{
    sGeometryArrays arrays;
    constexpr int side = 100;
    arrays.vertices.resize(VerticesPerGeometry);
    arrays.uv0.resize(VerticesPerGeometry);
    arrays.uv1.resize(VerticesPerGeometry);
    for (int index = 0; index < VerticesPerGeometry; ++index) {
        // The index runs along x first: vertex 101 is column 1 of row 1. Dividing by side - 1 puts
        // the last column and row exactly at 1.
        const float u = float(index % side) / float(side - 1);
        const float v = float(index / side) / float(side - 1);
        const float height = 0.1f * std::sin(u * 12.0f + float(seed)) * std::cos(v * 9.0f);
        // The seed moves each grid one unit along x and shifts the phase of its wave, so the
        // geometries lie side by side and their positions differ from one to the next.
        arrays.vertices[size_t(index)] = {glm::vec3(u + float(seed), v, height),
                                          glm::normalize(glm::vec3(-height, height * 0.5f, 1.0f))};
        arrays.uv0[size_t(index)] = glm::vec2(u, v);
        // Scaled and shifted against set 0, so the second stream is not a copy of the first.
        arrays.uv1[size_t(index)] = glm::vec2(u * 0.5f + 0.25f, v * 0.5f);
    }
    arrays.indices.reserve(size_t(TrianglesPerGeometry) * 3);
    for (int triangle = 0; triangle < TrianglesPerGeometry; ++triangle) {
        // Two triangles share a cell. The grid has 99 x 99 = 9801 cells, enough for 19,602
        // triangles; the modulo sends the remaining 398 back to cells 0 to 198, which keeps every
        // index within the vertices at the price of repeated triangles.
        const int cell = (triangle / 2) % ((side - 1) * (side - 1));
        const int x = cell % (side - 1);
        const int y = cell / (side - 1);
        // Lower corner of the cell in the vertex array. Triangle 200 is in cell 100, so x = 1, y =
        // 1 and the corner is 101; it gets 101, 102, 201, and triangle 201 gets 102, 202, 201.
        // Both run counter-clockwise seen from +z, the side the normals point to.
        const uint32_t corner = uint32_t(y * side + x);
        if (triangle % 2 == 0)
            arrays.indices.insert(arrays.indices.end(), {corner, corner + 1, corner + side});
        else
            arrays.indices.insert(arrays.indices.end(), {corner + 1, corner + side + 1, corner + side});
    }
    return arrays;
}

// The streams the file holds, packed as the writer packs them.
std::vector<QByteArray> PackedStreams(const std::vector<sGeometryArrays>& geometries)
{
    // Five streams per geometry, in the order positions, normals, indices, UV set 0, UV set 1.
    // With the sizes above that is 3 x 120,000 + 2 x 80,000 = 520,000 bytes.
    std::vector<QByteArray> streams;
    for (const sGeometryArrays& arrays : geometries) {
        QByteArray positions(int(arrays.vertices.size() * 12), Qt::Uninitialized);
        QByteArray normals(int(arrays.vertices.size() * 12), Qt::Uninitialized);
        for (size_t index = 0; index < arrays.vertices.size(); ++index) {
            // Vertices interleave position and normal; the two are split into streams of their
            // own, three floats or 12 bytes per entry.
            std::memcpy(positions.data() + index * 12, &arrays.vertices[index].position, 12);
            std::memcpy(normals.data() + index * 12, &arrays.vertices[index].normal, 12);
        }
        QByteArray indices(int(arrays.indices.size() * 2), Qt::Uninitialized);
        for (size_t index = 0; index < arrays.indices.size(); ++index) {
            // Loses nothing, as the largest index is 9999.
            const auto value = quint16(arrays.indices[index]);
            std::memcpy(indices.data() + index * 2, &value, 2);
        }
        streams.push_back(positions);
        streams.push_back(normals);
        streams.push_back(indices);
        streams.push_back(QByteArray(reinterpret_cast<const char*>(arrays.uv0.data()), int(arrays.uv0.size() * 8)));
        streams.push_back(QByteArray(reinterpret_cast<const char*>(arrays.uv1.data()), int(arrays.uv1.size() * 8)));
    }
    return streams;
}

struct sFixture
{
    sFixture()
    {
        for (int index = 0; index < GeometryCount; ++index)
            geometries.push_back(MakeGeometry(index));
        streams = PackedStreams(geometries);
        for (const QByteArray& stream : streams) {
            // compressBound gives the worst case for the buffer. compress2 then overwrites size
            // with the length it really used, and the array is cut to that.
            uLongf size = compressBound(uLong(stream.size()));
            QByteArray compressed(int(size), Qt::Uninitialized);
            compress2(reinterpret_cast<Bytef*>(compressed.data()), &size,
                      reinterpret_cast<const Bytef*>(stream.constData()), uLong(stream.size()), Z_DEFAULT_COMPRESSION);
            compressed.resize(int(size));
            // Kept in step with streams: BM_ZlibUncompress takes the inflated size of entry i from
            // streams[i].
            compressedStreams.push_back(compressed);
        }

        Scene& scene = source.GetSceneImpl();
        auto* mesh = static_cast<MeshNode*>(scene.GetRoot().CreateChildNode("Mesh", SceneElementMeshNode, true));
        for (const sGeometryArrays& arrays : geometries) {
            IGeometry* geometry = mesh->AddGeometry(nullptr);
            geometry->SetVertices(arrays.vertices);
            geometry->SetIndices(arrays.indices);
            geometry->SetUVSet(0, arrays.uv0);
            geometry->SetUVSet(1, arrays.uv1);
        }
        meshFile = folder.filePath("mesh.mivoScene");
        // The file has to exist before BM_LoadScene and BM_CheckScene, which read it by this path.
        SaveTo(scene, meshFile);
        flatSmallFile = MakeFlatFile(SmokeOr(10000, 100));
        flatLargeFile = MakeFlatFile(SmokeOr(100000, 1000));
    }

    static void SaveTo(Scene& scene, const QString& path)
    {
        VelmoraSceneSaver saver;
        sModelSavingContext context;
        context.fileName = path;
        context.folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
        saver.Save(context, &scene);
    }

    QString MakeFlatFile(int nodeCount)
    {
        // A document of its own, gone on return, so that the many nodes do not stay in memory
        // during the benchmarks.
        TestDocument document(nullptr);
        Scene& scene = document.GetSceneImpl();
        for (int index = 0; index < nodeCount; ++index)
            scene.GetRoot().CreateChildNode(QStringLiteral("Node %1").arg(index), SceneElementNode, true);
        // The node count in the name keeps the two flat files apart.
        const QString path = folder.filePath(QStringLiteral("flat%1.mivoScene").arg(nodeCount));
        SaveTo(scene, path);
        return path;
    }

    // Holds the scene files as long as the fixture lives; QTemporaryDir deletes the folder with
    // its contents when it is destroyed at program exit.
    QTemporaryDir folder;
    std::vector<sGeometryArrays> geometries;
    std::vector<QByteArray> streams;
    std::vector<QByteArray> compressedStreams;
    TestDocument source{nullptr};
    QString meshFile;
    QString flatSmallFile;
    QString flatLargeFile;
};

sFixture& Fixture()
{
    static sFixture fixture;
    return fixture;
}

void BM_SaveScene(benchmark::State& state)
{
    sFixture& fixture = Fixture();
    for (auto _ : state) {
        VelmoraSceneSaver saver;
        sModelSavingContext context;
        context.fileName = fixture.meshFile;
        benchmark::DoNotOptimize(saver.WriteScene(context, fixture.source.GetSceneImpl()));
    }
}
BENCHMARK(BM_SaveScene)->Unit(benchmark::kMillisecond);

void BM_ZlibCompress(benchmark::State& state)
{
    sFixture& fixture = Fixture();
    for (auto _ : state) {
        // Starts empty in every pass, so the growth of the joined output is timed along with the
        // compression.
        QByteArray file;
        for (const QByteArray& stream : fixture.streams) {
            uLongf size = compressBound(uLong(stream.size()));
            QByteArray compressed(int(size), Qt::Uninitialized);
            compress2(reinterpret_cast<Bytef*>(compressed.data()), &size,
                      reinterpret_cast<const Bytef*>(stream.constData()), uLong(stream.size()), Z_DEFAULT_COMPRESSION);
            // Appends size bytes, the length compress2 reported, and not the whole worst-case
            // buffer.
            file.append(compressed.constData(), int(size));
        }
        benchmark::DoNotOptimize(file.data());
    }
}
BENCHMARK(BM_ZlibCompress)->Unit(benchmark::kMillisecond);

// Check, open and every step into an emptied document, the materials made as the core instance makes them; the ray
// casting is built later by the caller.
void Load(Scene& scene, const QString& path)
{
    // One loader and one context go through the check, the opening and all the steps. The steps
    // run in ascending order, and their count is asked for only after Open.
    VelmoraSceneLoader loader;
    sModelLoadingContext context;
    context.fileName = path;
    loader.Check(context);
    loader.Open(context, &scene);
    MaterialCreator creator(scene.GetMaterialManager());
    for (int step = 0; step < loader.GetStepsCount(); ++step)
        loader.DoStep(context, step, &creator);
}

void LoadFile(benchmark::State& state, const QString& path)
{
    TestDocument document(nullptr);
    Scene& scene = document.GetSceneImpl();
    for (auto _ : state) {
        // Emptying the scene of the previous pass is kept out of the time; without it each load
        // would add to the nodes of the one before.
        state.PauseTiming();
        scene.Clear();
        state.ResumeTiming();
        Load(scene, path);
    }
}

void BM_LoadScene(benchmark::State& state)
{
    LoadFile(state, Fixture().meshFile);
}
BENCHMARK(BM_LoadScene)->Unit(benchmark::kMillisecond);

// What the load spends in the geometries' own bookkeeping (boxes, draw data) on the same arrays.
void BM_SetGeometryData(benchmark::State& state)
{
    sFixture& fixture = Fixture();
    TestDocument document(nullptr);
    Scene& scene = document.GetSceneImpl();
    for (auto _ : state) {
        // The clearing and the new mesh node are not timed. What is timed are the same calls, in
        // the same order, that the fixture uses to fill its source scene.
        state.PauseTiming();
        scene.Clear();
        auto* mesh = static_cast<MeshNode*>(scene.GetRoot().CreateChildNode("Mesh", SceneElementMeshNode, true));
        state.ResumeTiming();
        for (const sGeometryArrays& arrays : fixture.geometries) {
            IGeometry* geometry = mesh->AddGeometry(nullptr);
            geometry->SetVertices(arrays.vertices);
            geometry->SetIndices(arrays.indices);
            geometry->SetUVSet(0, arrays.uv0);
            geometry->SetUVSet(1, arrays.uv1);
        }
    }
}
BENCHMARK(BM_SetGeometryData)->Unit(benchmark::kMillisecond);

void BM_ZlibUncompress(benchmark::State& state)
{
    sFixture& fixture = Fixture();
    for (auto _ : state) {
        for (size_t index = 0; index < fixture.streams.size(); ++index) {
            const QByteArray& compressed = fixture.compressedStreams[index];
            // Goes in as the room in the buffer and comes out as the bytes written, so it has to
            // be set afresh for each stream.
            uLongf size = uLongf(fixture.streams[index].size());
            std::vector<char> inflated(size);
            uncompress(reinterpret_cast<Bytef*>(inflated.data()), &size,
                       reinterpret_cast<const Bytef*>(compressed.constData()), uLong(compressed.size()));
            // A second pass over the inflated bytes, standing for the move from a decoding buffer
            // into the scene's own arrays.
            std::vector<char> copy(inflated.begin(), inflated.end());
            benchmark::DoNotOptimize(copy.data());
        }
    }
}
BENCHMARK(BM_ZlibUncompress)->Unit(benchmark::kMillisecond);

void BM_CheckScene(benchmark::State& state)
{
    for (auto _ : state) {
        // A new loader for every pass, so that no pass can profit from what an earlier one kept.
        // No scene is handed over, as the check works from the file alone.
        VelmoraSceneLoader loader;
        sModelLoadingContext context;
        context.fileName = Fixture().meshFile;
        loader.Check(context);
    }
}
BENCHMARK(BM_CheckScene)->Unit(benchmark::kMillisecond);

void BM_LoadFlat10k(benchmark::State& state)
{
    LoadFile(state, Fixture().flatSmallFile);
}
BENCHMARK(BM_LoadFlat10k)->Unit(benchmark::kMillisecond);

// Ten times the nodes of BM_LoadFlat10k, in the smoke sizes too (1,000 against 100). Linear growth
// gives a ratio near 10 and quadratic growth one near 100, so the bound of 12 in main tells them
// apart.
void BM_LoadFlat100k(benchmark::State& state)
{
    LoadFile(state, Fixture().flatLargeFile);
}
BENCHMARK(BM_LoadFlat100k)->Unit(benchmark::kMillisecond);

// The load's own share: what it spends beyond the geometries' bookkeeping.
void PrintLoadShare(const RatioReporter& reporter)
{
    const double load = reporter.GetBestTime("BM_LoadScene");
    const double geometryData = reporter.GetBestTime("BM_SetGeometryData");
    const double zlib = reporter.GetBestTime("BM_ZlibUncompress");
    if (load > 0.0 && zlib > 0.0) {
        std::printf("(BM_LoadScene - BM_SetGeometryData) / BM_ZlibUncompress: %.2fx (target: at most 1.3x)\n",
                    (load - geometryData) / zlib);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // In each entry the first benchmark's time is set against the second's, and the number is the
    // ratio aimed for: 0.5 asks that a check take at most half as long as a load.
    return RunBenchmarksWithRatios(argc, argv, "BM_LoadScene",
                                   {{"BM_SaveScene", "BM_ZlibCompress", 1.15},
                                    // The check inflates every stream, on helper threads, before the document
                                    // changes; the load reads them again.
                                    {"BM_CheckScene", "BM_LoadScene", 0.5},
                                    {"BM_LoadFlat100k", "BM_LoadFlat10k", 12.0}},
                                   PrintLoadShare);
}
