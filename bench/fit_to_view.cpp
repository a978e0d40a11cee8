// The point tests of the framing tool over 5,000,000 vertices: the blocks of FitToView::BlockSize points
// mapped over the global thread pool against the same blocks run one after another on the calling thread.
// Every point lies in view, so the visibility test reads them all, as it does for every bisection step that
// ends in view. The ratio target assumes two cores; on more the parallel side only gains.

#include "RatioReporter.h"

#include "scene/camera/FitToView.h"

#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <random>
#include <vector>

namespace {

constexpr size_t PointCount = 5000000;

const std::vector<glm::vec3>& Points()
{
    static const std::vector<glm::vec3> points = [] {
        std::vector<glm::vec3> made;
        made.reserve(PointCount);
        std::mt19937 random(11);
        std::uniform_real_distribution<float> coordinate(-5.0f, 5.0f);
        for (size_t index = 0; index < PointCount; ++index)
            made.emplace_back(coordinate(random), coordinate(random), coordinate(random));
        return made;
    }();
    return points;
}

// A perspective view from 40 units away that holds the whole cube.
glm::mat4 ClipMatrix()
{
    return glm::perspective(glm::radians(40.0f), 4.0f / 3.0f, 0.1f, 1000.0f) *
           glm::lookAt(glm::vec3(0.0f, -40.0f, 0.0f), glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, 1.0f));
}

void AllPointsInView(benchmark::State& state, bool parallel)
{
    const std::vector<glm::vec3>& points = Points();
    const glm::mat4 clipMatrix = ClipMatrix();
    if (!FitToView::AllPointsInView(points, clipMatrix, parallel))
        state.SkipWithError("the points do not all lie in view");
    for (auto _ : state)
        benchmark::DoNotOptimize(FitToView::AllPointsInView(points, clipMatrix, parallel));
    state.SetItemsProcessed(state.iterations() * int64_t(points.size()));
}

void ScreenExtents(benchmark::State& state, bool parallel)
{
    const std::vector<glm::vec3>& points = Points();
    const glm::mat4 clipMatrix = ClipMatrix();
    for (auto _ : state)
        benchmark::DoNotOptimize(FitToView::ScreenExtents(points, clipMatrix, parallel));
    state.SetItemsProcessed(state.iterations() * int64_t(points.size()));
}

void AllPointsInViewParallel(benchmark::State& state)
{
    AllPointsInView(state, true);
}
BENCHMARK(AllPointsInViewParallel)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(MinSeconds<2>);

void AllPointsInViewOneThread(benchmark::State& state)
{
    AllPointsInView(state, false);
}
BENCHMARK(AllPointsInViewOneThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(MinSeconds<2>);

void ScreenExtentsParallel(benchmark::State& state)
{
    ScreenExtents(state, true);
}
BENCHMARK(ScreenExtentsParallel)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(MinSeconds<2>);

void ScreenExtentsOneThread(benchmark::State& state)
{
    ScreenExtents(state, false);
}
BENCHMARK(ScreenExtentsOneThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(MinSeconds<2>);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(argc, argv, "AllPointsInViewParallel",
                                   {{"AllPointsInViewParallel", "AllPointsInViewOneThread", 0.63},
                                    {"ScreenExtentsParallel", "ScreenExtentsOneThread", 0.63}});
}
