/*
 * Computes how open the surface is at each covered texel and turns the result into a grey picture.
 * TraceTexelValues reads the ray reach and floor flag once, then starts workers that draw rows
 * from one atomic counter and write into separate slots of a shared array, which therefore needs
 * no lock. One cancel flag stops them all, raised by the caller or by a failing worker.
 * RenderLightmap passes the values on to gap filling, then blurring, then the image, with -1
 * marking a texel without a value until the image is made.
 */
#include "tools/LightmapRender.h"

#include "geometry/BoundingBox.h"
#include "geometry/SobolSampler.h"
#include "scene/CancellableHold.h"
#include "scene/raycast/RayBatch.h"
#include "scene/raycast/RayHit.h"
#include "scene/Scene.h"

#include "Exceptions.h"
#include "IApplicationContext.h"
#include "IBooleanParameter.h"
#include "IImage.h"
#include "IImageManager.h"
#include "Loggers.h"

#include <QString>

#include <algorithm>
#include <array>
#include <exception>
#include <future>
#include <system_error>

namespace {

using Clock = std::chrono::steady_clock;

// Texels a worker traces under one shared hold.
constexpr int BlockTexels = 64;
constexpr int LogRowStride = 32;

// What every worker of one render shares.
struct sTraceJob
{
    Scene& scene;
    const sTexelGrid& grid;
    const sTexelRenderSettings& settings;
    const sBakeOptions& options;
    std::atomic<bool>& cancel;
    sRayReach reach;
    bool floorShown = false;
    // Runs past the grid's height at the end, since each worker that finishes normally takes one
    // row number too many to learn that none is left.
    std::atomic<int> nextRow{0};
    std::vector<float>& values;
};

// The mean transmission over the texel's rays; raysPerTexel must be at least 1. Rays that end in
// the floor add 0 but still count in the divisor: with 64 rays, 16 of them ending in the floor and
// 48 returning 1, the texel gets 48 / 64 = 0.75.
float TraceTexel(sTraceJob& job, const sTexelFrame& frame, int column, int row, SobolSampler& sampler, sRayHit& ray,
                 const RayBatch& batch)
{
    RTCRay& geometry = ray.rayHit.ray;
    const float length = job.reach.length;
    float sum = 0.0f;
    for (int sample = 0; sample < job.settings.raysPerTexel; ++sample) {
        sampler.StartPixelSample(column, row, uint64_t(sample));
        const glm::vec2 a = sampler.Next2D();
        const glm::vec2 b = sampler.Next2D();
        glm::vec3 origin;
        glm::vec3 direction;
        TexelRay(frame, a, b, origin, direction);
        if (job.floorShown && EndsInFloor(origin, direction, length))
            continue;
        // Only origin and direction are set per ray; time, mask, id and flags are set once in
        // TraceRows.
        geometry.org_x = origin.x;
        geometry.org_y = origin.y;
        geometry.org_z = origin.z;
        geometry.dir_x = direction.x;
        geometry.dir_y = direction.y;
        geometry.dir_z = direction.z;
        sum += job.scene.TraceTransmission(ray, length, batch);
    }
    return sum / float(job.settings.raysPerTexel);
}

void TraceRows(sTraceJob& job)
{
    const Clock::time_point start = Clock::now();
    const sTexelGrid& grid = job.grid;
    SobolSampler sampler;
    sampler.SetResolution(grid.width, grid.height);
    sRayHit ray;
    RTCRay& geometry = ray.rayHit.ray;
    geometry.time = 0.0f;
    // All bits set, so no geometry mask with at least one bit filters the ray out.
    geometry.mask = ~0u;
    geometry.id = 0;
    geometry.flags = 0;
    // Meshes that cast no shadow let the ray pass.
    ray.occlusion = 1;
    // One per worker, because Row overwrites the object's own buffers.
    TexelFrameRows frames(grid, job.reach.offset, job.settings.relocations);
    std::array<int, BlockTexels> block{};
    // fetch_add hands each row to exactly one worker, so no two workers write the same slot of
    // values.
    for (int row = job.nextRow.fetch_add(1); row < grid.height; row = job.nextRow.fetch_add(1)) {
        if (job.cancel.load())
            return;
        if (job.options.rowStarted)
            job.options.rowStarted(row, grid.height);
        const std::vector<sTexelFrame>& rowFrames = frames.Row(row);
        int column = 0;
        // column runs on from block to block. A row with 150 covered texels gives blocks of 64, 64
        // and 22, and the fourth pass collects nothing and ends the row.
        while (true) {
            int count = 0;
            for (; column < grid.width && count < BlockTexels; ++column) {
                if (grid.IsCovered(row, column))
                    block[size_t(count++)] = column;
            }
            // A row without covered texels ends here, before the mutex is asked for.
            if (count == 0)
                break;
            const CancellableHold hold(job.scene.GetSceneMutex(), CancellableHold::Shared, job.cancel,
                                       job.settings.takeHolds);
            if (!hold.IsHeld())
                return;
            if (job.options.blockHeld)
                job.options.blockHeld(false);
            // Declared after the hold, so it is destroyed before the hold is.
            const RayBatch batch;
            for (int index = 0; index < count; ++index) {
                // Relaxed order is enough: the flag guards no other data here, and seeing it late
                // costs only a little more tracing.
                if (job.cancel.load(std::memory_order_relaxed))
                    return;
                const int at = block[size_t(index)];
                job.values[size_t(row) * size_t(grid.width) + size_t(at)] =
                    TraceTexel(job, rowFrames[size_t(at)], at, row, sampler, ray, batch);
            }
            // Called while the hold is still in scope. A block given up through cancel or an
            // exception does not get this call.
            if (job.options.blockHeld)
                job.options.blockHeld(true);
        }
        if (row % LogRowStride == 0) {
            // The share is the row's place in the grid, not a count of finished rows: row 256 of
            // 1024 logs 25%.
            LogInformation() << QString::asprintf("%.0f%%: %.1f secs", double(row) * 100.0 / double(grid.height),
                                                  MillisecondsSince(start) / 1000.0);
        }
    }
}

// A worker's top level: a failure stops the others before it reaches the render.
void RunWorker(sTraceJob& job)
{
    try {
        TraceRows(job);
    } catch (...) {
        job.cancel.store(true);
        // std::async stores the exception in the worker's future, where get() in TraceTexelValues
        // throws it again.
        throw;
    }
}

} // namespace

