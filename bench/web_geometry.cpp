// The web export's geometry packing of many distinct 24-vertex boxes in one export, against the same number of
// boxes packed as many small exports of 200. Equal arrays are looked up by length and content hash, so the time per
// box stays flat as the export grows; a lookup by length alone would compare each box with every earlier one.

#include "RatioReporter.h"

#include "export/web/WebGeometryPacker.h"
#include "geometry/GeometryData.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

const size_t BoxCount = SmokeOr<size_t>(20000, 400);
const size_t SmallExportBoxes = SmokeOr<size_t>(200, 40);

// Boxes that differ in their positions only: their normals, UV sets and index lists are shared.
std::vector<sGeometryData> Boxes()
{
    std::vector<sGeometryData> boxes(BoxCount);
    for (size_t box = 0; box < BoxCount; ++box) {
        const glm::vec3 offset(float(box % 100), float(box / 100), 0.0f);
        for (int axis = 0; axis < 3; ++axis) {
            for (float side : {-1.0f, 1.0f}) {
                glm::vec3 normal(0.0f);
                normal[axis] = side;
                const uint32_t first = uint32_t(boxes[box].vertices.size());
                for (const glm::vec2 corner : {glm::vec2(0, 0), glm::vec2(1, 0), glm::vec2(1, 1), glm::vec2(0, 1)}) {
                    glm::vec3 position = normal * 0.5f;
                    position[(axis + 1) % 3] = corner.x - 0.5f;
                    position[(axis + 2) % 3] = corner.y - 0.5f;
                    boxes[box].vertices.push_back({position + offset, normal});
                    boxes[box].uvSets[0].push_back(corner);
                }
                for (uint32_t index : {0u, 1u, 2u, 0u, 2u, 3u})
                    boxes[box].indices.push_back(first + index);
            }
        }
    }
    return boxes;
}

const std::vector<sGeometryData>& BoxData()
{
    static const std::vector<sGeometryData> boxes = Boxes();
    return boxes;
}

// Packs the boxes in exports of exportBoxes each, every export with its own packer and blob.
void PackBoxes(benchmark::State& state, size_t exportBoxes)
{
    const std::vector<sGeometryData>& boxes = BoxData();
    for (auto _ : state) {
        for (size_t first = 0; first < boxes.size(); first += exportBoxes) {
            QByteArray blob;
            WebGeometryPacker packer([&blob](const QByteArray& payload) {
                const sWebDataBlock block{qint32(blob.size()), payload.size()};
                blob += payload;
                return block;
            });
            for (size_t box = first; box < std::min(boxes.size(), first + exportBoxes); ++box)
                benchmark::DoNotOptimize(packer.ExportChunk(boxes[box], {}));
            benchmark::DoNotOptimize(blob.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(boxes.size()));
}

void PackOneLargeExport(benchmark::State& state)
{
    PackBoxes(state, BoxCount);
}
BENCHMARK(PackOneLargeExport)->Unit(benchmark::kMillisecond)->UseRealTime();

void PackSmallExports(benchmark::State& state)
{
    PackBoxes(state, SmallExportBoxes);
}
BENCHMARK(PackSmallExports)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(argc, argv, "PackOneLargeExport", {{"PackOneLargeExport", "PackSmallExports", 2.0}});
}
