// Rebuilding a geometry's draw chunks without GL (what the exporters do) on a grid of about 5,000,000
// vertices and 10,000,000 triangles, which needs some 77 chunks, against the welder alone on a copy of the
// same data. The rebuild copies, welds and splits, so the ratio shows what copying and splitting add.

#include "RatioReporter.h"

#include "geometry/OptimizeMesh.h"
#include "scene/Geometry.h"
#include "scene/GeometryDataTransfer.h"

#include <benchmark/benchmark.h>

#include <QtGlobal>

#include <memory>
#include <vector>

namespace {

const uint32_t Side = SmokeOr(2237u, 300u); // Side^2 vertices, 2 (Side - 1)^2 triangles

// Rows of quads in order, as a loader would hand over a terrain: each chunk fills part way through a row,
// and the rows below keep triangles whose corners all lie in chunks already full.
sGeometryData Grid()
{
    sGeometryData data;
    data.vertices.reserve(size_t(Side) * Side);
    data.uvSets[0].reserve(size_t(Side) * Side);
    for (uint32_t row = 0; row < Side; ++row) {
        for (uint32_t column = 0; column < Side; ++column) {
            data.vertices.push_back({glm::vec3(float(column), float(row), 0.0f), glm::vec3(0.0f, 0.0f, 1.0f)});
            data.uvSets[0].emplace_back(float(column) / Side, float(row) / Side);
        }
    }
    data.indices.reserve(6 * size_t(Side - 1) * (Side - 1));
    for (uint32_t row = 0; row + 1 < Side; ++row) {
        for (uint32_t column = 0; column + 1 < Side; ++column) {
            const uint32_t corner = row * Side + column;
            data.indices.insert(data.indices.end(),
                                {corner, corner + 1, corner + Side + 1, corner, corner + Side + 1, corner + Side});
        }
    }
    return data;
}

const sGeometryData& GridData()
{
    static const sGeometryData data = Grid();
    return data;
}

// The welder reports each run; a million-line log would measure the terminal.
void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

void RebuildDrawChunks(benchmark::State& state)
{
    qInstallMessageHandler(Quiet);
    Geometry geometry(nullptr, QStringLiteral("grid"));
    ApplyGeometryData(GridData(), &geometry);
    for (auto _ : state) {
        geometry.RebuildDrawChunks(false);
        benchmark::DoNotOptimize(geometry.GetDrawChunks().data());
    }
    state.counters["chunks"] = double(geometry.GetDrawChunks().size());
    state.SetItemsProcessed(state.iterations() * int64_t(GridData().indices.size() / 3));
}
BENCHMARK(RebuildDrawChunks)->Unit(benchmark::kMillisecond)->UseRealTime();

void WeldOnly(benchmark::State& state)
{
    qInstallMessageHandler(Quiet);
    for (auto _ : state) {
        state.PauseTiming();
        auto copy = std::make_unique<sGeometryData>(GridData());
        state.ResumeTiming();
        OptimizeMesh(*copy, false);
        benchmark::DoNotOptimize(copy->indices.data());
        state.PauseTiming();
        copy.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(GridData().indices.size() / 3));
}
BENCHMARK(WeldOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// The split alone, on the grid as the welder leaves it (already welded and in first-reference order).
void SplitOnly(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        sGeometryData copy = GridData();
        state.ResumeTiming();
        std::vector<sDrawChunk> chunks = SplitIntoDrawChunks(std::move(copy), sDrawChunk::MaxVertices);
        benchmark::DoNotOptimize(chunks.data());
        state.PauseTiming();
        chunks.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(SplitOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(argc, argv, "RebuildDrawChunks", {{"RebuildDrawChunks", "WeldOnly", 4.0}});
}
