// ResizeImage shrinking a generated 4096 x 4096 RGBA picture to 1024 x 1024 on the calling thread, against libvips'
// vips_reduce on the same pixels: separable passes, the kernel stretched by the shrink factor, the pixel-centre
// convention and no box pre-shrink (gap 0, its default). libvips runs on one thread and never answers from its
// cache; its result is materialised in memory inside the timed region, as ours is allocated there.
// libvips accumulates 8-bit pictures in fixed point where ResizeImage keeps double precision; the byte targets leave
// room for that. Before the table, the largest difference of our bytes from FreeImage_Rescale, which uses the same
// kernels, centre convention and window rule, is printed as a check of the results.

// Before any Qt header: Qt's "signals" keyword macro breaks GLib's headers.
#include <vips/vips.h>

#include "RatioReporter.h"

#include "BenchImageManager.h"

#include <QCoreApplication>

#include <FreeImage.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

namespace {

const int SourceSide = SmokeOr(4096, 512);
const int TargetSide = SourceSide / 4;
constexpr int ChannelCount = 4;
const size_t ComponentCount = size_t(SourceSide) * SourceSide * ChannelCount;

// Smooth gradients with noise on top, so that neither side meets a uniform picture.
const std::shared_ptr<IImage>& Source(IImage::eDataType type)
{
    static const auto make = [](IImage::eDataType made) {
        std::shared_ptr<IImage> picture = BenchImageManager().CreateImage(SourceSide, SourceSide, IImage::RGBA, made);
        std::mt19937 random(4106);
        std::uniform_int_distribution<int> noise(-24, 24);
        for (int y = 0; y < SourceSide; ++y) {
            for (int x = 0; x < SourceSide; ++x) {
                const int values[ChannelCount] = {x / 16, y / 16, (x + y) / 32, 255 - x / 32};
                const size_t first = (size_t(y) * SourceSide + size_t(x)) * ChannelCount;
                for (int channel = 0; channel < ChannelCount; ++channel) {
                    const int value = std::clamp(values[channel] + noise(random), 0, 255);
                    if (made == IImage::Float)
                        static_cast<float*>(picture->GetData())[first + size_t(channel)] = float(value) / 255.0f;
                    else
                        static_cast<uint8_t*>(picture->GetData())[first + size_t(channel)] = uint8_t(value);
                }
            }
        }
        return picture;
    };
    static const std::shared_ptr<IImage> bytes = make(IImage::Byte);
    static const std::shared_ptr<IImage> floats = make(IImage::Float);
    return type == IImage::Float ? floats : bytes;
}

void ResizeImage(benchmark::State& state, IImage::eDataType type, IImageManager::eResizeFilter filter)
{
    const std::shared_ptr<IImage>& source = Source(type);
    for (auto _ : state) {
        const std::shared_ptr<IImage> resized =
            BenchImageManager().ResizeImage(source, TargetSide, TargetSide, IImage::RGBA, type, filter);
        benchmark::DoNotOptimize(resized->GetData());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(SourceSide) * SourceSide);
}

void VipsReduce(benchmark::State& state, IImage::eDataType type, VipsKernel kernel)
{
    const std::shared_ptr<IImage>& source = Source(type);
    const VipsBandFormat format = type == IImage::Float ? VIPS_FORMAT_FLOAT : VIPS_FORMAT_UCHAR;
    const size_t byteCount = ComponentCount * (type == IImage::Float ? sizeof(float) : 1);
    VipsImage* in =
        vips_image_new_from_memory(source->GetData(), byteCount, SourceSide, SourceSide, ChannelCount, format);
    for (auto _ : state) {
        VipsImage* out = nullptr;
        if (vips_reduce(in, &out, 4.0, 4.0, "kernel", kernel, nullptr) != 0) {
            state.SkipWithError(vips_error_buffer());
            break;
        }
        size_t size = 0;
        void* pixels = vips_image_write_to_memory(out, &size);
        g_object_unref(out);
        if (!pixels || size != size_t(TargetSide) * TargetSide * ChannelCount * (byteCount / ComponentCount)) {
            state.SkipWithError("libvips gave no picture of the expected size");
            g_free(pixels);
            break;
        }
        benchmark::DoNotOptimize(pixels);
        g_free(pixels);
    }
    g_object_unref(in);
    state.SetItemsProcessed(state.iterations() * int64_t(SourceSide) * SourceSide);
}

void ResizeImageBytesTriangle(benchmark::State& state)
{
    ResizeImage(state, IImage::Byte, IImageManager::Triangle);
}
BENCHMARK(ResizeImageBytesTriangle)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(MinSeconds<2>);

void VipsReduceBytesLinear(benchmark::State& state)
{
    VipsReduce(state, IImage::Byte, VIPS_KERNEL_LINEAR);
}
BENCHMARK(VipsReduceBytesLinear)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(MinSeconds<2>);

void ResizeImageBytesLanczos3(benchmark::State& state)
{
    ResizeImage(state, IImage::Byte, IImageManager::Lanczos3);
}
BENCHMARK(ResizeImageBytesLanczos3)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(MinSeconds<2>);

void VipsReduceBytesLanczos3(benchmark::State& state)
{
    VipsReduce(state, IImage::Byte, VIPS_KERNEL_LANCZOS3);
}
BENCHMARK(VipsReduceBytesLanczos3)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(MinSeconds<2>);

void ResizeImageFloatsTriangle(benchmark::State& state)
{
    ResizeImage(state, IImage::Float, IImageManager::Triangle);
}
BENCHMARK(ResizeImageFloatsTriangle)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(MinSeconds<2>);

void VipsReduceFloatsLinear(benchmark::State& state)
{
    VipsReduce(state, IImage::Float, VIPS_KERNEL_LINEAR);
}
BENCHMARK(VipsReduceFloatsLinear)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(MinSeconds<2>);

// FreeImage keeps its rows bottom up; both sides filter every axis the same way, so row y is compared with row y.
int LargestDifferenceFromFreeImage(IImageManager::eResizeFilter filter, FREE_IMAGE_FILTER freeImageFilter)
{
    const std::shared_ptr<IImage>& source = Source(IImage::Byte);
    const size_t rowBytes = size_t(SourceSide) * ChannelCount;
    FIBITMAP* bitmap = FreeImage_Allocate(SourceSide, SourceSide, 32);
    for (int y = 0; y < SourceSide; ++y)
        std::memcpy(FreeImage_GetScanLine(bitmap, y), static_cast<const uint8_t*>(source->GetData()) + y * rowBytes,
                    rowBytes);
    FIBITMAP* rescaled = FreeImage_Rescale(bitmap, TargetSide, TargetSide, freeImageFilter);
    const std::shared_ptr<IImage> resized =
        BenchImageManager().ResizeImage(source, TargetSide, TargetSide, IImage::RGBA, IImage::Byte, filter);
    int largest = 0;
    for (int y = 0; y < TargetSide; ++y) {
        const uint8_t* theirs = FreeImage_GetScanLine(rescaled, y);
        const uint8_t* ours = static_cast<const uint8_t*>(resized->GetData()) + size_t(y) * TargetSide * ChannelCount;
        for (int component = 0; component < TargetSide * ChannelCount; ++component)
            largest = std::max(largest, std::abs(int(theirs[component]) - int(ours[component])));
    }
    FreeImage_Unload(rescaled);
    FreeImage_Unload(bitmap);
    return largest;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (VIPS_INIT(argv[0]) != 0)
        vips_error_exit("libvips did not start");
    // One thread, and every call computed anew.
    vips_concurrency_set(1);
    vips_cache_set_max(0);

    std::printf("Largest byte difference from FreeImage_Rescale: Triangle %d, Lanczos3 %d (expected: at most 1)\n",
                LargestDifferenceFromFreeImage(IImageManager::Triangle, FILTER_BILINEAR),
                LargestDifferenceFromFreeImage(IImageManager::Lanczos3, FILTER_LANCZOS3));
    const int status = RunBenchmarksWithRatios(argc, argv, "ResizeImageBytesTriangle",
                                               {{"ResizeImageBytesTriangle", "VipsReduceBytesLinear", 2.0},
                                                {"ResizeImageBytesLanczos3", "VipsReduceBytesLanczos3", 2.0},
                                                {"ResizeImageFloatsTriangle", "VipsReduceFloatsLinear", 1.5}});
    vips_shutdown();
    return status;
}
