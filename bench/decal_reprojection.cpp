// One re-projection of a decal as an angle edit runs it (the node's reaction to its angle parameter: lock, the
// target's key, hit search, propagation, parts, writing both surfaces with the ray-casting rebuild, unlock; the
// target's merge, weld, subdivision and topology were prepared by the projection before, which is what an angle
// edit finds), the angle alternating between 10 and 20 degrees without undo, on two targets of 1,000,000
// triangles, each one geometry of one mesh node in a real scene:
// - a torus of radii 40 and 12 with 1000 x 500 segments, the decal (10 x 10, level 8) on its outer equator;
// - a flat strip 1000 x 0.01 units of 500,001 vertex pairs, the decal in its middle, where the search tree of
//   the topology puts thousands of vertices into each leaf.
// No library does this job, so the reference is the floor of every pass over the whole target: one plain pass
// over its triangles, reading the three positions of each through the index list from the geometry's own
// vertices and adding cross(C - A, B - A) to a kept sum. The ratio counts how many such passes a re-projection
// costs. The time of each stage is printed after the ratios: the stages up to the topology are what the first
// projection onto a target costs.

#include "DecalTestScene.h"
#include "RatioReporter.h"
#include "TestDocument.h"

#include "geometry/BoundingBox.h"
#include "geometry/OptimizeMesh.h"
#include "geometry/decal/DecalMeshSubdivider.h"
#include "geometry/decal/DecalProjector.h"
#include "scene/camera/Camera.h"

#include "IBooleanParameter.h"
#include "ParameterIds.h"

#include <benchmark/benchmark.h>

#include <glm/glm.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr float Pi = 3.14159265f;

void MakeTorus(Geometry& geometry)
{
    const int Ring = SmokeOr(1000, 100);
    const int Tube = SmokeOr(500, 50);
    constexpr float Major = 40.0f;
    constexpr float Minor = 12.0f;
    std::vector<sVertex> vertices;
    vertices.reserve(size_t(Ring) * Tube);
    for (int around = 0; around < Ring; ++around) {
        const float u = 2.0f * Pi * float(around) / Ring;
        for (int across = 0; across < Tube; ++across) {
            const float v = 2.0f * Pi * float(across) / Tube;
            const glm::vec3 normal(std::cos(v) * std::cos(u), std::cos(v) * std::sin(u), std::sin(v));
            const glm::vec3 centre(Major * std::cos(u), Major * std::sin(u), 0.0f);
            vertices.push_back({centre + Minor * normal, normal});
        }
    }
    std::vector<uint32_t> indices;
    indices.reserve(size_t(Ring) * Tube * 6);
    for (uint32_t around = 0; around < uint32_t(Ring); ++around) {
        const uint32_t next = (around + 1) % Ring;
        for (uint32_t across = 0; across < uint32_t(Tube); ++across) {
            const uint32_t up = (across + 1) % Tube;
            const uint32_t a = around * Tube + across, b = next * Tube + across;
            const uint32_t c = next * Tube + up, d = around * Tube + up;
            indices.insert(indices.end(), {a, b, c, a, c, d});
        }
    }
    geometry.SetVertices(vertices);
    geometry.SetIndices(indices);
}

void MakeStrip(Geometry& geometry)
{
    const int Pairs = SmokeOr(500001, 5001);
    std::vector<sVertex> vertices;
    vertices.reserve(size_t(Pairs) * 2);
    for (int pair = 0; pair < Pairs; ++pair) {
        const float x = -500.0f + 1000.0f * float(pair) / float(Pairs - 1);
        vertices.push_back({glm::vec3(x, -0.005f, 0.0f), glm::vec3(0.0f, 0.0f, 1.0f)});
        vertices.push_back({glm::vec3(x, 0.005f, 0.0f), glm::vec3(0.0f, 0.0f, 1.0f)});
    }
    std::vector<uint32_t> indices;
    indices.reserve(size_t(Pairs - 1) * 6);
    for (uint32_t pair = 0; pair + 1 < uint32_t(Pairs); ++pair) {
        const uint32_t a = 2 * pair, b = a + 1, c = a + 3, d = a + 2;
        indices.insert(indices.end(), {a, b, c, a, c, d});
    }
    geometry.SetVertices(vertices);
    geometry.SetIndices(indices);
}