std::vector<float> TraceTexelValues(Scene& scene, const sTexelGrid& grid, const sTexelRenderSettings& settings,
                                    const sBakeOptions& options)
{
    // Stands in when the caller gives no flag, so a failing worker can still stop the others. With
    // a caller's flag, a failure raises that one and leaves it raised.
    std::atomic<bool> ownCancel{false};
    std::atomic<bool>& cancel = options.cancel ? *options.cancel : ownCancel;
    // Workers write covered texels only, so uncovered ones keep the -1 that FillTexelGaps looks
    // for.
    std::vector<float> values(grid.texels.size(), -1.0f);
    sTraceJob job{scene, grid, settings, options, cancel, sRayReach(), false, {0}, values};
    {
        CancellableHold hold(scene.GetSceneMutex(), CancellableHold::Shared, cancel, settings.takeHolds);
        if (!hold.IsHeld())
            return {};
        sBoundingBox box;
        scene.GetRoot().ExpandWorldBoundingBox(box, true);
        // Reach and floor flag get their final values before a worker exists, so the workers read
        // them without a lock.
        job.reach = RayReachOf(box);
        job.floorShown = scene.GetFloorEnabledParameter()->GetValue();
    }

    std::vector<std::future<void>> workers;
    std::exception_ptr failure;
    for (int index = 0; index < std::max(1, options.workerCount); ++index) {
        try {
            // launch::async rules out deferred running on this thread. std::ref is needed because
            // std::async copies its arguments and the job, holding an atomic, cannot be copied.
            workers.push_back(std::async(std::launch::async, RunWorker, std::ref(job)));
        } catch (...) {
            // Stops the workers already running; leaving the loop instead of throwing lets them be
            // awaited below.
            cancel.store(true);
            failure = std::current_exception();
            break;
        }
    }
    // After this loop no worker touches the job or the values.
    for (std::future<void>& worker : workers)
        worker.wait();
    for (std::future<void>& worker : workers) {
        try {
            worker.get();
        } catch (...) {
            // A failed start comes first, then failures in the order the workers were started, not
            // in the order they happened.
            if (!failure)
                failure = std::current_exception();
        }
    }
    // Must come before the cancel test: a failure also raises cancel, and the other order would
    // return an empty result and lose the exception.
    if (failure)
        std::rethrow_exception(failure);
    if (cancel.load())
        return {};
    return values;
}

std::shared_ptr<IImage> RenderLightmap(Scene& scene, const sTexelGrid& grid, const sTexelRenderSettings& settings,
                                       const sBakeOptions& options)
{
    const Clock::time_point start = Clock::now();
    IApplicationContext* context = scene.GetApplicationContext();
    IImageManager* images = context ? context->GetImageManager() : nullptr;
    // Tested before the trace, so a missing manager is reported before the long work.
    if (!images)
        throw LogicException(QStringLiteral("The lightmap render has no image manager"));
    std::vector<float> values = TraceTexelValues(scene, grid, settings, options);
    // An empty result means cancel only if the grid has texels; a grid of size 0 gives an empty
    // array without it.
    if (values.empty() && !grid.texels.empty())
        return nullptr;
    // Filling comes first so that the blur at a chart's rim averages over the filled margin too; a
    // cancelled fill skips the blur.
    if (!FillTexelGaps(values, grid.width, grid.height, options) ||
        !BlurTexelValues(values, grid.width, grid.height, options))
        return nullptr;
    std::shared_ptr<IImage> image = MakeLightmapImage(*images, values, grid.width, grid.height);
    LogInformation() << QString::asprintf("Render lightmap %dx%d: %.1f secs", grid.width, grid.height,
                                          MillisecondsSince(start) / 1000.0);
    return image;
}

std::shared_ptr<IImage> MakeLightmapImage(IImageManager& images, const std::vector<float>& values, int width,
                                          int height)
{
    std::shared_ptr<IImage> image = images.CreateImage(width, height, IImage::Gray, IImage::Byte);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            // Texels still at -1 after filling and blurring become 0 here.
            const float v = std::max(0.0f, values[size_t(row) * size_t(width) + size_t(column)]);
            image->SetPixel(column, row, glm::vec4(v, v, v, 1.0f));
        }
    }
    return image;
}
