// BlurEnvironmentImage with blur 1.0 (22 passes at 1024 x 512) from a generated 1024 x 512 RGB float panorama,
// with the global pool limited to two threads (the target is 0.4 s a run), against the floor of the same work:
// one thread taking the same number of bilinear samples at fixed offsets, with no direction arithmetic. The
// time with every core is printed too.

#include "BenchImageManager.h"
#include "RatioReporter.h"

#include "render/EnvironmentMap.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

constexpr int Width = 1024;
constexpr int Height = 512;
// Set by hand to the number of passes the blur makes at this size and strength. If that number
// changes, this one must follow, or the ratio compares unequal amounts of work.
constexpr int PassCount = 22;

const std::shared_ptr<IImage>& Panorama()
{
    static const std::shared_ptr<IImage> picture = [] {
        std::shared_ptr<IImage> made = BenchImageManager().CreateImage(Width, Height, IImage::RGB, IImage::Float);
        // The fixed seed repeats the same pixels from run to run, so timings stay comparable.
        std::mt19937 random(4124);
        std::uniform_real_distribution<float> value(0.0f, 4.0f);
        float* components = static_cast<float*>(made->GetData());
        // Fills the picture as one run of 1024 * 512 * 3 = 1,572,864 floats, which relies on rows
        // without padding.
        for (size_t index = 0; index < size_t(Width) * Height * 3; ++index)
            components[index] = value(random);
        return made;
    }();
    return picture;
}

void Blur(benchmark::State& state, int threadCount)
{
    // The limit belongs to the whole process and outlasts this benchmark, so each variant sets its
    // own before its loop.
    QThreadPool::globalInstance()->setMaxThreadCount(threadCount);
    for (auto _ : state) {
        std::shared_ptr<IImage> out;
        benchmark::DoNotOptimize(BlurEnvironmentImage(out, Panorama().get(), 1.0f, &BenchImageManager()));
        benchmark::DoNotOptimize(out->GetData());
    }
}

void BlurTwoPoolThreads(benchmark::State& state)
{
    Blur(state, 2);
}
// Wall time is what counts here, since CPU time of the calling thread would miss the work done on
// pool threads.
BENCHMARK(BlurTwoPoolThreads)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(MinSeconds<2>);

void BlurAllCores(benchmark::State& state)
{
    Blur(state, QThread::idealThreadCount());
}
BENCHMARK(BlurAllCores)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(MinSeconds<2>);

void BilinearTapsOneThread(benchmark::State& state)
{
    const std::shared_ptr<IImage> target = BenchImageManager().CreateImage(Width, Height, IImage::RGB, IImage::Float);
    const IImage* source = Panorama().get();
    for (auto _ : state) {
        for (int pass = 0; pass < PassCount; ++pass) {
            for (int row = 0; row < Height; ++row) {
                // Samples at pixel centres with v falling as rows rise: row 0 gives about 0.999,
                // row 511 about 0.001.
                const float v = 1.0f - (float(row) + 0.5f) / float(Height);
                for (int column = 0; column < Width; ++column) {
                    const float u = (float(column) + 0.5f) / float(Width);
                    // Four taps a pixel, averaged below: 1024 * 512 * 22 * 4 = 46,137,344 samples
                    // an iteration. An offset of 0.001 is about one pixel in u and half a pixel in
                    // v.
                    glm::vec4 sum =
                        source->Sample(u + 0.001f, v, false, true) + source->Sample(u - 0.001f, v, false, true) +
                        source->Sample(u, v + 0.001f, false, true) + source->Sample(u, v - 0.001f, false, true);
                    // Each pass reads the unchanged panorama and overwrites the same target, so
                    // passes do not build on one another.
                    target->SetPixel(column, row, sum * 0.25f);
                }
            }
        }
        benchmark::DoNotOptimize(target->GetData());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BilinearTapsOneThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(MinSeconds<2>);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    return RunBenchmarksWithRatios(argc, argv, "BlurTwoPoolThreads",
                                   {{"BlurTwoPoolThreads", "BilinearTapsOneThread", 1.0}});
}
