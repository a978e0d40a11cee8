// The lightmap's occlusion render (RenderLightmap: sampling, ray frames, a shared hold and a ray batch per block of
// 64 texels, Scene::TraceTransmission through the scene's two levels with every geometry filtering its hits, gap
// filling, blur, the grey picture) against bare Embree doing the same job: the same triangles in world space as one
// geometry of one scene (high build quality, no instance, no filter), rtcOccluded1 over exactly the same rays (the
// same sampler calls per texel and ray, the same frames, origins and directions, near 0.00001 L, far L, the same
// floor rule), rows handed out by an atomic counter to as many threads, then the same gap filling and blur. The bare
// side flushes denormals once per thread. Target: ours at least 0.7 times the bare side's rays per second.
//
// The scene: 256 boxes of 768 triangles (LightmapBoxScene.h), opaque and single-sided, the floor shown; a 1024 x 1024
// atlas, 64 rays a texel. Also the split of the bare side (sampling and frames alone), and how ours scales: worker
// counts 1, 2, 4, ... up to the ideal thread count, each at least 0.8 of its count times one worker's rays per second.

#include "BareTriangleScene.h"
#include "BenchApplication.h"
#include "LightmapBoxScene.h"
#include "RatioReporter.h"
#include "TestDocument.h"
#include "TestMaterial.h"

#include "tools/AtlasPacking.h"
#include "tools/LightmapRender.h"

#include "geometry/BoundingBox.h"
#include "geometry/FlushDenormalsScope.h"
#include "geometry/OptimizeMesh.h"
#include "geometry/SobolSampler.h"
#include "scene/MeshNode.h"
#include "scene/Scene.h"

#include "IBooleanParameter.h"
#include "IImage.h"

#include <QThread>

#include <benchmark/benchmark.h>

#include <embree3/rtcore.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>
#include <string>
#include <vector>

namespace {

constexpr int RaysPerTexel = 64;

int AtlasSide()
{
    return SmokeOr(1024, 128);
}

int DefaultWorkerCount()
{
    return std::max(1, QThread::idealThreadCount() - 1);
}

struct sRaysScenes
{
    explicit sRaysScenes(IApplicationContext* context) : document(context)
    {
        const FlushDenormalsScope flushDenormals;
        Scene& scene = document.GetSceneImpl();
        scene.LockScene(SceneModificationStructure);
        std::vector<MeshNode*> nodes;
        for (const sPlacedGeometry& placed : BoxScene()) {
            nodes.push_back(AddPlacedMesh(scene, QStringLiteral("box"), glm::vec3(placed.world[3]), glm::vec3(0.0f),
                                          placed.data.vertices, placed.data.indices, &material));
        }
        scene.GetRoot().BuildRayTracingScene();
        scene.GetFloorEnabledParameter()->SetValueNoUndo(true);
        scene.UnlockScene(SceneModificationStructure);
        bare = MakeBareCopy(scene.GetRayDevice(), nodes, worldPositions, worldIndices);

        // The grid as the baker makes it.
        std::vector<sChart> charts;
        std::vector<sGeometryData> before;
        std::vector<sGeometryData> after;
        sBakeCounters counters;
        for (const sPlacedGeometry& placed : BoxScene()) {
            before.push_back(placed.data);
            after.push_back(placed.data);
            OptimizeMesh(after.back(), false);
            BuildCharts(charts, after.back(), placed.data.indices, placed.world, uint32_t(before.size() - 1), {},
                        counters);
        }
        const int side = AtlasSide();
        const float scale = FindAtlasScale(charts, side, side, 1);
        grid = sTexelGrid(side, side);
        RebuildAndRasterize(charts, after, before, scale, grid);
        for (const sTexel& texel : grid.texels)
            coveredTexels += texel.owner != NoTexelOwner ? 1 : 0;

        sBoundingBox box;
        scene.GetRoot().ExpandWorldBoundingBox(box, true);
        reach = RayReachOf(box);
    }
    ~sRaysScenes() { rtcReleaseScene(bare); }

    int64_t RayCount() const { return coveredTexels * RaysPerTexel; }

