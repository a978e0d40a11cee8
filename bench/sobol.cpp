// SobolSampler::Next1D over dimensions 2 to 64 for the first 2^24 Sobol indices (a 64 x 64 grid with 4096
// samples per pixel, each sample started as a renderer starts it), against Boost.Random's 32-bit Sobol
// engine drawing the same number of 63-dimensional points in its own Gray-code order, turned into floats
// below 1 the same way.

#include "RatioReporter.h"
#include "geometry/SobolSampler.h"

#include <benchmark/benchmark.h>
#include <boost/random/sobol.hpp>

#include <algorithm>
#include <cstdint>

namespace {

constexpr int DrawnDimensionCount = 63;
constexpr int GridSide = 64;
constexpr uint32_t SamplesPerPixelBits = 12;
constexpr uint32_t SampleCount = uint32_t(1) << 24;

void SobolSamplerNext1D(benchmark::State& state)
{
    SobolSampler sampler;
    sampler.SetResolution(GridSide, GridSide);
    uint32_t started = 0;
    for (auto _ : state) {
        const uint32_t pixel = started >> SamplesPerPixelBits;
        sampler.StartPixelSample(int(pixel % GridSide), int(pixel / GridSide),
                                 started & ((uint32_t(1) << SamplesPerPixelBits) - 1));
        for (int dimension = 0; dimension < DrawnDimensionCount; ++dimension) {
            float value = sampler.Next1D();
            benchmark::DoNotOptimize(value);
        }
        started = (started + 1) % SampleCount;
    }
    state.SetItemsProcessed(state.iterations() * DrawnDimensionCount);
}
BENCHMARK(SobolSamplerNext1D);

void BoostSobolEngine(benchmark::State& state)
{
    boost::random::sobol_engine<uint32_t, 32> engine(DrawnDimensionCount);
    uint32_t drawn = 0;
    for (auto _ : state) {
        for (int dimension = 0; dimension < DrawnDimensionCount; ++dimension) {
            // Clamped as the sampler clamps: 2^32 - 1 would round up to 1.
            float value = std::min(float(engine()) * 0x1p-32f, OneMinusEpsilon);
            benchmark::DoNotOptimize(value);
        }
        if (++drawn == SampleCount) {
            engine.seed();
            drawn = 0;
        }
    }
    state.SetItemsProcessed(state.iterations() * DrawnDimensionCount);
}
BENCHMARK(BoostSobolEngine);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(argc, argv, "SobolSamplerNext1D", {{"SobolSamplerNext1D", "BoostSobolEngine", 3.0}});
}
