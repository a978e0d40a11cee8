// Ray casting through the scene's two levels (one instance per mesh node over the node's own Embree scene,
// every geometry filtering its hits) against bare Embree holding the same triangles in world space in one
// geometry, without instance and without filter.
//
// The scene: 16 mesh nodes, each a displaced height-field patch of 65,536 triangles placed by its node's
// transform, with a double-sided material that renders, so that both sides accept the same first hits. One
// million incoherent rays (origin inside the scene's box, direction uniform on the sphere) traced one at a
// time on one thread with rtcIntersect1, denormals flushed on both sides (ours in one RayBatch around each
// pass over the rays, as a caller casting many rays does): picking rays through Scene::IntersectRay and shadow
// rays through Scene::TraceTransmission, both against bare rtcIntersect1. A single cast with its own batch is
// timed too (OursPickSingle), to show what the mode switch around every cast costs.
// Also the rebuild of one node of 1,048,576 triangles against bare Embree committing the same triangles
// at high build quality, both sharing their buffers.

#include "PatchScene.h"
#include "RatioReporter.h"

#include "scene/Geometry.h"
#include "scene/MeshNode.h"
#include "scene/raycast/RayBatch.h"
#include "scene/raycast/RayHit.h"
#include "scene/Scene.h"

#include <benchmark/benchmark.h>

#include <embree3/rtcore.h>

