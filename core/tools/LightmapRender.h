#pragma once

#include "tools/BakeOptions.h"
#include "tools/LightmapTexels.h"

#include <memory>
#include <vector>

class IImage;
class IImageManager;
class Scene;

// The ambient-occlusion render of a texel grid against a scene: cosine-distributed rays from jittered points of each
// covered texel's footprint, traced through Scene::TraceTransmission.
//
// Threads and holds of the scene's mutex: options.workerCount workers take rows from a shared counter. With
// takeHolds, the scene's visible box and floor flag are read under a shared hold released before the workers start,
// and each worker holds the shared mode for one block of at most 64 texels of its row, tracing the block's rays as
// one batch: an edit waits for at most one block per worker, and rays traced after it see the edited scene, while
// texel positions always come from the grid. Without takeHolds the calling thread holds the mutex exclusively for
// the whole render and nothing is asked for. Holds are asked for in short tries that test cancel first.
struct sTexelRenderSettings
{
    int raysPerTexel = 64;
    // By owner: carries the grid's texels into the scene state rendered; owners without one stay in place.
    std::vector<sTexelRelocation> relocations;
    bool takeHolds = true;
};

// The traced values, width x height row by row, -1 where a texel has no value; empty when cancel was raised. A
// worker that throws, or cannot start, raises cancel; the others are awaited and the first failure is thrown.
// options.rowStarted is called on the workers at each row's start.
std::vector<float> TraceTexelValues(Scene& scene, const sTexelGrid& grid, const sTexelRenderSettings& settings,
                                    const sBakeOptions& options);

// The lightmap: the traced values with their gaps filled and blurred, as a grey picture made by the scene's image
// manager. Null when cancel was raised; throws as TraceTexelValues, and LogicException without an image manager.
std::shared_ptr<IImage> RenderLightmap(Scene& scene, const sTexelGrid& grid, const sTexelRenderSettings& settings,
                                       const sBakeOptions& options);

// A grey picture of the values, each texel (v, v, v, 1) with v = max(0, value).
std::shared_ptr<IImage> MakeLightmapImage(IImageManager& images, const std::vector<float>& values, int width,
                                          int height);
