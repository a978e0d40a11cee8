// The picture plug-in's PSD loader against FreeImage's own PSD decoding of the same file, for a generated 4096 x 4096
// 8-bit RGB picture (RampPicture.h) stored raw and run-length compressed. The files are written here byte by byte:
// header, no colour-mode data, no resources, no layers, then the composite image. They exist before the timed region.

#include "RatioReporter.h"

#include "LoadTiming.h"
#include "RampPicture.h"
#include "psd/FormatPSD_Loader.h"

#include <FreeImage.h>

#include <QByteArray>
#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int Side = 4096;
constexpr int ChannelCount = 3;

// PSD numbers are big-endian.
void AppendBigEndian(QByteArray& bytes, uint32_t value, int byteCount)
{
    for (int shift = 8 * (byteCount - 1); shift >= 0; shift -= 8)
        bytes.append(char((value >> shift) & 0xFF));
}

std::vector<uint8_t> Plane(int channel)
{
    std::vector<uint8_t> plane(size_t(Side) * Side);
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x)
            plane[size_t(y) * Side + x] = RampByte(x, y, channel, Side);
    return plane;
}

// PackBits: a run of three or more equal bytes as 257 - length and the byte, anything else as length - 1 and the
// bytes; at most 128 bytes per packet.
QByteArray PackRow(const uint8_t* row, int byteCount)
{
    QByteArray packed;
    int index = 0;
    while (index < byteCount) {
        int runLength = 1;
        while (index + runLength < byteCount && runLength < 128 && row[index + runLength] == row[index])
            ++runLength;
        if (runLength >= 3) {
            packed.append(char(257 - runLength));
            packed.append(char(row[index]));
            index += runLength;
            continue;
        }
        const int literalStart = index;
        while (index < byteCount && index - literalStart < 128) {
            if (index + 2 < byteCount && row[index] == row[index + 1] && row[index] == row[index + 2])
                break;
            ++index;
        }
        packed.append(char(index - literalStart - 1));
        packed.append(reinterpret_cast<const char*>(row + literalStart), index - literalStart);
    }
    return packed;
}

QByteArray MakePsd(bool runLength)
{
    QByteArray file("8BPS");
    AppendBigEndian(file, 1, 2); // version
    file.append(6, '\0');        // reserved
    AppendBigEndian(file, ChannelCount, 2);
    AppendBigEndian(file, Side, 4); // height
    AppendBigEndian(file, Side, 4); // width
    AppendBigEndian(file, 8, 2);    // depth
    AppendBigEndian(file, 3, 2);    // RGB mode
    AppendBigEndian(file, 0, 4);    // colour-mode data
    AppendBigEndian(file, 0, 4);    // resources
    AppendBigEndian(file, 0, 4);    // layers and masks
    AppendBigEndian(file, runLength ? 1 : 0, 2);
    if (!runLength) {
        for (int channel = 0; channel < ChannelCount; ++channel) {
            const std::vector<uint8_t> plane = Plane(channel);
            file.append(reinterpret_cast<const char*>(plane.data()), int(plane.size()));
        }
        return file;
    }
    // Every row's packed length comes first, all channels' rows in a row, then the packed rows in the same order.
    QByteArray rows;
    for (int channel = 0; channel < ChannelCount; ++channel) {
        const std::vector<uint8_t> plane = Plane(channel);
        for (int y = 0; y < Side; ++y) {
            const QByteArray packed = PackRow(plane.data() + size_t(y) * Side, Side);
            AppendBigEndian(file, uint32_t(packed.size()), 2);
            rows.append(packed);
        }
    }
    file.append(rows);
    return file;
}

const QByteArray& RawFile()
{
    static const QByteArray file = MakePsd(false);
    return file;
}

const QByteArray& RunLengthFile()
{
    static const QByteArray file = MakePsd(true);
    return file;
}

void PsdRawLoad(benchmark::State& state)
{
    FormatPSD_Loader loader;
    TimeLoad(state, loader, RawFile(), Side, Side);
}
void FreeImagePsdRawLoad(benchmark::State& state)
{
    TimeFreeImageLoad(state, RawFile(), FIF_PSD, PSD_DEFAULT, Side, Side);
}
void PsdRunLengthLoad(benchmark::State& state)
{
    FormatPSD_Loader loader;
    TimeLoad(state, loader, RunLengthFile(), Side, Side);
}
void FreeImagePsdRunLengthLoad(benchmark::State& state)
{
    TimeFreeImageLoad(state, RunLengthFile(), FIF_PSD, PSD_DEFAULT, Side, Side);
}

BENCHMARK(PsdRawLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FreeImagePsdRawLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PsdRunLengthLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FreeImagePsdRunLengthLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // As the plug-in's root does for its life; FreeImage counts the calls.
    FreeImage_Initialise(TRUE);
    const int result = RunBenchmarksWithRatios(argc, argv, "PsdRawLoad",
                                               {{"PsdRawLoad", "FreeImagePsdRawLoad", 1.5},
                                                {"PsdRunLengthLoad", "FreeImagePsdRunLengthLoad", 1.5}});
    FreeImage_DeInitialise();
    return result;
}
