// The lightmap's chart building and atlas packing.
//
// BuildCharts on two inputs against the floor of any pass over a whole mesh (one thread reading each triangle's
// three positions through the index list and summing (p0 - p1) x (p2 - p1)); target: at most 200 times that
// pass. The inputs: 256 boxes on a 16 x 16 grid standing on z = 0, each subdivided to 768 triangles (196,608 in
// all), and a flat grid of 224 x 224 quads (100,352 triangles in one chart, where testing each candidate against
// every triangle of the chart would turn quadratic).
//
// FindAtlasScale on 20,000 charts (fixed seed, aspect 1:1 to 1:8, areas log-uniform over three decades) in
// 2048 x 2048 texels with a margin of 1, against stb_rect_pack, the well-known skyline packer with the same
// bottom-left rule, packing the same cells in the same order at every scale of the same search; target: at most
// 1.5 times its time. Both scales and fill ratios (chart area x scale^2 / side^2) are printed, with the chart
// stages' times.

#include "LightmapBoxScene.h"
#include "RatioReporter.h"

#include "tools/AtlasPacking.h"
#include "tools/LightmapCharts.h"

#include "geometry/GeometryData.h"

#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>

#include <QtGlobal>

#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int AtlasSide = 2048;
constexpr int Margin = 1;
constexpr int ChartCount = 20000;

const std::vector<sPlacedGeometry>& QuadGridScene()
{
    static const std::vector<sPlacedGeometry> scene = [] {
        const int side = SmokeOr(224, 16);
        sPlacedGeometry grid;
        grid.data = MakeQuadGrid(side, side, glm::vec2(1.0f));
        return std::vector<sPlacedGeometry>{grid};
    }();
    return scene;
}

size_t BuildSceneCharts(const std::vector<sPlacedGeometry>& scene, std::vector<sChart>& charts, sBakeCounters& counters)
{
    charts.clear();
    for (size_t owner = 0; owner < scene.size(); ++owner) {
        const sPlacedGeometry& geometry = scene[owner];
        counters.total += geometry.data.indices.size() / 3;
        BuildCharts(charts, geometry.data, geometry.data.indices, geometry.world, uint32_t(owner), {}, counters);
    }
    return charts.size();
}

void TimeBuildCharts(benchmark::State& state, const std::vector<sPlacedGeometry>& scene)
{
    std::vector<sChart> charts;
    size_t triangleCount = 0;
    for (const sPlacedGeometry& geometry : scene)
        triangleCount += geometry.data.indices.size() / 3;
    for (auto _ : state) {
        sBakeCounters counters;
        BuildSceneCharts(scene, charts, counters);
        benchmark::DoNotOptimize(charts.data());
        if (counters.processed != triangleCount)
            state.SkipWithError("not every triangle was visited");
    }
    state.SetItemsProcessed(state.iterations() * int64_t(triangleCount));
}