// A document holding the target and a decal made on it as the scene makes one.
struct sDecalScene
{
    TestDocument document{nullptr};
    MeshNode* target = nullptr;
    DecalNode* decal = nullptr;

    sDecalScene(const std::function<void(Geometry&)>& fill, const glm::vec3& p0, const glm::vec3& p1)
    {
        Scene& scene = document.GetSceneImpl();
        target = static_cast<MeshNode*>(scene.GetRoot().CreateChildNode(QStringLiteral("target"), SceneElementMeshNode,
                                                                        true));
        fill(*static_cast<Geometry*>(target->AddGeometry(nullptr)));
        RefreshScene(scene);
        decal = AddDecal(*target, nullptr, p0, p1);
        if (!decal) {
            std::fprintf(stderr, "The decal misses its target\n");
            std::exit(1);
        }
        std::printf("%zu triangles, decal of %zu\n", target->GetGeometryImpl(0)->Indices().size() / 3,
                    decal->GetGeometryImpl(0)->Indices().size() / 3);
    }
};

sDecalScene& Torus()
{
    static sDecalScene scene(MakeTorus, glm::vec3(70.0f, 0.3f, 0.2f), glm::vec3(45.0f, 0.3f, 0.2f));
    return scene;
}

sDecalScene& Strip()
{
    static sDecalScene scene(MakeStrip, glm::vec3(0.37f, 0.001f, 5.0f), glm::vec3(0.37f, 0.001f, -5.0f));
    return scene;
}

