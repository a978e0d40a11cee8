// ConvertImage writing a generated 4096 x 4096 RGBA float picture into an RGBA byte one with alpha processing none,
// with the global pool limited to two threads, against one plain loop over the floats on one thread doing the same
// clamp, x 255 and truncating store. The time with every core is printed too, and, with no reference, the same
// conversion into an RGB picture, which goes pixel by pixel through the pictures' routines instead of the loop over
// components. The pictures exist before the timed region.

#include "RatioReporter.h"

#include "BenchImageManager.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace {

const int Side = SmokeOr(4096, 256);
const size_t ComponentCount = size_t(Side) * Side * 4;

// Values on both sides of [0, 1], so that the clamp has work on every path.
const std::shared_ptr<IImage>& Source()
{
    static const std::shared_ptr<IImage> picture = [] {
        std::shared_ptr<IImage> made = BenchImageManager().CreateImage(Side, Side, IImage::RGBA, IImage::Float);
        std::mt19937 random(4105);
        std::uniform_real_distribution<float> value(-0.25f, 1.25f);
        float* components = static_cast<float*>(made->GetData());
        for (size_t index = 0; index < ComponentCount; ++index)
            components[index] = value(random);
        return made;
    }();
    return picture;
}

void ConvertImage(benchmark::State& state, int threadCount, IImage::eFormat targetFormat = IImage::RGBA)
{
    QThreadPool::globalInstance()->setMaxThreadCount(threadCount);
    const std::shared_ptr<IImage>& source = Source();
    const std::shared_ptr<IImage> target = BenchImageManager().CreateImage(Side, Side, targetFormat, IImage::Byte);
    for (auto _ : state) {
        BenchImageManager().ConvertImage(target.get(), source.get(), IImageManager::None);
        benchmark::DoNotOptimize(target->GetData());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(Side) * Side);
}

void ConvertImageTwoPoolThreads(benchmark::State& state)
{
    ConvertImage(state, 2);
}
BENCHMARK(ConvertImageTwoPoolThreads)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(MinSeconds<2>);

void ConvertImageAllCores(benchmark::State& state)
{
    ConvertImage(state, QThread::idealThreadCount());
}
BENCHMARK(ConvertImageAllCores)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(MinSeconds<2>);

void ConvertImageToRGBTwoPoolThreads(benchmark::State& state)
{
    ConvertImage(state, 2, IImage::RGB);
}
BENCHMARK(ConvertImageToRGBTwoPoolThreads)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(MinSeconds<2>);

void ClampingLoopOneThread(benchmark::State& state)
{
    const float* source = static_cast<const float*>(Source()->GetData());
    std::vector<uint8_t> target(ComponentCount);
    for (auto _ : state) {
        for (size_t index = 0; index < ComponentCount; ++index)
            target[index] = uint8_t(std::min(std::max(source[index], 0.0f), 1.0f) * 255.0f);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(Side) * Side);
}
BENCHMARK(ClampingLoopOneThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(MinSeconds<2>);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    return RunBenchmarksWithRatios(argc, argv, "ConvertImageTwoPoolThreads",
                                   {{"ConvertImageTwoPoolThreads", "ClampingLoopOneThread", 2.0}});
}
