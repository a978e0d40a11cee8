// Polygon reduction of a 708 x 708 height field over the unit square (501,264 vertices, 999,698 triangles,
// welded, UV set 0 = (x, y)): our progressive mesh plus one reduction to half the vertices against meshoptimizer's
// simplifier cutting the same indices and positions to half the index count. The reduction alone, as one slider
// step, is timed at 20 and 80 percent.

#include "RatioReporter.h"
#include "geometry/OptimizeMesh.h"
#include "tools/ProgressiveMesh.h"

#include <QString>
#include <QtGlobal>

#include <benchmark/benchmark.h>
#include <meshoptimizer.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Times building a progressive mesh and reducing a height field with it, next to meshopt_simplify
// on the same data. HeightField and FieldMesh are built once, on first use outside the timed
// regions, and are then only read. Reduce does the work of one step for both of our benchmarks:
// one hands it a mesh built within the timed region, the other the shared FieldMesh. Times are set
// by hand through Seconds, so setup and clean-up around the measured calls can be left out.
constexpr uint32_t Side = 708;

const sGeometryData& HeightField()
{
    static const sGeometryData field = [] {
        sGeometryData data;
        for (uint32_t row = 0; row < Side; ++row) {
            for (uint32_t column = 0; column < Side; ++column) {
                // Dividing by Side - 1 makes the last column land exactly on 1: 707 / 707.
                const float x = float(column) / float(Side - 1), y = float(row) / float(Side - 1);
                const float z =
                    0.05f * std::sin(17.0f * x) * std::cos(13.0f * y) + 0.02f * std::sin(61.0f * x + 47.0f * y);
                // The normal is the same for all vertices and does not follow the surface.
                // Positions and UVs differ from vertex to vertex.
                data.vertices.push_back({glm::vec3(x, y, z), glm::vec3(0.0f, 0.0f, 1.0f)});
                data.uvSets[0].emplace_back(x, y);
            }
        }
        for (uint32_t row = 0; row + 1 < Side; ++row) {
            for (uint32_t column = 0; column + 1 < Side; ++column) {
                const uint32_t corner = row * Side + column;
                // Corner 0 gives the triangles (0, 1, 709) and (0, 709, 708). They share the
                // diagonal from 0 to 709 and wind the same way, counter-clockwise seen from +z.
                data.indices.insert(data.indices.end(), {corner, corner + 1, corner + Side + 1});
                data.indices.insert(data.indices.end(), {corner, corner + Side + 1, corner + Side});
            }
        }
        OptimizeMesh(data, false);
        return data;
    }();
    return field;
}

// Made from HeightField's vertices and indices, so it fits that geometry and no other.
const sProgressiveMesh& FieldMesh()
{
    static const sProgressiveMesh mesh = [] {
        sProgressiveMesh built;
        BuildProgressiveMesh(HeightField().vertices, HeightField().indices, built);
        return built;
    }();
    return mesh;
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The reduction a slider step makes: permute, map, drop, cut, weld.
size_t Reduce(const sProgressiveMesh& mesh, float share)
{
    // The mesh passed in must have been built from this same field, because ReduceGeometry gets
    // the two together.
    const sGeometryData& field = HeightField();
    // A fresh local, so allocating and freeing the reduced geometry both fall within the caller's
    // timing.
    sGeometryData after;
    ReduceGeometry(field, mesh, ReductionTarget(field.vertices.size(), share, INT32_MAX), after);
    OptimizeMesh(after, false);
    benchmark::DoNotOptimize(after.indices.data());
    return after.indices.size() / 3;
}

void PolygonReductionGenerateAndReduce(benchmark::State& state)
{
    const sGeometryData& field = HeightField();
    size_t triangles = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Declared inside the loop so that every iteration builds from nothing. It is destroyed
        // after SetIterationTime, so its release is not timed.
        sProgressiveMesh mesh;
        BuildProgressiveMesh(field.vertices, field.indices, mesh);
        triangles = Reduce(mesh, 0.5f);
        state.SetIterationTime(Seconds(start));
    }
    // Holds the count of the last iteration, to be set beside the simplifier's own triangle count.
    state.counters["triangles"] = double(triangles);
}
BENCHMARK(PolygonReductionGenerateAndReduce)->UseManualTime()->Apply(MinSeconds<2>)->Unit(benchmark::kMillisecond);

void PolygonReductionStep(benchmark::State& state)
{
    const sProgressiveMesh& mesh = FieldMesh();
    size_t triangles = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The argument is a percentage: 20 becomes a share of 0.2.
        triangles = Reduce(mesh, float(state.range(0)) * 0.01f);
        state.SetIterationTime(Seconds(start));
    }
    state.counters["triangles"] = double(triangles);
}
BENCHMARK(PolygonReductionStep)->Arg(20)->Arg(80)->UseManualTime()->Apply(MinSeconds<2>)->Unit(benchmark::kMillisecond);

void MeshoptimizerSimplify(benchmark::State& state)
{
    const sGeometryData& field = HeightField();
    // meshopt_simplify needs room for the full source index count, not just for the target.
    std::vector<unsigned int> destination(field.indices.size());
    size_t indexCount = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The target is 2,999,094 / 2 = 1,499,547 indices, or 499,849 triangles. The error limit
        // of 1.0 is relative to the mesh's extent, so loose that the index count decides when to
        // stop. Positions are read in place from sVertex, with its size as the stride.
        indexCount = meshopt_simplify(destination.data(), field.indices.data(), field.indices.size(),
                                      &field.vertices[0].position.x, field.vertices.size(), sizeof(sVertex),
                                      field.indices.size() / 2, 1.0f, 0, nullptr);
        benchmark::DoNotOptimize(destination.data());
        state.SetIterationTime(Seconds(start));
    }
    state.counters["triangles"] = double(indexCount / 3);
}
BENCHMARK(MeshoptimizerSimplify)->UseManualTime()->Apply(MinSeconds<2>)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The reduction's and the weld's information lines would bury the table.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg)
            fprintf(stderr, "%s\n", qPrintable(text));
    });
    // PolygonReductionStep has no row here, as there is no reference for a reduction on its own.
    return RunBenchmarksWithRatios(argc, argv, "PolygonReductionGenerateAndReduce",
                                   {{"PolygonReductionGenerateAndReduce", "MeshoptimizerSimplify", 3.0}});
}
