// The cloud upload's multipart body for 100 MB of scene data and a 1 MB preview against one memcpy of as many bytes
// into a fresh buffer of the same size, which is what building a new body of that size cannot go below: the body is
// reserved once and each part appended once, so the two should stay close.

#include "RatioReporter.h"

#include "UploadBody.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// Bytes of the scene data and of the preview picture.
int DataBytes()
{
    return SmokeOr(100 * 1000 * 1000, 100 * 1000);
}

int PreviewBytes()
{
    return SmokeOr(1000 * 1000, 1000);
}

// Bytes that vary, so that no page of the inputs is shared or left untouched.
QByteArray Pattern(int size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(seed + i * 31);
    return bytes;
}

const QByteArray& Data()
{
    static const QByteArray data = Pattern(DataBytes(), 'd');
    return data;
}

const QByteArray& Preview()
{
    static const QByteArray preview = Pattern(PreviewBytes(), 'p');
    return preview;
}

void BuildBody(benchmark::State& state)
{
    const sUploadFields fields{"/svc/upload", "A scene", true, "3.0.0"};
    const QByteArray& data = Data();
    const QByteArray& preview = Preview();
    for (auto _ : state) {
        const QByteArray body = BuildUploadBody(fields, data, preview);
        if (body.size() <= data.size() + preview.size())
            state.SkipWithError("body too short");
        benchmark::DoNotOptimize(body.constData());
    }
    state.SetBytesProcessed(state.iterations() * (qint64(data.size()) + preview.size()));
}
BENCHMARK(BuildBody)->Unit(benchmark::kMillisecond)->Apply(MinSeconds<2>);

void MemcpyIntoFreshBuffer(benchmark::State& state)
{
    static const QByteArray source = Data() + Preview();
    for (auto _ : state) {
        QByteArray copy(source.size(), Qt::Uninitialized);
        std::memcpy(copy.data(), source.constData(), size_t(source.size()));
        benchmark::DoNotOptimize(copy.constData());
    }
    state.SetBytesProcessed(state.iterations() * qint64(source.size()));
}
BENCHMARK(MemcpyIntoFreshBuffer)->Unit(benchmark::kMillisecond)->Apply(MinSeconds<2>);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(argc, argv, "BuildBody", {{"BuildBody", "MemcpyIntoFreshBuffer", 2.0}});
}
