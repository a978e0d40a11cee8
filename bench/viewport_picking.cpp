// Picking at the viewport's pointer positions against bare Embree casting the same rays.
//
// Ours: ViewportInteraction::PickAtPoint for every pixel of a 1000 x 1000 view, one call each as the pointer's
// moves make them: the scene's shared hold with a try, the pixel's segment from the near to the far plane (two
// unprojections), one cast through the scene's two levels with its own floating-point mode, and the hit's node,
// geometry, point and face normal, the hit test a hover makes (the shading normal only callers that read it ask
// for). The scene is ray_casting's: 16 mesh nodes of 65,536 triangles each, framed by the camera so that most
// pixels hit.
// Bare: rtcIntersect1 with the same segments, worked out beforehand, in one floating-point mode set once, on the
// document's own Embree scene with the context its geometries' filter reads (BareSceneCast, the reference), and on
// the bare scene holding the same triangles in world space without instances (BarePick, printed for comparison
// with ray_casting).

#include "PatchScene.h"
#include "RatioReporter.h"

#include "render/viewport/CoreRenderer.h"
#include "render/viewport/GizmoMath.h"
#include "render/viewport/ViewportInteraction.h"
#include "scene/raycast/RayHit.h"
#include "scene/camera/Camera.h"

#include "IScalarParameter.h"
#include "IVec3Parameter.h"

#include <benchmark/benchmark.h>

#include <embree3/rtcore.h>

#include <glm/glm.hpp>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const int Width = SmokeOr(1000, 100);
const int Height = SmokeOr(1000, 100);

// The patch scene seen by a renderer of the view's size, which needs no GL for its camera and picking, and the
// segment of every pixel.
struct sPickingView
{
    sPatchScene patches{SmokeOr(256, 32), SmokeOr(128, 16)};
    std::unique_ptr<CoreRenderer> renderer;
    std::vector<sBareRay> segments;

    sPickingView()
    {
        Scene& scene = patches.GetScene();
        const sBoundingBox& box = scene.GetRoot().GetBoundingBox();
        Camera& camera = scene.GetCameraImpl();
        camera.GetTargetParameter()->SetValue((box.min + box.max) * 0.5f);
        camera.GetDistanceParameter()->SetValue(0.45f * glm::length(box.max - box.min));
        camera.GetPitchParameter()->SetValue(60.0f);
        renderer =
            std::make_unique<CoreRenderer>(&patches.document, &scene, 1.0f, int(eRendererMode::DocumentViewport));
        renderer->resizeGL(Width, Height);

        const glm::vec2 size = glm::vec2(Width, Height);
        const glm::vec2 fitScale = renderer->GetCameraBlock().fitScale;
        segments.reserve(size_t(Width) * size_t(Height));
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                const glm::vec2 ndc = ScreenToCameraNdc(glm::vec2(float(x), float(y)), size, fitScale);
                sRayHit ray;
                MakeSegmentRay(ray, scene.Unproject(ndc.x, ndc.y, -1.0f), scene.Unproject(ndc.x, ndc.y, 1.0f));
                const RTCRay& made = ray.rayHit.ray;
                segments.push_back({glm::vec3(made.org_x, made.org_y, made.org_z),
                                    glm::vec3(made.dir_x, made.dir_y, made.dir_z), made.tfar});
            }
        }
    }
};

sPickingView& PickingView()
{
    static sPickingView view;
    return view;
}

void PickAtPoint(benchmark::State& state)
{
    const ViewportInteraction& interaction = PickingView().renderer->GetInteraction();
    size_t hits = 0;
    for (auto _ : state) {
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                const sViewportPick pick = interaction.PickAtPoint(x, y);
                hits += pick.node ? 1 : 0;
                benchmark::DoNotOptimize(pick.faceNormal);
            }
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * Width * Height);
}
BENCHMARK(PickAtPoint)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(MinSeconds<2>);

void BarePick(benchmark::State& state)
{
    sPickingView& view = PickingView();
    FlushDenormals();
    size_t hits = 0;
    for (auto _ : state)
        hits += CastBareRays(view.patches.bare, view.segments);
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * Width * Height);
}
BENCHMARK(BarePick)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(MinSeconds<2>);

void BareSceneCast(benchmark::State& state)
{
    sPickingView& view = PickingView();
    const RTCScene scene = view.patches.GetScene().GetRayScene();
    FlushDenormals();
    size_t hits = 0;
    for (auto _ : state) {
        for (const sBareRay& segment : view.segments) {
            sRayHit ray;
            PrepareBareRay(ray.rayHit, segment);
            sRayContext context(ray);
            rtcIntersect1(scene, &context.context, &ray.rayHit);
            hits += ray.rayHit.hit.geomID != RTC_INVALID_GEOMETRY_ID ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * Width * Height);
}
BENCHMARK(BareSceneCast)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(MinSeconds<2>);

// Both sides must find the same first hits at the same distances, or the comparison measures different work.
void CheckAgreement()
{
    sPickingView& view = PickingView();
    const ViewportInteraction& interaction = view.renderer->GetInteraction();
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    size_t agreeing = 0;
    size_t hits = 0;
    const size_t checked = std::min<size_t>(view.segments.size(), 20000);
    for (size_t index = 0; index < checked; ++index) {
        const size_t pixel = index * (view.segments.size() / checked);
        const sBareRay& segment = view.segments[pixel];
        const sViewportPick ours = interaction.PickAtPoint(int(pixel % size_t(Width)), int(pixel / size_t(Width)));
        RTCRayHit bare;
        PrepareBareRay(bare, segment);
        rtcIntersect1(view.patches.bare, &context, &bare);
        const bool bareHit = bare.hit.geomID != RTC_INVALID_GEOMETRY_ID;
        hits += bareHit ? 1 : 0;
        const glm::vec3 barePoint = segment.origin + segment.direction * bare.ray.tfar;
        if ((ours.node != nullptr) == bareHit && (!bareHit || glm::length(ours.point - barePoint) < 1e-3f))
            ++agreeing;
    }
    std::printf("Agreement of %zu pixels: %zu (%zu hits)\n", checked, agreeing, hits);
}

} // namespace

int main(int argc, char** argv)
{
    // The renderer's information lines would interleave with the table.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    FlushDenormals();
    CheckAgreement();
    return RunBenchmarksWithRatios(argc, argv, "PickAtPoint", {{"PickAtPoint", "BareSceneCast", 1.5}},
                                   [](const RatioReporter& reporter) {
                                       const double bare = reporter.GetBestTime("BarePick");
                                       if (bare > 0.0)
                                           std::printf("PickAtPoint / BarePick (flat copy, no instances): %.2fx\n",
                                                       reporter.GetBestTime("PickAtPoint") / bare);
                                   });
}