    TestMaterial material{false, true};
    TestDocument document;
    std::vector<glm::vec3> worldPositions;
    std::vector<uint32_t> worldIndices;
    RTCScene bare = nullptr;
    sTexelGrid grid;
    int64_t coveredTexels = 0;
    sRayReach reach;
};

sRaysScenes* g_pScenes = nullptr;

enum class eWork
{
    Trace,
    SampleOnly, // the sampler's calls, frames and rays without tracing
};

void BareRows(eWork work, std::atomic<int>& nextRow, std::vector<float>& values, float& sink)
{
    const FlushDenormalsScope flushDenormals;
    const sRaysScenes& scenes = *g_pScenes;
    const sTexelGrid& grid = scenes.grid;
    const float length = scenes.reach.length;
    const std::vector<sTexelRelocation> none;
    TexelFrameRows frames(grid, scenes.reach.offset, none);
    SobolSampler sampler;
    sampler.SetResolution(grid.width, grid.height);
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    float directions = 0.0f;
    for (int row = nextRow.fetch_add(1); row < grid.height; row = nextRow.fetch_add(1)) {
        const std::vector<sTexelFrame>& rowFrames = frames.Row(row);
        for (int column = 0; column < grid.width; ++column) {
            if (!grid.IsCovered(row, column))
                continue;
            float sum = 0.0f;
            for (int sample = 0; sample < RaysPerTexel; ++sample) {
                sampler.StartPixelSample(column, row, uint64_t(sample));
                const glm::vec2 a = sampler.Next2D();
                const glm::vec2 b = sampler.Next2D();
                glm::vec3 origin;
                glm::vec3 direction;
                TexelRay(rowFrames[size_t(column)], a, b, origin, direction);
                if (EndsInFloor(origin, direction, length))
                    continue;
                if (work == eWork::SampleOnly) {
                    directions += direction.x + origin.y;
                    continue;
                }
                RTCRay ray;
                ray.org_x = origin.x;
                ray.org_y = origin.y;
                ray.org_z = origin.z;
                ray.dir_x = direction.x;
                ray.dir_y = direction.y;
                ray.dir_z = direction.z;
                ray.tnear = length * 0.00001f;
                ray.tfar = length;
                ray.time = 0.0f;
                ray.mask = ~0u;
                ray.id = 0;
                ray.flags = 0;
                rtcOccluded1(scenes.bare, &context, &ray);
                // An occluded ray comes back with tfar at minus infinity.
                sum += ray.tfar >= 0.0f ? 1.0f : 0.0f;
            }
            values[size_t(row) * size_t(grid.width) + size_t(column)] = sum / float(RaysPerTexel);
        }
    }
    sink = directions;
}

// The bare side's values, gaps filled and blurred as ours are.
std::vector<float> BareRender(eWork work, int workerCount)
{
    const sTexelGrid& grid = g_pScenes->grid;
    std::vector<float> values(grid.texels.size(), -1.0f);
    std::atomic<int> nextRow{0};
    std::vector<float> sinks(size_t(workerCount), 0.0f);
    std::vector<std::future<void>> workers;
    for (int index = 0; index < workerCount; ++index) {
        workers.push_back(std::async(std::launch::async, BareRows, work, std::ref(nextRow), std::ref(values),
                                     std::ref(sinks[size_t(index)])));
    }
    for (std::future<void>& worker : workers)
        worker.get();
    benchmark::DoNotOptimize(sinks.data());
    if (work == eWork::Trace) {
        FillTexelGaps(values, grid.width, grid.height);
        BlurTexelValues(values, grid.width, grid.height);
    }
    return values;
}

std::shared_ptr<IImage> OursRender(int workerCount)
{
    sBakeOptions options;
    options.workerCount = workerCount;
    return RenderLightmap(g_pScenes->document.GetSceneImpl(), g_pScenes->grid, sTexelRenderSettings(), options);
}

void SetRayCounters(benchmark::State& state, double seconds, int workerCount)
{
    const double perWorker = double(g_pScenes->RayCount()) * double(state.iterations()) / seconds / double(workerCount);
    state.counters["Mrays/s/worker"] = perWorker / 1e6;
    state.counters["workers"] = double(workerCount);
}

template <typename Render>
void TimeRenders(benchmark::State& state, int workerCount, Render render)
{
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(render(workerCount));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    SetRayCounters(state, seconds, workerCount);
}

void OursRays(benchmark::State& state)
{
    TimeRenders(state, DefaultWorkerCount(), OursRender);
}
BENCHMARK(OursRays)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(FixedIterations<3>);

void BareRays(benchmark::State& state)
{
    TimeRenders(state, DefaultWorkerCount(), [](int workerCount) { return BareRender(eWork::Trace, workerCount); });
}
BENCHMARK(BareRays)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(FixedIterations<3>);

// The split: the sampler's calls, frames and rays for every ray on the same workers, without tracing.
void BareSamplingOnly(benchmark::State& state)
{
    TimeRenders(state, DefaultWorkerCount(),
                [](int workerCount) { return BareRender(eWork::SampleOnly, workerCount); });
}
BENCHMARK(BareSamplingOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(FixedIterations<3>);

// Ours on 1, 2, 4, ... workers up to the ideal thread count, each its own benchmark so that the reporter keeps its
// time; nothing on one core.
std::string ScalingName(int workerCount)
{
    return "OursScaling_" + std::to_string(workerCount);
}

std::vector<int> ScalingCounts()
{
    const int ideal = QThread::idealThreadCount();
    std::vector<int> counts;
    if (ideal <= 1)
        return counts;
    for (int count = 1; count < ideal; count *= 2)
        counts.push_back(count);
    counts.push_back(ideal);
    return counts;
}

void RegisterScaling()
{
    for (const int count : ScalingCounts()) {
        benchmark::RegisterBenchmark(ScalingName(count).c_str(),
                                     [count](benchmark::State& state) { TimeRenders(state, count, OursRender); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Apply(FixedIterations<2>);
    }
}

void PrintAgreement()
{
    const sTexelGrid& grid = g_pScenes->grid;
    const std::shared_ptr<IImage> ours = OursRender(DefaultWorkerCount());
    const std::vector<float> bare = BareRender(eWork::Trace, DefaultWorkerCount());
    const auto* bytes = static_cast<const uint8_t*>(ours->GetData());
    double difference = 0.0;
    for (size_t index = 0; index < bare.size(); ++index)
        difference += std::abs(double(bytes[index]) / 255.0 - double(std::max(0.0f, bare[index])));
    std::printf("%zu triangles, %d x %d texels (%lld covered), %lld rays, %d workers, ray length %g\n",
                g_pScenes->worldIndices.size() / 3, grid.width, grid.height,
                static_cast<long long>(g_pScenes->coveredTexels), static_cast<long long>(g_pScenes->RayCount()),
                DefaultWorkerCount(), double(g_pScenes->reach.length));
    std::printf("Mean texel difference of the pictures: %.5f\n", difference / double(bare.size()));
}

// Rays per second is inverse to the best real time: ours / bare in rays per second is bare time / ours time.
void PrintFigures(const RatioReporter& reporter)
{
    const double ours = reporter.GetBestTime("OursRays");
    const double bare = reporter.GetBestTime("BareRays");
    if (ours > 0.0 && bare > 0.0)
        std::printf("Ours / bare in rays per second: %.2fx (target: at least 0.7x)\n", bare / ours);
    const double one = reporter.GetBestTime(ScalingName(1));
    for (const int count : ScalingCounts()) {
        const double time = reporter.GetBestTime(ScalingName(count));
        if (one > 0.0 && time > 0.0 && count > 1) {
            std::printf("Scaling on %d workers: %.2f of %d x one worker's rays per second (target: at least 0.8)\n",
                        count, one / time / double(count), count);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    BenchApplication application(argc, argv);
    sRaysScenes scenes(&application);
    g_pScenes = &scenes;
    RegisterScaling();
    if (!IsSmokeRun())
        PrintAgreement();
    const int result =
        RunBenchmarksWithRatios(argc, argv, "OursRays", {{"OursRays", "BareRays", 1.0 / 0.7}}, PrintFigures);
    g_pScenes = nullptr;
    return result;
}