void TimeWholeMeshPass(benchmark::State& state, const std::vector<sPlacedGeometry>& scene)
{
    size_t triangleCount = 0;
    for (auto _ : state) {
        glm::vec3 sum(0.0f);
        triangleCount = 0;
        for (const sPlacedGeometry& geometry : scene) {
            const std::vector<sVertex>& vertices = geometry.data.vertices;
            const std::vector<uint32_t>& indices = geometry.data.indices;
            for (size_t first = 0; first + 2 < indices.size(); first += 3) {
                const glm::vec3& p0 = vertices[indices[first]].position;
                const glm::vec3& p1 = vertices[indices[first + 1]].position;
                const glm::vec3& p2 = vertices[indices[first + 2]].position;
                sum += glm::cross(p0 - p1, p2 - p1);
            }
            triangleCount += indices.size() / 3;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(triangleCount));
}

void BuildChartsBoxes(benchmark::State& state)
{
    TimeBuildCharts(state, BoxScene());
}
BENCHMARK(BuildChartsBoxes)->Apply(MinSeconds<2>)->Unit(benchmark::kMillisecond);

void WholeMeshPassBoxes(benchmark::State& state)
{
    TimeWholeMeshPass(state, BoxScene());
}
BENCHMARK(WholeMeshPassBoxes)->Apply(MinSeconds<1>)->Unit(benchmark::kMillisecond);

void BuildChartsQuadGrid(benchmark::State& state)
{
    TimeBuildCharts(state, QuadGridScene());
}
BENCHMARK(BuildChartsQuadGrid)->Apply(MinSeconds<2>)->Unit(benchmark::kMillisecond);

void WholeMeshPassQuadGrid(benchmark::State& state)
{
    TimeWholeMeshPass(state, QuadGridScene());
}
BENCHMARK(WholeMeshPassQuadGrid)->Apply(MinSeconds<1>)->Unit(benchmark::kMillisecond);

// Charts of fixed seed, each at least as tall as wide, as chart building leaves them; their triangles play no
// part in packing.
const std::vector<sChart>& PackingCharts()
{
    static const std::vector<sChart> charts = [] {
        std::mt19937 random(20000);
        std::uniform_real_distribution<float> decades(0.0f, 3.0f);
        std::uniform_real_distribution<float> aspect(1.0f, 8.0f);
        std::vector<sChart> made(size_t(SmokeOr(ChartCount, 500)));
        for (size_t index = 0; index < made.size(); ++index) {
            const float area = 0.01f * std::pow(10.0f, decades(random));
            const float ratio = aspect(random);
            made[index].owner = uint32_t(index);
            made[index].size = glm::vec2(std::sqrt(area / ratio), std::sqrt(area * ratio));
            made[index].area = area;
        }
        return made;
    }();
    return charts;
}

// stb_rect_pack in place of PackCharts: the same cells, tallest first as FindAtlasScale leaves the charts.
class StbPacker
{
public:
    explicit StbPacker(const std::vector<sChart>& sortedCharts)
        : m_charts(sortedCharts), m_nodes(AtlasSide), m_rects(sortedCharts.size())
    {
    }

    bool Pack(float scale)
    {
        for (size_t index = 0; index < m_charts.size(); ++index) {
            const float width = std::ceil(scale * m_charts[index].size.x);
            const float height = std::ceil(scale * m_charts[index].size.y);
            if (!(width <= float(AtlasSide)) || !(height <= float(AtlasSide)))
                return false;
            m_rects[index] = {};
            m_rects[index].id = int(index);
            m_rects[index].w = std::max(1, 2 * Margin + int(width));
            m_rects[index].h = std::max(1, 2 * Margin + int(height));
        }
        stbrp_context context;
        stbrp_init_target(&context, AtlasSide, AtlasSide, m_nodes.data(), int(m_nodes.size()));
        return stbrp_pack_rects(&context, m_rects.data(), int(m_rects.size())) == 1;
    }

private:
    const std::vector<sChart>& m_charts;
    std::vector<stbrp_node> m_nodes;
    std::vector<stbrp_rect> m_rects;
};

// The scales FindAtlasScale tries on the charts, in order, and the charts sorted as it leaves them.
std::vector<float> OurTriedScales(std::vector<sChart>& sortedCharts)
{
    sortedCharts = PackingCharts();
    std::vector<float> scales;
    sBakeOptions options;
    options.packingTried = [&scales](float scale, bool) { scales.push_back(scale); };
    FindAtlasScale(sortedCharts, AtlasSide, AtlasSide, Margin, options);
    return scales;
}

// stb packs the same cells at every scale of our search, in the same order; its result is the largest of them
// at which every cell fitted.
float StbPackAtScales(StbPacker& packer, const std::vector<float>& scales)
{
    float fitted = 0.0f;
    for (const float scale : scales) {
        if (packer.Pack(scale))
            fitted = std::max(fitted, scale);
    }
    return fitted;
}

double FillRatio(const std::vector<sChart>& charts, float scale)
{
    double area = 0.0;
    for (const sChart& chart : charts)
        area += double(chart.size.x) * double(chart.size.y);
    return area * double(scale) * double(scale) / (double(AtlasSide) * double(AtlasSide));
}

// The charts are copied outside the timed region: the search sorts them.
void FindAtlasScaleCharts(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<sChart> charts = PackingCharts();
        const auto start = std::chrono::steady_clock::now();
        const float scale = FindAtlasScale(charts, AtlasSide, AtlasSide, Margin);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (scale <= 0.0f)
            state.SkipWithError("the charts did not fit");
    }
}
BENCHMARK(FindAtlasScaleCharts)->UseManualTime()->Apply(MinSeconds<2>)->Unit(benchmark::kMillisecond);

// stb is handed the charts already sorted; the sort is ours alone and stays in our time.
void StbRectPackCharts(benchmark::State& state)
{
    std::vector<sChart> charts;
    const std::vector<float> scales = OurTriedScales(charts);
    StbPacker packer(charts);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const float scale = StbPackAtScales(packer, scales);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (scale <= 0.0f)
            state.SkipWithError("the charts did not fit");
    }
}
BENCHMARK(StbRectPackCharts)->UseManualTime()->Apply(MinSeconds<2>)->Unit(benchmark::kMillisecond);

void PrintStageTimes(const char* name, const std::vector<sPlacedGeometry>& scene)
{
    std::vector<sChart> charts;
    sBakeCounters counters;
    const size_t chartCount = BuildSceneCharts(scene, charts, counters);
    std::printf("%s: %zu charts; records %.1f ms, edges %.1f ms, growth %.1f ms, rotations %.1f ms\n", name, chartCount,
                counters.recordsMs, counters.edgesMs, counters.growthMs, counters.rotationsMs);
}

void PrintFigures(const RatioReporter&)
{
    PrintStageTimes("Boxes", BoxScene());
    PrintStageTimes("Quad grid", QuadGridScene());

    std::vector<sChart> ours;
    const std::vector<float> scales = OurTriedScales(ours);
    // The search ends on the scale it settles on.
    const float ourScale = scales.empty() ? 0.0f : scales.back();
    StbPacker packer(ours);
    const float stbScale = StbPackAtScales(packer, scales);
    std::printf("Atlas scale after %zu tries: ours %.4f (fill %.3f), stb_rect_pack %.4f (fill %.3f)\n", scales.size(),
                double(ourScale), FillRatio(ours, ourScale), double(stbScale), FillRatio(ours, stbScale));
}

} // namespace

int main(int argc, char** argv)
{
    // Three information lines per geometry would bury the table.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    return RunBenchmarksWithRatios(argc, argv, "BuildChartsQuadGrid",
                                   {{"BuildChartsBoxes", "WholeMeshPassBoxes", 200.0},
                                    {"BuildChartsQuadGrid", "WholeMeshPassQuadGrid", 200.0},
                                    {"FindAtlasScaleCharts", "StbRectPackCharts", 1.5}},
                                   PrintFigures);
}
