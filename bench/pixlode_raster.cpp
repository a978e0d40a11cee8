// The picture plug-in's PNG, JPEG, EXR and HDR loaders and its EXR and HDR savers against FreeImage doing the same
// decoding or encoding alone, on generated 4096 x 4096 pictures (RampPicture.h). PNG and JPEG are 8-bit RGB, EXR and
// HDR float RGB, 0..2. FreeImage gets the flags the plug-in gives it, so a ratio is what the plug-in adds: colour
// conversion, copies, orientation.
// The float paths convert colours in bands on the global thread pool, the calling thread taking part, so "cores" is
// the pool's limit plus one; FreeImage itself runs on one thread. Files and pictures exist before the timed region.

#include "RatioReporter.h"

#include "BenchImageManager.h"
#include "LoadTiming.h"
#include "RampPicture.h"
#include "RasterFormats.h"

#include "Exceptions.h"

#include <FreeImage.h>

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace {

// Builds one test picture in 8-bit and in float form, encodes it with FreeImage into the files to
// load, then times plug-in loaders and savers next to bare FreeImage calls. Files, float picture
// and float bitmap are function-local statics, made on first use while a benchmark's arguments or
// setup are evaluated, so before its timed loop. Plug-in benchmarks set the global thread pool's
// limit on entry, and it stays until the next one sets it. main starts FreeImage before any
// benchmark runs and pairs the benchmarks by the names registered at the end.
constexpr int Side = 4096;

// The flags the plug-in passes: accurate JPEG decoding with CMYK left as it is; ZIP-compressed half floats for EXR.
constexpr int JpegLoadFlags = JPEG_ACCURATE | JPEG_CMYK;
// Serves twice: for the file the EXR loads read and for the saves timed as the reference.
constexpr int ExrSaveFlags = EXR_ZIP;

// Up to 2: beyond what 8 bits hold, as a high dynamic range picture is.
float HdrValue(int x, int y, int channel)
{
    // Doubling stretches the ramp: a ramp value of 0.75 becomes 1.5, which 8 bits would clip to
    // white.
    return 2.0f * RampValue(x, y, channel, Side);
}

// Pixel (x, y) counts from the top, as in our pictures; FreeImage's scan line 0 is the bottom row.
FIBITMAP* MakeByteBitmap()
{
    FIBITMAP* bitmap = FreeImage_Allocate(Side, Side, 24);
    for (int y = 0; y < Side; ++y) {
        BYTE* line = FreeImage_GetScanLine(bitmap, Side - 1 - y);
        for (int x = 0; x < Side; ++x) {
            BYTE* pixel = line + 3 * x;
            // The order of the channels in a 24-bit pixel depends on how FreeImage was built, so
            // the bytes go in through its index constants rather than as 0, 1, 2.
            pixel[FI_RGBA_RED] = RampByte(x, y, 0, Side);
            pixel[FI_RGBA_GREEN] = RampByte(x, y, 1, Side);
            pixel[FI_RGBA_BLUE] = RampByte(x, y, 2, Side);
        }
    }
    // The caller owns the bitmap and has to unload it, as EncodeBytePicture does.
    return bitmap;
}

FIBITMAP* MakeFloatBitmap()
{
    // FIT_RGBF pixels are three floats in the fixed order red, green, blue, so they can be
    // assigned whole, without index constants.
    FIBITMAP* bitmap = FreeImage_AllocateT(FIT_RGBF, Side, Side);
    for (int y = 0; y < Side; ++y) {
        FIRGBF* line = reinterpret_cast<FIRGBF*>(FreeImage_GetScanLine(bitmap, Side - 1 - y));
        for (int x = 0; x < Side; ++x)
            line[x] = {HdrValue(x, y, 0), HdrValue(x, y, 1), HdrValue(x, y, 2)};
    }
    return bitmap;
}

// The same values as FloatBitmap in the plug-in's own image type, so both sides of a save ratio
// encode the same picture. Here row 0 is the top one, hence no flip.
const std::shared_ptr<IImage>& FloatPicture()
{
    static const std::shared_ptr<IImage> picture = [] {
        std::shared_ptr<IImage> made = BenchImageManager().CreateImage(Side, Side, IImage::RGB, IImage::Float);
        float* components = static_cast<float*>(made->GetData());
        // One pointer runs through the whole buffer, which needs interleaved components with no
        // padding between rows: 4096 * 4096 * 3 = 50,331,648 floats.
        for (int y = 0; y < Side; ++y)
            for (int x = 0; x < Side; ++x)
                for (int channel = 0; channel < 3; ++channel)
                    *components++ = HdrValue(x, y, channel);
        return made;
    }();
    return picture;
}

// Shared by the EXR file, the HDR file and the FreeImage saves, and kept for the life of the
// process. Callers borrow it and must not unload or change it.
FIBITMAP* FloatBitmap()
{
    static FIBITMAP* const bitmap = MakeFloatBitmap();
    return bitmap;
}

QByteArray Encode(FREE_IMAGE_FORMAT format, FIBITMAP* bitmap, int flags)
{
    FIMEMORY* stream = FreeImage_OpenMemory();
    FreeImage_SaveToMemory(format, bitmap, stream, flags);
    BYTE* bytes = nullptr;
    DWORD byteCount = 0;
    FreeImage_AcquireMemory(stream, &bytes, &byteCount);
    // FreeImage_AcquireMemory hands out a pointer into the stream's own buffer, so the bytes are
    // copied here, before closing the stream frees them.
    QByteArray file(reinterpret_cast<const char*>(bytes), int(byteCount));
    FreeImage_CloseMemory(stream);
    return file;
}

// The byte bitmap is needed just for encoding, so it is made and released per file instead of
// being kept like the float one.
QByteArray EncodeBytePicture(FREE_IMAGE_FORMAT format, int flags)
{
    FIBITMAP* bitmap = MakeByteBitmap();
    const QByteArray file = Encode(format, bitmap, flags);
    FreeImage_Unload(bitmap);
    return file;
}

const QByteArray& PngFile()
{
    static const QByteArray file = EncodeBytePicture(FIF_PNG, PNG_DEFAULT);
    return file;
}

const QByteArray& JpegFile()
{
    // The bare 90 is the JPEG quality, which FreeImage takes as part of the save flags.
    static const QByteArray file = EncodeBytePicture(FIF_JPEG, 90);
    return file;
}

const QByteArray& ExrFile()
{
    static const QByteArray file = Encode(FIF_EXR, FloatBitmap(), ExrSaveFlags);
    return file;
}

const QByteArray& HdrFile()
{
    static const QByteArray file = Encode(FIF_HDR, FloatBitmap(), HDR_DEFAULT);
    return file;
}

// The calling thread of a blocking map takes part, so the pool gets one thread fewer than the cores.
void UseCores(int coreCount)
{
    // Eight cores give a limit of 7 and two give 1. One core gives 1 as well, because the limit is
    // kept from falling to 0.
    QThreadPool::globalInstance()->setMaxThreadCount(std::max(coreCount - 1, 1));
}

int AllCores()
{
    // Logical processors are counted, so hardware threads of one core count separately.
    return QThread::idealThreadCount();
}

template <typename Loader>
void PluginLoad(benchmark::State& state, const QByteArray& file, int coreCount)
{
    // Has to come before TimeLoad, or the load would run with the limit an earlier benchmark left
    // behind.
    UseCores(coreCount);
    Loader loader;
    TimeLoad(state, loader, file, Side, Side);
}

void FreeImageLoad(benchmark::State& state, const QByteArray& file, FREE_IMAGE_FORMAT format, int flags)
{
    TimeFreeImageLoad(state, file, format, flags, Side, Side);
}

template <typename Saver>
void PluginSave(benchmark::State& state, int coreCount)
{
    UseCores(coreCount);
    // Fetched ahead of the loop, so that filling the picture on first use is not timed.
    const std::shared_ptr<IImage>& picture = FloatPicture();
    Saver saver;
    const PageFaultCount faults;
    for (auto _ : state) {
        try {
            // The returned array dies at the end of the try block, still inside the iteration, so
            // freeing the encoded file is timed too, as closing the stream is in FreeImageSave.
            const QByteArray file = saver.Save(picture, &BenchImageManager(), 90);
            if (file.isEmpty()) {
                state.SkipWithError("The saver gave no bytes");
                // SkipWithError does not leave a range-for loop by itself, so each failure path
                // breaks out explicitly.
                break;
            }
            benchmark::DoNotOptimize(file.constData());
        } catch (const Exception& error) {
            state.SkipWithError(error.GetErrorText().toStdString().c_str());
            break;
        }
    }
    faults.Report(state);
    // An item is a pixel: 16,777,216 per iteration, making the reported rate pixels per second.
    state.SetItemsProcessed(state.iterations() * int64_t(Side) * Side);
}

void FreeImageSave(benchmark::State& state, FREE_IMAGE_FORMAT format, int flags)
{
    FIBITMAP* bitmap = FloatBitmap();
    const PageFaultCount faults;
    for (auto _ : state) {
        // A new stream per iteration makes the growth of its buffer part of the encoding time. The
        // failure path below closes it before breaking, since nothing else would.
        FIMEMORY* stream = FreeImage_OpenMemory();
        if (!FreeImage_SaveToMemory(format, bitmap, stream, flags)) {
            FreeImage_CloseMemory(stream);
            state.SkipWithError("FreeImage could not encode the bitmap");
            break;
        }
        BYTE* bytes = nullptr;
        DWORD byteCount = 0;
        FreeImage_AcquireMemory(stream, &bytes, &byteCount);
        // The bytes are looked at in place and not copied, whereas a saver has to hand back a
        // QByteArray.
        benchmark::DoNotOptimize(bytes);
        FreeImage_CloseMemory(stream);
    }
    faults.Report(state);
    state.SetItemsProcessed(state.iterations() * int64_t(Side) * Side);
}

void PngLoad(benchmark::State& state)
{
    // PngFile() is evaluated before PluginLoad is entered, so the encoding on first use stays out
    // of the timing. The other load benchmarks rely on the same order.
    PluginLoad<FormatPNG_Loader>(state, PngFile(), AllCores());
}
void FreeImagePngLoad(benchmark::State& state)
{
    FreeImageLoad(state, PngFile(), FIF_PNG, PNG_DEFAULT);
}
void JpegLoad(benchmark::State& state)
{
    PluginLoad<FormatJPG_Loader>(state, JpegFile(), AllCores());
}
void FreeImageJpegLoad(benchmark::State& state)
{
    FreeImageLoad(state, JpegFile(), FIF_JPEG, JpegLoadFlags);
}
void ExrLoadAllCores(benchmark::State& state)
{
    PluginLoad<FormatEXR_Loader>(state, ExrFile(), AllCores());
}
void ExrLoadTwoCores(benchmark::State& state)
{
    // Two cores mean one pool thread plus the calling thread.
    PluginLoad<FormatEXR_Loader>(state, ExrFile(), 2);
}
void FreeImageExrLoad(benchmark::State& state)
{
    FreeImageLoad(state, ExrFile(), FIF_EXR, EXR_DEFAULT);
}
void HdrLoadAllCores(benchmark::State& state)
{
    PluginLoad<FormatHDR_Loader>(state, HdrFile(), AllCores());
}
void HdrLoadTwoCores(benchmark::State& state)
{
    PluginLoad<FormatHDR_Loader>(state, HdrFile(), 2);
}
void FreeImageHdrLoad(benchmark::State& state)
{
    FreeImageLoad(state, HdrFile(), FIF_HDR, HDR_DEFAULT);
}
void ExrSaveAllCores(benchmark::State& state)
{
    PluginSave<FormatEXR_Saver>(state, AllCores());
}
void ExrSaveTwoCores(benchmark::State& state)
{
    PluginSave<FormatEXR_Saver>(state, 2);
}
void FreeImageExrSave(benchmark::State& state)
{
    FreeImageSave(state, FIF_EXR, ExrSaveFlags);
}
void HdrSaveAllCores(benchmark::State& state)
{
    PluginSave<FormatHDR_Saver>(state, AllCores());
}
void HdrSaveTwoCores(benchmark::State& state)
{
    PluginSave<FormatHDR_Saver>(state, 2);
}
void FreeImageHdrSave(benchmark::State& state)
{
    FreeImageSave(state, FIF_HDR, HDR_DEFAULT);
}

// Real time matters here because the CPU time measured by default is that of the benchmark's own
// thread and would miss work done on the pool.
BENCHMARK(PngLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FreeImagePngLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(JpegLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FreeImageJpegLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ExrLoadAllCores)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ExrLoadTwoCores)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FreeImageExrLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HdrLoadAllCores)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HdrLoadTwoCores)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FreeImageHdrLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ExrSaveAllCores)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ExrSaveTwoCores)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FreeImageExrSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HdrSaveAllCores)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HdrSaveTwoCores)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FreeImageHdrSave)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // As the plug-in's root does for its life; FreeImage counts the calls.
    FreeImage_Initialise(TRUE);
    // The names must match the functions registered above. Each float FreeImage benchmark is the
    // reference for two rows, one with all cores and one with two.
    const int result = RunBenchmarksWithRatios(argc, argv, "JpegLoad",
                                               {{"PngLoad", "FreeImagePngLoad", 1.4},
                                                {"JpegLoad", "FreeImageJpegLoad", 1.4},
                                                {"ExrLoadAllCores", "FreeImageExrLoad", 2.0},
                                                {"ExrLoadTwoCores", "FreeImageExrLoad", 3.0},
                                                {"HdrLoadAllCores", "FreeImageHdrLoad", 2.0},
                                                {"HdrLoadTwoCores", "FreeImageHdrLoad", 3.0},
                                                {"ExrSaveAllCores", "FreeImageExrSave", 2.0},
                                                {"ExrSaveTwoCores", "FreeImageExrSave", 3.0},
                                                {"HdrSaveAllCores", "FreeImageHdrSave", 2.0},
                                                {"HdrSaveTwoCores", "FreeImageHdrSave", 3.0}});
    // The result is held in a variable so that this call comes after the last benchmark and before
    // the return.
    FreeImage_DeInitialise();
    return result;
}
