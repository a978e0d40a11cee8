#pragma once

#include "BenchImageManager.h"

#include "Exceptions.h"
#include "IImageLoader.h"

#include <FreeImage.h>

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>

// The timed loops of the picture plug-in's loader benchmarks. Either side frees its result within the timed region,
// and a result that is missing or of another size ends the benchmark as an error, as does a refusal (with its text),
// so that a broken decoder is never timed as a fast one.
// Each loop reports the minor page faults of an iteration beside its time, as the counter "faults": memory taken
// fresh from the system costs a fault per page on its first write, so a fill or a copy too many shows there.

// Counts the process's minor page faults, every thread's, from its making to Report.
class PageFaultCount
{
public:
    PageFaultCount() : m_start(Current()) {}

    void Report(benchmark::State& state) const
    {
        state.counters["faults"] = benchmark::Counter(double(Current() - m_start), benchmark::Counter::kAvgIterations);
    }

private:
    static long Current()
    {
        rusage usage = {};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_minflt;
    }

    long m_start;
};

inline void TimeLoad(benchmark::State& state, IImageLoader& loader, const QByteArray& file, int width, int height)
{
    const PageFaultCount faults;
    for (auto _ : state) {
        try {
            const std::shared_ptr<IImage> picture = loader.Load(file, &BenchImageManager());
            if (!picture || picture->GetWidth() != width || picture->GetHeight() != height) {
                state.SkipWithError("The loader gave no picture of the expected size");
                break;
            }
            benchmark::DoNotOptimize(picture->GetData());
        } catch (const Exception& error) {
            state.SkipWithError(error.GetErrorText().toStdString().c_str());
            break;
        }
    }
    faults.Report(state);
    state.SetItemsProcessed(state.iterations() * int64_t(width) * height);
}

inline void TimeFreeImageLoad(benchmark::State& state, const QByteArray& file, FREE_IMAGE_FORMAT format, int flags,
                              int width, int height)
{
    const PageFaultCount faults;
    for (auto _ : state) {
        // FreeImage only reads the memory it is given.
        FIMEMORY* stream =
            FreeImage_OpenMemory(reinterpret_cast<BYTE*>(const_cast<char*>(file.constData())), DWORD(file.size()));
        FIBITMAP* bitmap = FreeImage_LoadFromMemory(format, stream, flags);
        FreeImage_CloseMemory(stream);
        if (!bitmap || int(FreeImage_GetWidth(bitmap)) != width || int(FreeImage_GetHeight(bitmap)) != height) {
            FreeImage_Unload(bitmap);
            state.SkipWithError("FreeImage gave no bitmap of the expected size");
            break;
        }
        benchmark::DoNotOptimize(FreeImage_GetBits(bitmap));
        FreeImage_Unload(bitmap);
    }
    faults.Report(state);
    state.SetItemsProcessed(state.iterations() * int64_t(width) * height);
}
