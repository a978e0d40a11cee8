// The normals tool's computation with its defaults (calculate, "Auto", 30 degrees) on a welded height field of
// 708 x 708 vertices (999,698 triangles, UV set 0), repeated on kept buffers as a slider drag repeats it, against a
// plain per-vertex accumulation of face normals on the same welded input. The corner steps (split, face normals,
// position groups and sets) are compared with the accumulation; the weld and the whole computation are printed
// beside them.

#include "RatioReporter.h"
#include "geometry/OptimizeMesh.h"
#include "tools/CornerNormals.h"

#include <QString>
#include <QtGlobal>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

const sGeometryData& HeightField()
{
    static const sGeometryData field = [] {
        const uint32_t side = SmokeOr(708u, 24u);
        sGeometryData data;
        data.vertices.resize(size_t(side) * side);
        data.uvSets[0].resize(data.vertices.size());
        for (uint32_t row = 0; row < side; ++row) {
            for (uint32_t column = 0; column < side; ++column) {
                const float x = float(column) / float(side - 1);
                const float y = float(row) / float(side - 1);
                const float z =
                    0.05f * std::sin(17.0f * x) * std::cos(13.0f * y) + 0.02f * std::sin(61.0f * x + 47.0f * y);
                data.vertices[row * side + column] = {{x, y, z}, {0.0f, 0.0f, 1.0f}};
                data.uvSets[0][row * side + column] = {x, y};
            }
        }
        // Front faces clockwise seen from above: each face normal points up.
        data.indices.reserve(size_t(side - 1) * (side - 1) * 6);
        for (uint32_t row = 0; row + 1 < side; ++row) {
            for (uint32_t column = 0; column + 1 < side; ++column) {
                const uint32_t corner = row * side + column;
                data.indices.insert(data.indices.end(),
                                    {corner, corner + side, corner + 1, corner + 1, corner + side, corner + side + 1});
            }
        }
        return data;
    }();
    return field;
}

// Split, face normals and smoothing into buffers kept between runs.
void EditNormalsSteps(benchmark::State& state)
{
    const sGeometryData& field = HeightField();
    sGeometryData corners;
    sCornerScratch scratch;
    for (auto _ : state) {
        SplitIntoFlatCorners(field, corners);
        SmoothCornerNormals(field, corners, MakeEdgesAuto, 30.0f, scratch);
        benchmark::DoNotOptimize(corners.vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(field.indices.size()));
}
BENCHMARK(EditNormalsSteps)->Apply(MinSeconds<2>)->Unit(benchmark::kMillisecond);

// The weld of the smoothed corners; each run welds a fresh copy, made outside the timed region.
void EditNormalsWeld(benchmark::State& state)
{
    const sGeometryData& field = HeightField();
    sGeometryData corners;
    sCornerScratch scratch;
    SplitIntoFlatCorners(field, corners);
    SmoothCornerNormals(field, corners, MakeEdgesAuto, 30.0f, scratch);
    for (auto _ : state) {
        sGeometryData data = corners;
        const auto start = std::chrono::steady_clock::now();
        OptimizeMesh(data, false);
        benchmark::DoNotOptimize(data.indices.data());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (data.vertices.size() != field.vertices.size())
            state.SkipWithError("the smoothed corners did not weld back to one vertex per position");
    }
}
BENCHMARK(EditNormalsWeld)->UseManualTime()->Apply(MinSeconds<2>)->Unit(benchmark::kMillisecond);

// The whole computation from before to the welded after, as one edit of the tool runs it.
void EditNormalsWhole(benchmark::State& state)
{
    const sGeometryData& field = HeightField();
    const sNormalsOptions defaults;
    sGeometryData after;
    sCornerScratch scratch;
    for (auto _ : state) {
        ComputeEditedNormals(field, after, defaults, scratch);
        benchmark::DoNotOptimize(after.vertices.data());
    }
    if (after.vertices.size() != field.vertices.size())
        state.SkipWithError("the result did not weld back to one vertex per position");
}
BENCHMARK(EditNormalsWhole)->Apply(MinSeconds<2>)->Unit(benchmark::kMillisecond);

// The reference: zero the normals, add each triangle's cross product to its three vertices, normalise.
void AccumulateNormals(benchmark::State& state)
{
    const sGeometryData& field = HeightField();
    std::vector<glm::vec3> normals(field.vertices.size());
    for (auto _ : state) {
        std::fill(normals.begin(), normals.end(), glm::vec3(0.0f));
        for (size_t first = 0; first < field.indices.size(); first += 3) {
            const uint32_t a = field.indices[first], b = field.indices[first + 1], c = field.indices[first + 2];
            const glm::vec3& p0 = field.vertices[a].position;
            const glm::vec3 face = glm::cross(field.vertices[c].position - p0, field.vertices[b].position - p0);
            normals[a] += face;
            normals[b] += face;
            normals[c] += face;
        }
        for (glm::vec3& normal : normals)
            normal = glm::normalize(normal);
        benchmark::DoNotOptimize(normals.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(field.indices.size()));
}
BENCHMARK(AccumulateNormals)->Apply(MinSeconds<2>)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The weld's information line per run would bury the table.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            fprintf(stderr, "%s\n", qPrintable(text));
    });
    return RunBenchmarksWithRatios(
        argc, argv, "EditNormalsSteps", {{"EditNormalsSteps", "AccumulateNormals", 12.0}},
        [](const RatioReporter& reporter) {
            const double reference = reporter.GetBestTime("AccumulateNormals");
            for (const char* name : {"EditNormalsWeld", "EditNormalsWhole"}) {
                if (reference > 0.0)
                    std::printf("%s / AccumulateNormals: %.2fx (printed beside the steps, no target)\n", name,
                                reporter.GetBestTime(name) / reference);
            }
        });
}
