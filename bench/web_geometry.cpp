// The web export's geometry packing of many distinct 24-vertex boxes in one export, against the same number of
// boxes packed as many small exports of 200. Equal arrays are looked up by length and content hash, so the time per
// box stays flat as the export grows; a lookup by length alone would compare each box with every earlier one. The
// blob compresses every block through one deflate state: one per block allocated some 270 KiB each time, which the
// allocator came to hand back to the system after every block once the export's buffers had grown.

#include "DistinctBoxes.h"
#include "RatioReporter.h"

#include "export/web/WebDataBlob.h"
#include "export/web/WebGeometryPacker.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

const size_t BoxCount = SmokeOr<size_t>(20000, 400);
const size_t SmallExportBoxes = SmokeOr<size_t>(200, 40);

const std::vector<sGeometryData>& BoxData()
{
    static const std::vector<sGeometryData> boxes = MakeDistinctBoxes(BoxCount);
    return boxes;
}

// Packs the boxes in exports of exportBoxes each, every export with its own packer and blob, which compresses each
// block as the export does.
void PackBoxes(benchmark::State& state, size_t exportBoxes)
{
    const std::vector<sGeometryData>& boxes = BoxData();
    for (auto _ : state) {
        for (size_t first = 0; first < boxes.size(); first += exportBoxes) {
            WebDataBlob blob;
            WebGeometryPacker packer(blob.Appender());
            for (size_t box = first; box < std::min(boxes.size(), first + exportBoxes); ++box)
                benchmark::DoNotOptimize(packer.ExportChunk(boxes[box], {}));
            benchmark::DoNotOptimize(blob.GetGeometryData().data());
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
