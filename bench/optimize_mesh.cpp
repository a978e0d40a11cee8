// OptimizeMesh on a 1000 x 1000 grid of vertices with position, normal and one UV set (1,996,002 triangles),
// every vertex stored twice and each index pointing at either copy at random, against meshoptimizer welding
// the same vertices as interleaved 32-byte records: generate the remap table, remap indices and vertices.
// The weld with reordering is timed as well, with no reference to compare it with.

#include "RatioReporter.h"
#include "geometry/OptimizeMesh.h"

#include <QString>
#include <QtGlobal>

#include <benchmark/benchmark.h>
#include <meshoptimizer.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr uint32_t GridSide = 1000;
constexpr uint32_t GridVertexCount = GridSide * GridSide;

struct sRecord
{
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;
};
static_assert(sizeof(sRecord) == 32, "meshoptimizer gets packed 32-byte records");

const sGeometryData& DuplicatedGrid()
{
    static const sGeometryData grid = [] {
        sGeometryData data;
        data.vertices.resize(2 * size_t(GridVertexCount));
        data.uvSets[0].resize(2 * size_t(GridVertexCount));
        for (uint32_t y = 0; y < GridSide; ++y) {
            for (uint32_t x = 0; x < GridSide; ++x) {
                const uint32_t vertex = y * GridSide + x;
                const glm::vec2 uv = glm::vec2(float(x), float(y)) / float(GridSide - 1);
                // A gentle bump, so that normals differ too.
                const float height = 0.1f * std::sin(uv.x * 6.0f) * std::cos(uv.y * 5.0f);
                const sVertex record{{uv.x, height, uv.y}, glm::normalize(glm::vec3(-height, 1.0f, height))};
                for (uint32_t copy = 0; copy < 2; ++copy) {
                    data.vertices[vertex + copy * GridVertexCount] = record;
                    data.uvSets[0][vertex + copy * GridVertexCount] = uv;
                }
            }
        }
        std::mt19937 engine(5);
        auto either = [&engine](uint32_t vertex) { return vertex + (engine() & 1) * GridVertexCount; };
        data.indices.reserve(size_t(GridSide - 1) * (GridSide - 1) * 6);
        for (uint32_t y = 0; y + 1 < GridSide; ++y) {
            for (uint32_t x = 0; x + 1 < GridSide; ++x) {
                const uint32_t corner = y * GridSide + x;
                for (uint32_t vertex :
                     {corner, corner + GridSide, corner + 1, corner + 1, corner + GridSide, corner + GridSide + 1})
                    data.indices.push_back(either(vertex));
            }
        }
        return data;
    }();
    return grid;
}

// The input is copied outside the timed region: the copy would take a sizeable share of one weld.
void Weld(benchmark::State& state, bool reorder)
{
    const sGeometryData& grid = DuplicatedGrid();
    for (auto _ : state) {
        sGeometryData data = grid;
        const auto start = std::chrono::steady_clock::now();
        OptimizeMesh(data, reorder);
        benchmark::DoNotOptimize(data.indices.data());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (data.vertices.size() != GridVertexCount)
            state.SkipWithError("the copies were not welded");
    }
    state.SetItemsProcessed(state.iterations() * int64_t(grid.indices.size()));
}

// Each runs for at least two seconds: one run of a weld this size, much of it spent faulting in fresh memory,
// swings widely with the machine's load.
void OptimizeMeshWeld(benchmark::State& state)
{
    Weld(state, false);
}
BENCHMARK(OptimizeMeshWeld)->UseManualTime()->Apply(MinSeconds<2>)->Unit(benchmark::kMillisecond);

void OptimizeMeshWeldAndReorder(benchmark::State& state)
{
    Weld(state, true);
}
BENCHMARK(OptimizeMeshWeldAndReorder)->UseManualTime()->Apply(MinSeconds<2>)->Unit(benchmark::kMillisecond);

void MeshoptimizerWeld(benchmark::State& state)
{
    const sGeometryData& grid = DuplicatedGrid();
    std::vector<sRecord> records(grid.vertices.size());
    for (size_t vertex = 0; vertex < records.size(); ++vertex)
        records[vertex] = {grid.vertices[vertex].position, grid.vertices[vertex].normal, grid.uvSets[0][vertex]};
    const size_t indexCount = grid.indices.size();
    // Made once, outside the timed region: only the three calls are timed.
    std::vector<unsigned int> remap(records.size());
    std::vector<unsigned int> indices(indexCount);
    std::vector<sRecord> vertices(records.size());
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const size_t vertexCount = meshopt_generateVertexRemap(remap.data(), grid.indices.data(), indexCount,
                                                               records.data(), records.size(), sizeof(sRecord));
        meshopt_remapIndexBuffer(indices.data(), grid.indices.data(), indexCount, remap.data());
        meshopt_remapVertexBuffer(vertices.data(), records.data(), records.size(), sizeof(sRecord), remap.data());
        benchmark::DoNotOptimize(indices.data());
        benchmark::DoNotOptimize(vertices.data());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (vertexCount != GridVertexCount)
            state.SkipWithError("the copies were not welded");
    }
    state.SetItemsProcessed(state.iterations() * int64_t(indexCount));
}
BENCHMARK(MeshoptimizerWeld)->UseManualTime()->Apply(MinSeconds<2>)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // One information line per weld would bury the table.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg)
            fprintf(stderr, "%s\n", qPrintable(text));
    });
    return RunBenchmarksWithRatios(argc, argv, "OptimizeMeshWeld", {{"OptimizeMeshWeld", "MeshoptimizerWeld", 1.2}});
}
