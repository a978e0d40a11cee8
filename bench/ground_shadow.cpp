// The ground shadow's computation (Scene::calcShadow inside a read-only lock: workers, sampling, tracing through
// the scene's two levels with every geometry filtering its hits, blur) against bare Embree doing the same job:
// the same triangles in world space as one geometry of one scene (high build quality, no instance, no filter),
// rtcOccluded1 over exactly the same rays (the same sampler draws, near 0.00001 L, far L), rows handed out by
// an atomic counter to as many threads, and the same 3 x 3 blur into floats. Both sides flush denormals on every
// tracing thread.
//
// The scene: about 100,000 triangles in 16 closed ellipsoids on a 4 x 4 grid standing on z = 0, opaque and
// single-sided. The pictures of both sides must agree within 2/255.
//
// Also the split of the bare side (sampling alone, blur alone; tracing is the rest), and how long an edit on
// another thread waits while the shadow task runs (target: at most 5 ms).

#include "BareTriangleScene.h"
#include "BenchApplication.h"
#include "RatioReporter.h"
#include "TestDocument.h"
#include "TestMaterial.h"

#include "geometry/BoundingBox.h"
#include "geometry/FlushDenormalsScope.h"
#include "geometry/SobolGrid.h"
#include "scene/Geometry.h"
#include "scene/MeshNode.h"
#include "scene/Scene.h"

#include "IImage.h"

#include <QCoreApplication>
#include <QThread>

#include <benchmark/benchmark.h>

#include <embree3/rtcore.h>

#include <glm/glm.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int GridSide = 4;
constexpr int Segments = 56; // around each ellipsoid
constexpr int Rings = 57;    // pole to pole: 2 x 56 x 56 = 6,272 triangles each
constexpr int Size = 256;
constexpr int Border = 2;
constexpr int SamplesPerCell = 256;
constexpr float TwoPi = 6.2831855f;
constexpr int64_t RayCount = int64_t(Size - 2 * Border) * (Size - 2 * Border) * SamplesPerCell;

int WorkerCount()
{
    return std::max(1, QThread::idealThreadCount() - 1);
}

// A closed ellipsoid around the origin with the given radii, single poles, faces turned so that the front-face
// rule sees them from outside ((v1 - v0) x (v2 - v0) points inwards).
void MakeEllipsoid(const glm::vec3& radii, std::vector<sVertex>& vertices, std::vector<uint32_t>& indices)
{
    vertices.clear();
    indices.clear();
    vertices.push_back({glm::vec3(0.0f, 0.0f, -radii.z), glm::vec3(0.0f, 0.0f, -1.0f)});
    for (int ring = 1; ring < Rings; ++ring) {
        const float polar = 3.14159265f * float(ring) / float(Rings);
        for (int segment = 0; segment < Segments; ++segment) {
            const float around = TwoPi * float(segment) / float(Segments);
            const glm::vec3 unit(std::sin(polar) * std::cos(around), std::sin(polar) * std::sin(around),
                                 -std::cos(polar));
            vertices.push_back({unit * radii, glm::normalize(unit / radii)});
        }
    }
    const uint32_t top = uint32_t(vertices.size());
    vertices.push_back({glm::vec3(0.0f, 0.0f, radii.z), glm::vec3(0.0f, 0.0f, 1.0f)});
    const auto at = [](int ring, int segment) { return uint32_t(1 + (ring - 1) * Segments + segment % Segments); };
    const auto add = [&](uint32_t a, uint32_t b, uint32_t c) {
        const glm::vec3 p0 = vertices[a].position, p1 = vertices[b].position, p2 = vertices[c].position;
        const glm::vec3 outwards = (p0 + p1 + p2) / 3.0f;
        if (glm::dot(glm::cross(p1 - p0, p2 - p0), outwards) > 0.0f)
            std::swap(b, c);
        indices.insert(indices.end(), {a, b, c});
    };
    for (int segment = 0; segment < Segments; ++segment) {
        add(0, at(1, segment), at(1, segment + 1));
        add(top, at(Rings - 1, segment), at(Rings - 1, segment + 1));
        for (int ring = 1; ring + 1 < Rings; ++ring) {
            add(at(ring, segment), at(ring, segment + 1), at(ring + 1, segment + 1));
            add(at(ring, segment), at(ring + 1, segment + 1), at(ring + 1, segment));
        }
    }
}