void Reproject(benchmark::State& state, sDecalScene& scene)
{
    IScalarParameter* angle = scene.decal->GetAngleParameter();
    bool turn = false;
    for (auto _ : state) {
        turn = !turn;
        angle->SetValueNoUndo(turn ? 10.0f : 20.0f);
        scene.decal->OnParameterChanged(ParameterIds::DecalAngle);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void PlainPass(benchmark::State& state, sDecalScene& scene)
{
    const Geometry& geometry = *scene.target->GetGeometryImpl(0);
    const std::vector<sVertex>& vertices = geometry.Vertices();
    const std::vector<uint32_t>& indices = geometry.Indices();
    glm::vec3 sum(0.0f);
    for (auto _ : state) {
        for (size_t corner = 0; corner + 2 < indices.size(); corner += 3) {
            const glm::vec3& a = vertices[indices[corner]].position;
            const glm::vec3& b = vertices[indices[corner + 1]].position;
            const glm::vec3& c = vertices[indices[corner + 2]].position;
            sum += glm::cross(c - a, b - a);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * indices.size() / 3));
}

void TorusReprojection(benchmark::State& state)
{
    Reproject(state, Torus());
}
BENCHMARK(TorusReprojection)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(MinSeconds<3>);

void TorusPlainPass(benchmark::State& state)
{
    PlainPass(state, Torus());
}
BENCHMARK(TorusPlainPass)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(MinSeconds<1>);

void StripReprojection(benchmark::State& state)
{
    Reproject(state, Strip());
}
BENCHMARK(StripReprojection)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(MinSeconds<3>);

void StripPlainPass(benchmark::State& state)
{
    PlainPass(state, Strip());
}
BENCHMARK(StripPlainPass)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(MinSeconds<1>);

// Runs the stages of a first projection one by one, as the node runs them (each stage's input dropped as the
// projection drops it), and prints the fastest time of each over a few rounds; then the projection in one call,
// onto the target the rounds before prepared.
void PrintStageTimes(const char* name, sDecalScene& scene)
{
    using Clock = std::chrono::steady_clock;
    constexpr int Rounds = 5;
    DecalNode& decal = *scene.decal;
    MeshNode& target = *scene.target;
    Scene& document = scene.document.GetSceneImpl();
    const glm::vec2 size = decal.GetProjectedSize();
    const float offset = decal.GetOffsetParameter()->GetValue();
    const float angle = decal.GetAngleParameter()->GetValue();
    const float level = decal.GetLevelOfDetailParameter()->GetValue();
    std::vector<std::pair<std::string, double>> best;
    for (int round = 0; round < Rounds; ++round) {
        std::vector<std::pair<std::string, double>> times;
        Clock::time_point start = Clock::now();
        const auto lap = [&](const char* stage) {
            const Clock::time_point now = Clock::now();
            times.emplace_back(stage, std::chrono::duration<double, std::milli>(now - start).count());
            start = now;
        };
        document.LockScene(SceneModificationGeometry);
        lap("lock");
        const float reach = document.GetCameraImpl().GetFarZParameter()->GetValue() * 1e-6f;
        const glm::vec3 p0 = decal.GetWorldPosition() - reach * decal.GetWorldDirection();
        const glm::vec3 p1 = decal.GetWorldPosition() + reach * decal.GetWorldDirection();
        {
            sGeometryData merged = DecalNode::MergeInWorld(target);
            lap("merge");
            OptimizeMesh(merged, false);
            lap("weld");
            // The edge length as the projection picks it.
            const sBoundingBox box = Carry(target.GetGeometryBoundingBox(), target.GetWorldMatrix());
            const glm::vec3 extent = IsEmpty(box) ? glm::vec3(0.0f) : box.max - box.min;
            Decal::MeshSubdivider subdivider(std::max(std::max({extent.x, extent.y, extent.z}) * 0.03125f,
                                                      std::max(size.x, size.y) / level));
            subdivider.AddWeldedTriangles(merged.vertices, merged.indices);
            merged = sGeometryData();
            std::vector<sVertex> vertices;
            std::vector<uint32_t> indices;
            subdivider.TakeOutput(vertices, indices);
            lap("subdivision");
            Decal::Projector projector;
            projector.size = glm::vec3(size, -angle);
            projector.SetMesh(std::move(vertices), std::move(indices));
            lap("topology");
            float hitT = 0.0f;
            const int hit = projector.FindHit(p0, p1, hitT);
            lap("hit search");
            projector.Propagate(hit, (1.0f - hitT) * p0 + hitT * p1);
            lap("propagation");
            projector.BuildParts(offset);
            lap("parts");
        }
        sGeometryData surfaces[2];
        glm::vec3 hitPoint(0.0f);
        glm::vec3 hitNormal(0.0f);
        start = Clock::now();
        DecalNode::BuildDecalMesh(surfaces, hitPoint, hitNormal, &target, p0, p1, offset, size, angle, level);
        lap("(projection in one call, prepared)");
        for (size_t part = 0; part < 2; ++part)
            ApplyGeometryData(surfaces[part], decal.GetGeometryImpl(part));
        lap("apply with ray casting");
        document.UnlockScene(SceneModificationGeometry);
        lap("unlock");
        if (best.empty())
            best = times;
        for (size_t stage = 0; stage < times.size(); ++stage)
            best[stage].second = std::min(best[stage].second, times[stage].second);
    }
    std::printf("Stages on the %s (fastest of %d):\n", name, Rounds);
    for (const auto& [stage, milliseconds] : best)
        std::printf("  %-30s %9.2f ms\n", stage.c_str(), milliseconds);
}

} // namespace

int main(int argc, char** argv)
{
    // The stages after the runs: the allocator then holds the memory the stages need, as it does for re-projections in
    // use, while a first allocation of this size pays for fresh pages.
    return RunBenchmarksWithRatios(argc, argv, "TorusReprojection",
                                   {{"TorusReprojection", "TorusPlainPass", 100.0},
                                    {"StripReprojection", "StripPlainPass", 100.0}},
                                   [](const RatioReporter&) {
                                       PrintStageTimes("torus", Torus());
                                       PrintStageTimes("strip", Strip());
                                   });
}
