// MaterialLayerImpl::CreateReflectanceImage of a layer with a measured index (Gold), a thin film with a measured
// index (Titanium) and a thickness map: 128 rows x 64 columns x 95 wavelengths, two Fresnel evaluations each,
// against a flat loop doing the same thin-film arithmetic with the same FresnelReflectance over plain (n, k) arrays
// into floats, without a picture, tint or layer. Both sides read the metal tables the build writes beside the
// program; the reference samples them before its timed region, the layer inside its own.

#include "BenchApplication.h"
#include "RatioReporter.h"

#include "materials/FresnelReflectance.h"
#include "materials/MaterialLayerImpl.h"
#include "materials/SpectralWeights.h"

#include "RecordingOwner.h"

#include "IBooleanParameter.h"
#include "IEnumParameter.h"
#include "IFileNameParameter.h"
#include "IImageManager.h"
#include "IScalarParameter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Times how long a material layer takes to build its thin-film reflectance table and sets that
// against a hand-written loop over plain arrays. Both benchmarks share one fixture holding the
// configured layer: one calls the layer directly, the other first copies its optical constants and
// the spectral weights into arrays and works on those. Before its timed part, the loop's benchmark
// compares a few texels with the layer's table and gives up with an error if they differ. The
// fixture needs a live application object, so main creates that before any benchmark runs.
constexpr int Columns = 64;
constexpr int Rows = 128;
constexpr int Wavelengths = SpectralWeightCount;
// The fixture sets these limits on the layer and the flat loop interpolates between them, so both
// sides must take them from here or their rows stand for different thicknesses.
constexpr float MinThicknessNm = 100.0f;
constexpr float ThicknessNm = 600.0f;
constexpr float Pi = 3.1415927f;
constexpr float TwoPi = 6.2831855f;

const char* const LayerTable = "mivo:///Library/Materials/Measured/Metal/Gold.txt";
const char* const FilmTable = "mivo:///Library/Materials/Measured/Metal/Titanium.txt";

void SetMeasured(IIndexOfRefraction* index, const char* table)
{
    index->GetTypeParameter()->SetValue(IndexOfRefractionImpl::TypeMeasured);
    index->GetFileNameParameter()->SetValue(QString::fromLatin1(table));
}

struct sFixture
{
    // Declared before the layer, which is given its address: members are built in this order and
    // destroyed in reverse, so the owner outlives the layer.
    RecordingOwner owner;
    MaterialLayerImpl layer{&owner};

    sFixture()
    {
        SetMeasured(layer.GetIndexOfRefraction(), LayerTable);
        SetMeasured(layer.GetThinFilmIndexOfRefraction(), FilmTable);
        layer.GetThinFilmEnabledParameter()->SetValue(true);
        layer.GetThinFilmMinThicknessParameter()->SetValue(MinThicknessNm);
        layer.GetThinFilmThicknessParameter()->SetValue(ThicknessNm);
        auto& thickness = static_cast<TextureScalarParameterImpl&>(*layer.GetThinFilmThicknessParameter());
        // Takes the image manager from the running application, so the fixture can only be built
        // once that object exists.
        IImageManager* images = qobject_cast<Application*>(QCoreApplication::instance())->GetImageManager();
        thickness.GetTextureImpl().SetImage(images->CreateImage(4, 4, IImage::Gray, IImage::Byte));
    }
};

sFixture& Fixture()
{
    // Built at the first call rather than at program start, when no application object would exist
    // yet.
    static sFixture fixture;
    return fixture;
}

// Structure of arrays, one entry per wavelength of the weight table.
struct sFlatIndex
{
    float n[Wavelengths];
    float k[Wavelengths];
};

// Samples the index at the wavelengths of the weight table, so that entry i of the film, the inner
// layer and the weights all belong to the same wavelength.
sFlatIndex Flatten(const IndexOfRefractionImpl& index)
{
    sFlatIndex flat;
    const SpectralWeightTable& weights = SpectralRgbWeights();
    for (int i = 0; i < Wavelengths; ++i) {
        const sComplexIndex nk = index.GetNK(weights[i].wavelengthNm);
        flat.n[i] = nk.n;
        flat.k[i] = nk.k;
    }
    return flat;
}

struct sFlatWeights
{
    float wavelengthNm[Wavelengths];
    float red[Wavelengths];
    float green[Wavelengths];
    float blue[Wavelengths];
};