struct sShadowScenes
{
    explicit sShadowScenes(IApplicationContext* context) : document(context)
    {
        const FlushDenormalsScope flushDenormals;
        Scene& scene = document.GetSceneImpl();
        scene.LockScene(SceneModificationStructure);
        std::vector<MeshNode*> nodes;
        std::vector<sVertex> vertices;
        std::vector<uint32_t> indices;
        for (int index = 0; index < GridSide * GridSide; ++index) {
            const glm::vec3 radii(0.3f + 0.01f * float(index % 5), 0.35f + 0.02f * float(index % 3),
                                  0.3f + 0.03f * float(index % 4));
            MakeEllipsoid(radii, vertices, indices);
            const glm::vec3 position(float(index % GridSide), float(index / GridSide), radii.z);
            nodes.push_back(AddPlacedMesh(scene, QStringLiteral("ellipsoid"), position,
                                          glm::vec3(0.0f, 0.0f, float(index * 37 % 180)), vertices, indices,
                                          &material));
        }
        scene.GetRoot().BuildRayTracingScene();
        scene.UnlockScene(SceneModificationStructure);

        bare = MakeBareCopy(scene.GetRayDevice(), nodes, worldPositions, worldIndices);

        // The area and ray length the scene's computation derives from the same boxes.
        scene.GetRoot().ExpandWorldBoundingBox(box, true);
        const glm::vec2 diagonal = glm::vec2(box.max) - glm::vec2(box.min);
        rayLength = std::max(1.0f, 0.2f * glm::length(diagonal));
        const float margin = rayLength * 1.03125f;
        box.min -= glm::vec3(margin, margin, 0.0f);
        box.max += glm::vec3(margin, margin, 0.0f);
    }
    ~sShadowScenes() { rtcReleaseScene(bare); }

    TestMaterial material{false, true};
    TestDocument document;
    std::vector<glm::vec3> worldPositions;
    std::vector<uint32_t> worldIndices;
    RTCScene bare = nullptr;
    sBoundingBox box;
    float rayLength = 1.0f;
};

sShadowScenes* g_pScenes = nullptr;

// What each traced cell's sample gives: the bare trace, or the sampling alone.
enum class eWork
{
    Trace,
    SampleOnly,
};

// The rows of the bare side on the given worker; the cells outside the traced area stay 1.
void BareRows(eWork work, std::atomic<int>& nextRow, std::vector<float>& values, float& sink)
{
    const FlushDenormalsScope flushDenormals;
    const sShadowScenes& scenes = *g_pScenes;
    const float length = scenes.rayLength;
    const float cellWidth = (scenes.box.max.x - scenes.box.min.x) / float(Size);
    const float cellHeight = (scenes.box.max.y - scenes.box.min.y) / float(Size);
    const SobolGrid draws(Size, Size, SamplesPerCell, 4);
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    float directions = 0.0f;
    for (int row = nextRow.fetch_add(1); row < Size; row = nextRow.fetch_add(1)) {
        for (int column = 0; column < Size; ++column) {
            float value = 1.0f;
            if (row >= Border && row < Size - Border && column >= Border && column < Size - Border) {
                float sum = 0.0f;
                for (int sample = 0; sample < SamplesPerCell; ++sample) {
                    float drawn[4];
                    draws.Draw(column, row, sample, drawn);
                    const glm::vec2 u(drawn[0], drawn[1]);
                    const glm::vec2 jitter(drawn[2], drawn[3]);
                    const float angle = TwoPi * u.x;
                    const float radius = std::sqrt(1.0f - u.y);
                    const glm::vec3 origin(scenes.box.min.x + (float(column) + jitter.x) * cellWidth,
                                           scenes.box.min.y + (float(row) + jitter.y) * cellHeight, -0.001f * length);
                    const glm::vec3 direction(std::cos(angle) * radius, std::sin(angle) * radius, std::sqrt(u.y));
                    if (work == eWork::SampleOnly) {
                        directions += direction.x + direction.y + direction.z + origin.x + origin.y;
                        continue;
                    }
                    sum += BareTransmission(scenes.bare, context, origin, direction, length);
                }
                value = sum * 0.00390625f;
            }
            values[size_t(column) + size_t(Size) * size_t(row)] = value;
        }
    }
    sink = directions;
}

void BareTraceAll(eWork work, std::vector<float>& values)
{
    RunBareWorkers(WorkerCount(),
                   [work, &values](std::atomic<int>& nextRow, float& sink) { BareRows(work, nextRow, values, sink); });
}

void Blur(const std::vector<float>& values, std::vector<float>& blurred)
{
    static const float Weights[3] = {0.0625f, 0.125f, 0.0625f};
    for (int y = 0; y < Size; ++y) {
        for (int x = 0; x < Size; ++x) {
            float sum = 0.0f;
            for (int dy = -1; dy <= 1; ++dy) {
                const int row = std::clamp(y + dy, 0, Size - 1);
                for (int dx = -1; dx <= 1; ++dx) {
                    const int column = std::clamp(x + dx, 0, Size - 1);
                    sum +=
                        (dy == 0 ? 2.0f : 1.0f) * Weights[dx + 1] * values[size_t(column) + size_t(Size) * size_t(row)];
                }
            }
            blurred[size_t(x) + size_t(Size) * size_t(y)] = sum;
        }
    }
}