#include <glm/glm.hpp>

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace {

const int PatchColumns = SmokeOr(256, 32);               // quads along x
const int PatchRows = SmokeOr(128, 16);                  // quads along y: 2 x 256 x 128 = 65,536 triangles
const size_t RayCount = SmokeOr<size_t>(1000000, 20000); // the agreement check reads 20,000

// The patch scene and the rays; about a quarter of them hit.
struct sPickingScenes
{
    sPatchScene patches{PatchColumns, PatchRows};
    std::vector<sBareRay> rays;

    sPickingScenes()
    {
        const sBoundingBox& box = patches.GetScene().GetRoot().GetBoundingBox();
        const float length = glm::length(box.max - box.min);
        std::mt19937 engine(17);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::normal_distribution<float> normal;
        rays.reserve(RayCount);
        while (rays.size() < RayCount) {
            const glm::vec3 direction(normal(engine), normal(engine), normal(engine));
            const float directionLength = glm::length(direction);
            if (directionLength < 1e-6f)
                continue;
            const glm::vec3 inside(unit(engine), unit(engine), unit(engine));
            const glm::vec3 origin = box.min + (box.max - box.min) * inside;
            rays.push_back({origin, direction / directionLength, length});
        }
    }
};

sPickingScenes& PickingScenes()
{
    static sPickingScenes scenes;
    return scenes;
}

// Picking rays through the scene: all in one batch, as a caller casting many rays does, or each in a batch of its
// own, as a single pick is.
void PickThroughTheScene(benchmark::State& state, bool oneBatch)
{
    sPickingScenes& scenes = PickingScenes();
    Scene& scene = scenes.patches.GetScene();
    FlushDenormals();
    size_t hits = 0;
    for (auto _ : state) {
        std::optional<RayBatch> batch;
        if (oneBatch)
            batch.emplace();
        for (const sBareRay& ray : scenes.rays) {
            sRayHit record;
            PrepareBareRay(record.rayHit, ray);
            hits += (batch ? scene.IntersectRay(record, *batch) : scene.IntersectRay(record)) ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(int64_t(state.iterations() * RayCount));
}

void OursPick(benchmark::State& state)
{
    PickThroughTheScene(state, true);
}
BENCHMARK(OursPick)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(MinSeconds<2>);

void OursPickSingle(benchmark::State& state)
{
    PickThroughTheScene(state, false);
}
BENCHMARK(OursPickSingle)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(MinSeconds<2>);

void OursOcclusion(benchmark::State& state)
{
    sPickingScenes& scenes = PickingScenes();
    Scene& scene = scenes.patches.GetScene();
    FlushDenormals();
    float passed = 0.0f;
    for (auto _ : state) {
        const RayBatch batch;
        for (const sBareRay& ray : scenes.rays) {
            sRayHit record;
            PrepareBareRay(record.rayHit, ray);
            record.occlusion = 1;
            passed += scene.TraceTransmission(record, ray.length, batch);
        }
    }
    benchmark::DoNotOptimize(passed);
    state.SetItemsProcessed(int64_t(state.iterations() * RayCount));
}
BENCHMARK(OursOcclusion)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(MinSeconds<2>);

void BarePick(benchmark::State& state)
{
    sPickingScenes& scenes = PickingScenes();
    FlushDenormals();
    size_t hits = 0;
    for (auto _ : state)
        hits += CastBareRays(scenes.patches.bare, scenes.rays);
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(int64_t(state.iterations() * RayCount));
}
BENCHMARK(BarePick)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(MinSeconds<2>);

// One node holding the picking scene's triangles in world space, in a document of its own.
struct sRebuildScene
{
    TestDocument document{nullptr};
    MeshNode* node = nullptr;

    sRebuildScene()
    {
        FlushDenormals();
        sPickingScenes& picking = PickingScenes();
        std::vector<sVertex> vertices;
        vertices.reserve(picking.patches.worldPositions.size());
        for (const glm::vec3& position : picking.patches.worldPositions)
            vertices.push_back({position, glm::vec3(0.0f, 0.0f, 1.0f)});
        Scene& scene = document.GetSceneImpl();
        scene.LockScene(SceneModificationStructure);
        node = static_cast<MeshNode*>(scene.GetRoot().CreateChildNode(QStringLiteral("merged"), SceneElementMeshNode,
                                                                      true));
        auto* geometry = static_cast<Geometry*>(node->AddGeometry(nullptr));
        geometry->SetVertices(vertices);
        geometry->SetIndices(picking.patches.worldIndices);
        scene.GetRoot().BuildRayTracingScene();
        scene.UnlockScene(SceneModificationStructure);
    }
};

sRebuildScene& RebuildScene()
{
    static sRebuildScene scene;
    return scene;
}

void OursRebuild(benchmark::State& state)
{
    MeshNode* node = RebuildScene().node;
    FlushDenormals();
    for (auto _ : state)
        node->RebuildRayTracingInstance();
    state.SetItemsProcessed(int64_t(state.iterations() * node->GetTriangleCount()));
}
BENCHMARK(OursRebuild)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(MinSeconds<2>);

void BareCommit(benchmark::State& state)
{
    sPickingScenes& picking = PickingScenes();
    RTCDevice device = RebuildScene().document.GetSceneImpl().GetRayDevice();
    FlushDenormals();
    for (auto _ : state)
        rtcReleaseScene(MakeBareTriangleScene(device, picking.patches.worldPositions, picking.patches.worldIndices));
    state.SetItemsProcessed(int64_t(state.iterations() * picking.patches.worldIndices.size() / 3));
}
BENCHMARK(BareCommit)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(MinSeconds<2>);

// Both sides must find the same first hits, or the comparison measures different work.
void CheckAgreement()
{
    sPickingScenes& scenes = PickingScenes();
    Scene& scene = scenes.patches.GetScene();
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    size_t agreeing = 0;
    size_t hits = 0;
    constexpr size_t Checked = 20000;
    for (size_t index = 0; index < Checked; ++index) {
        sRayHit ours;
        PrepareBareRay(ours.rayHit, scenes.rays[index]);
        const bool oursHit = scene.IntersectRay(ours);
        RTCRayHit bare;
        PrepareBareRay(bare, scenes.rays[index]);
        rtcIntersect1(scenes.patches.bare, &context, &bare);
        const bool bareHit = bare.hit.geomID != RTC_INVALID_GEOMETRY_ID;
        hits += bareHit ? 1 : 0;
        if (oursHit == bareHit && (!oursHit || std::abs(ours.rayHit.ray.tfar - bare.ray.tfar) < 1e-3f))
            ++agreeing;
    }
    std::printf("Agreement of the first %zu rays: %zu (%zu hits)\n", Checked, agreeing, hits);
}

} // namespace

int main(int argc, char** argv)
{
    FlushDenormals();
    CheckAgreement();
    return RunBenchmarksWithRatios(argc, argv, "OursPick",
                                   {{"OursPick", "BarePick", 1.25},
                                    {"OursOcclusion", "BarePick", 1.25},
                                    {"OursPickSingle", "BarePick", 2.0},
                                    {"OursRebuild", "BareCommit", 1.2}});
}