// RGB and mean of every texel, four floats each, film seen from vacuum over the layer.
void FlatThinFilmTable(float* texels, const sFlatIndex& film, const sFlatIndex& inner, const sFlatWeights& weights)
{
    const sComplexIndex vacuum{1.0f, 0.0f};
    for (int row = 0; row < Rows; ++row) {
        // Rows spread evenly over the thickness range with both ends included: row 0 gives 100 nm
        // and row 127 gives 600 nm.
        const float thicknessNm = MinThicknessNm + float(row) / float(Rows - 1) * (ThicknessNm - MinThicknessNm);
        for (int column = 0; column < Columns; ++column) {
            // Column 0 is grazing incidence (cosine 0) and column 63 looks straight down (cosine
            // 1).
            const float cosTheta = float(column) / float(Columns - 1);
            const float sinTheta = std::sqrt(1.0f - cosTheta * cosTheta);
            float red = 0.0f, green = 0.0f, blue = 0.0f, mean = 0.0f;
            for (int i = 0; i < Wavelengths; ++i) {
                const sComplexIndex nf{film.n[i], film.k[i]};
                const sComplexIndex ni{inner.n[i], inner.k[i]};
                // Snell's law from vacuum, using the real part only. Metals can have n below 1,
                // which would push the sine past 1: sinTheta 0.8 with n 0.5 gives 1.6. The clamp
                // then makes cosFilm 0 instead of the root of a negative number.
                const float sinFilm = std::min(1.0f, sinTheta / nf.n);
                const float cosFilm = std::sqrt(1.0f - sinFilm * sinFilm);
                const float r1 = FresnelReflectance(cosTheta, vacuum, nf);
                // Light returning from the inner boundary has crossed the outer one twice, hence
                // the factor (1 - r1) squared.
                const float r2 = FresnelReflectance(cosFilm, nf, ni) * (1.0f - r1) * (1.0f - r1);
                // The mean adds the two reflections without interference or colour weights, so it
                // does not depend on the film's thickness.
                mean += r1 + r2;
                const float pathNm = 2.0f * nf.n * thicknessNm * cosFilm;
                // True when the index rises at exactly one of the two boundaries, which puts half
                // a wave between the reflections. A film of 2.0 over 1.5 rises and then falls, so
                // Pi is subtracted; 1.5 over 2.0 rises twice and nothing is.
                const bool halfTurn = (nf.n > vacuum.n) != (ni.n > nf.n);
                const float phase = TwoPi / weights.wavelengthNm[i] * pathNm - (halfTurn ? Pi : 0.0f);
                // Interference fades once the path exceeds four wavelengths: at 500 nm a path of
                // 2000 nm keeps it whole and 4000 nm halves it. The test for zero avoids a
                // division by zero when cosFilm is 0.
                const float coherence = pathNm == 0.0f ? 1.0f : std::min(1.0f, 4.0f * weights.wavelengthNm[i] / pathNm);
                const float reflectance = r1 + r2 + 2.0f * std::sqrt(r1 * r2) * std::cos(phase) * coherence;
                red += reflectance * weights.red[i];
                green += reflectance * weights.green[i];
                blue += reflectance * weights.blue[i];
            }
            float* texel = texels + (size_t(row) * Columns + size_t(column)) * 4;
            texel[0] = red / float(Wavelengths);
            texel[1] = green / float(Wavelengths);
            texel[2] = blue / float(Wavelengths);
            texel[3] = mean / float(Wavelengths);
        }
    }
}

void CreateReflectanceImage(benchmark::State& state)
{
    MaterialLayerImpl& layer = Fixture().layer;
    for (auto _ : state) {
        std::shared_ptr<IImage> table = layer.CreateReflectanceImage();
        // The height proves that the layer really built one row per thickness step. After
        // SkipWithError the loop has to be left by hand.
        if (!table || table->GetHeight() != Rows) {
            state.SkipWithError("no table of 128 rows");
            break;
        }
        benchmark::DoNotOptimize(table->GetData());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(Rows) * Columns * Wavelengths);
}
BENCHMARK(CreateReflectanceImage)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(MinSeconds<2>);

void FlatThinFilmLoop(benchmark::State& state)
{
    // The setup and the comparison below run before the timing loop, so they are not part of the
    // measured time.
    MaterialLayerImpl& layer = Fixture().layer;
    const sFlatIndex film = Flatten(layer.ThinFilmIndexOfRefraction());
    const sFlatIndex inner = Flatten(layer.IndexOfRefraction());
    sFlatWeights weights;
    for (int i = 0; i < Wavelengths; ++i) {
        const sSpectralWeight& weight = SpectralRgbWeights()[i];
        weights.wavelengthNm[i] = weight.wavelengthNm;
        weights.red[i] = weight.red;
        weights.green[i] = weight.green;
        weights.blue[i] = weight.blue;
    }
    std::vector<float> texels(size_t(Rows) * Columns * 4);

    // Both sides compute the same table: the layer's bytes are the flat loop's floats, clamped and rounded.
    FlatThinFilmTable(texels.data(), film, inner, weights);
    const std::shared_ptr<IImage> table = layer.CreateReflectanceImage();
    // Column and row pairs: two corners of the thinnest row, the middle, and the thickest row seen
    // straight on.
    const int corners[][2] = {{0, 0}, {Columns - 1, 0}, {Columns / 2, Rows / 2}, {Columns - 1, Rows - 1}};
    for (const auto& corner : corners) {
        const glm::vec4 pixel = table->GetPixel(corner[0], corner[1]);
        const float* texel = texels.data() + (size_t(corner[1]) * Columns + size_t(corner[0])) * 4;
        for (int channel = 0; channel < 4; ++channel) {
            // Bytes cannot hold values outside 0 to 1, so the float is clamped first. The
            // tolerance of one byte step covers rounding, which alone costs up to half a step.
            if (std::fabs(pixel[channel] - std::clamp(texel[channel], 0.0f, 1.0f)) > 1.0f / 255.0f) {
                state.SkipWithError("the flat loop and the layer disagree");
                return;
            }
        }
    }

    for (auto _ : state) {
        FlatThinFilmTable(texels.data(), film, inner, weights);
        benchmark::DoNotOptimize(texels.data());
        // Makes the compiler treat the texels as read, so that it cannot drop the writes of a pass
        // that the next one overwrites.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(Rows) * Columns * Wavelengths);
}
BENCHMARK(FlatThinFilmLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(MinSeconds<2>);

} // namespace

int main(int argc, char** argv)
{
    // Must come before the benchmarks run, as the fixture asks QCoreApplication::instance() for
    // its image manager.
    BenchApplication application(argc, argv);
    return RunBenchmarksWithRatios(
        argc, argv, "CreateReflectanceImage", {{"CreateReflectanceImage", "FlatThinFilmLoop", 1.3}},
        [](const RatioReporter& reporter) {
            std::printf("CreateReflectanceImage: %.1f ms a table\n", reporter.GetBestTime("CreateReflectanceImage"));
        });
}