void SetRayCounters(benchmark::State& state, double seconds)
{
    const double perWorker = double(RayCount) * double(state.iterations()) / seconds / double(WorkerCount());
    state.counters["Mrays/s/worker"] = perWorker / 1e6;
    state.counters["workers"] = double(WorkerCount());
}

void OursShadow(benchmark::State& state)
{
    Scene& scene = g_pScenes->document.GetSceneImpl();
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        scene.LockScene(SceneModificationReadOnly);
        scene.calcShadow();
        scene.UnlockScene(SceneModificationReadOnly);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    SetRayCounters(state, seconds);
}
BENCHMARK(OursShadow)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(MinSeconds<5>);

void BareShadow(benchmark::State& state)
{
    std::vector<float> values(size_t(Size) * Size);
    std::vector<float> blurred(values.size());
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        BareTraceAll(eWork::Trace, values);
        Blur(values, blurred);
        benchmark::DoNotOptimize(blurred.data());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    SetRayCounters(state, seconds);
}
BENCHMARK(BareShadow)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(MinSeconds<5>);

// The split: the sampler's draws and the ray set-up for every ray on the same workers, without tracing.
void BareSamplingOnly(benchmark::State& state)
{
    std::vector<float> values(size_t(Size) * Size);
    for (auto _ : state) {
        BareTraceAll(eWork::SampleOnly, values);
        benchmark::DoNotOptimize(values.data());
    }
}
BENCHMARK(BareSamplingOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(MinSeconds<2>);

void BareBlurOnly(benchmark::State& state)
{
    std::vector<float> values(size_t(Size) * Size, 0.5f);
    std::vector<float> blurred(values.size());
    for (auto _ : state) {
        Blur(values, blurred);
        benchmark::DoNotOptimize(blurred.data());
    }
}
BENCHMARK(BareBlurOnly)->Unit(benchmark::kMicrosecond)->UseRealTime()->Apply(MinSeconds<1>);

// How long an edit on this thread waits for the shadow task it cancels; manual time is that wait. Each round
// arms the shadow timer with the edit's unlock and lets the task trace for a while first.
void EditDuringTheTask(benchmark::State& state)
{
    Scene& scene = g_pScenes->document.GetSceneImpl();
    double longestMs = 0.0;
    for (auto _ : state) {
        scene.LockScene(SceneModificationTransform);
        scene.UnlockScene(SceneModificationTransform);
        while (scene.IsShadowValid() || scene.IsShadowTimerActive())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto start = std::chrono::steady_clock::now();
        scene.LockScene(SceneModificationTransform);
        const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        scene.UnlockScene(SceneModificationTransform);
        state.SetIterationTime(waited);
        longestMs = std::max(longestMs, waited * 1000.0);
    }
    state.counters["longest ms"] = longestMs;
}
BENCHMARK(EditDuringTheTask)->Unit(benchmark::kMillisecond)->UseManualTime()->Apply(FixedIterations<20>);

// Both sides must give the same picture, or the comparison measures different work.
void CheckAgreement()
{
    Scene& scene = g_pScenes->document.GetSceneImpl();
    scene.LockScene(SceneModificationReadOnly);
    scene.calcShadow();
    scene.UnlockScene(SceneModificationReadOnly);
    std::vector<float> values(size_t(Size) * Size);
    std::vector<float> blurred(values.size());
    BareTraceAll(eWork::Trace, values);
    Blur(values, blurred);
    const std::shared_ptr<IImage> ours = scene.GetComputedShadowImage();
    float largest = 0.0f;
    float darkest = 1.0f;
    for (int y = 0; y < Size; ++y) {
        for (int x = 0; x < Size; ++x) {
            const float bare = blurred[size_t(x) + size_t(Size) * size_t(y)];
            largest = std::max(largest, std::abs(ours->GetPixel(x, y).r - bare));
            darkest = std::min(darkest, bare);
        }
    }
    const sBoundingBox box = scene.GetShadowBox();
    std::printf("%zu triangles, %lld rays, %d workers; box (%g, %g) to (%g, %g), ray length %g\n",
                g_pScenes->worldIndices.size() / 3, static_cast<long long>(RayCount), WorkerCount(), double(box.min.x),
                double(box.min.y), double(box.max.x), double(box.max.y), double(g_pScenes->rayLength));
    std::printf("Largest difference of the pictures: %.4f (%s 2/255); darkest cell %.3f\n", double(largest),
                largest <= 2.0f / 255.0f ? "within" : "NOT within", double(darkest));
}

} // namespace

int main(int argc, char** argv)
{
    BenchApplication application(argc, argv);
    sShadowScenes scenes(&application);
    g_pScenes = &scenes;
    // Two more shadows; a smoke run computes one.
    if (!IsSmokeRun())
        CheckAgreement();
    const int result = RunBenchmarksWithRatios(argc, argv, "OursShadow", {{"OursShadow", "BareShadow", 2.0}});
    g_pScenes = nullptr;
    return result;
}
