// TextureImpl::UpdateImage on a generated 4096 x 4096 RGBA byte picture with brightness 0.1, contrast 0.3 and gamma
// 2.2, rewriting its previous working picture, against FreeImage_AdjustColors applying the same three adjustments
// (in its percent units) to a 32-bit bitmap of the same size in place. Both go through one 256-entry table per
// channel; the pictures exist before the timed region.

#include "BenchApplication.h"
#include "RatioReporter.h"

#include "materials/textures/TextureImpl.h"

#include "RecordingOwner.h"

#include "IImageManager.h"

#include <FreeImage.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

constexpr int Side = 4096;

IImageManager* Images()
{
    return qobject_cast<Application*>(QCoreApplication::instance())->GetImageManager();
}

void UpdateImage(benchmark::State& state)
{
    std::shared_ptr<IImage> source = Images()->CreateImage(Side, Side, IImage::RGBA, IImage::Byte);
    std::mt19937 random(4112);
    uint8_t* bytes = static_cast<uint8_t*>(source->GetData());
    for (size_t index = 0; index < size_t(Side) * Side * 4; ++index)
        bytes[index] = uint8_t(random());
    RecordingOwner owner;
    TextureImpl texture(&owner, 180, TextureTypeColor);
    texture.SetValues(true, QString(), glm::vec4(0, 0, 1, 1), 0, 0, 0, glm::vec2(1), glm::vec2(0), 0, false, 0.1f, 0.3f,
                      2.2f, false, 1, 0);
    texture.SetImage(source);
    for (auto _ : state) {
        texture.UpdateImage();
        benchmark::DoNotOptimize(texture.GetWorkingImage()->GetData());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(Side) * Side);
}
BENCHMARK(UpdateImage)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(MinSeconds<2>);

void FreeImageAdjustColors(benchmark::State& state)
{
    FIBITMAP* bitmap = FreeImage_Allocate(Side, Side, 32);
    std::mt19937 random(4112);
    for (int row = 0; row < Side; ++row) {
        BYTE* line = FreeImage_GetScanLine(bitmap, row);
        for (int component = 0; component < Side * 4; ++component)
            line[component] = BYTE(random());
    }
    for (auto _ : state) {
        FreeImage_AdjustColors(bitmap, 10.0, 30.0, 2.2, FALSE);
        benchmark::DoNotOptimize(FreeImage_GetBits(bitmap));
        benchmark::ClobberMemory();
    }
    FreeImage_Unload(bitmap);
    state.SetItemsProcessed(state.iterations() * int64_t(Side) * Side);
}
BENCHMARK(FreeImageAdjustColors)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(MinSeconds<2>);

} // namespace

int main(int argc, char** argv)
{
    BenchApplication application(argc, argv);
    return RunBenchmarksWithRatios(argc, argv, "UpdateImage", {{"UpdateImage", "FreeImageAdjustColors", 2.0}});
}
