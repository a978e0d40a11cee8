/*
 * Checks the reflectance of single interfaces and of thin films against closed formulas, against
 * each other and against stored numbers. The first tests pass complex indices directly; the
 * fixture builds index objects owned by a recording owner, or fills sampled spectra with one
 * constant. Film colours are compared with an independent calculation in double, which sums all
 * reflections inside the film and reduces them to RGB with the same signed weights, so a
 * difference comes from the film formula and not from the weights. The metal tests need the
 * material library beside the test executable.
 */
#include "materials/FresnelReflectance.h"

#include "RecordingOwner.h"
#include "TestDocument.h"

#include "IEnumParameter.h"
#include "IFileNameParameter.h"
#include "IScalarParameter.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <memory>

namespace {

// Ids handed to the constructor of the index objects. Index falls back to the first, and the film
// tests pass the second for the film.
constexpr int SpecularIndexId = 190;
constexpr int FilmIndexId = 202;

// ((n - 1)^2 + k^2) / ((n + 1)^2 + k^2): the exact reflectance of a medium seen from vacuum at normal incidence.
float NormalReflectanceFromVacuum(float n, float k)
{
    // For n = 1.5 and k = 0 this is 0.25 / 6.25 = 0.04; for n = 0.47 and k = 2.4 it is 6.0409 /
    // 7.9209, about 0.763.
    return ((n - 1.0f) * (n - 1.0f) + k * k) / ((n + 1.0f) * (n + 1.0f) + k * k);
}

// A spectrum without dispersion: the same n and k at every sampled wavelength, so any colour in a
// result comes from the film's interference.
sSpectralIndex Constant(float n, float k = 0.0f)
{
    sSpectralIndex index;
    std::fill(std::begin(index.values), std::end(index.values), sComplexIndex{n, k});
    return index;
}

// The exact reflectance of a film between two dielectrics (Airy): every reflection inside the film summed,
// with the complex amplitudes of s and p light taken separately and their reflectances averaged.
double AiryReflectance(double cosTheta, double n1, double n2, double n3, double thicknessNm, double wavelengthNm)
{
    using Complex = std::complex<double>;
    constexpr double Pi = 3.14159265358979323846;
    const double sine1 = std::sqrt(1.0 - cosTheta * cosTheta);
    const Complex c1 = cosTheta;
    // Snell's law gives the sine inside the film as n1 sine1 / n2. The root is taken as complex
    // because that sine can exceed 1: from 1.5 into 1.0 at cosTheta 0.5 the radicand is 1 -
    // 1.6875, and the cosine is about 0.83i instead of NaN.
    const Complex c2 = std::sqrt(Complex(1.0 - std::pow(n1 * sine1 / n2, 2.0)));
    const Complex c3 = std::sqrt(Complex(1.0 - std::pow(n1 * sine1 / n3, 2.0)));
    // The phase of one round trip through the film. At normal incidence 100 nm of index 1.38 is a
    // quarter of 552 nm, which gives a phase of pi and a turn of -1.
    const Complex turn = std::exp(Complex(0.0, 1.0) * 2.0 * (2.0 * Pi / wavelengthNm) * n2 * thicknessNm * c2);
    const auto film = [turn](Complex r12, Complex r23) {
        // The closed form of the geometric series over all round trips; std::norm is the squared
        // magnitude. With no thickness the turn is 1 and the result is the reflectance of n1
        // directly against n3.
        return std::norm((r12 + r23 * turn) / (1.0 + r12 * r23 * turn));
    };
    const double s = film((n1 * c1 - n2 * c2) / (n1 * c1 + n2 * c2), (n2 * c2 - n3 * c3) / (n2 * c2 + n3 * c3));
    // For p light each index goes with the cosine of the other medium. At normal incidence both
    // amplitudes have the opposite sign to those of s light, which leaves the squared magnitude
    // unchanged.
    const double p = film((n2 * c1 - n1 * c2) / (n2 * c1 + n1 * c2), (n3 * c2 - n2 * c3) / (n3 * c2 + n2 * c3));
    return (s + p) / 2.0;
}

// The Airy reflectance reduced to RGB with the weights ThinFilmReflectance uses.
glm::dvec3 AiryColour(double cosTheta, double n1, double n2, double n3, double thicknessNm)
{
    glm::dvec3 sum(0.0);
    for (const sSpectralWeight& weight : SpectralRgbWeights()) {
        const double reflectance = AiryReflectance(cosTheta, n1, n2, n3, thicknessNm, weight.wavelengthNm);
        sum += reflectance * glm::dvec3(weight.red, weight.green, weight.blue);
    }
    // The weights of a channel sum to the entry count, so a reflectance R that is the same at all
    // wavelengths comes out as (R, R, R).
    return sum / double(SpectralWeightCount);
}

TEST(FresnelReflectanceTest, EdgeCasesOfTheInterface)
{
    struct sCase
    {
        const char* name;
        float cosTheta;
        sComplexIndex a;
        sComplexIndex b;
        float expected;
    };
    // Equal media must give 0 even at cosTheta 0, where any other pair in the table gives 1, so
    // equality has to win over grazing. The total reflection case is at 60 degrees: 1.5 times
    // 0.866 is 1.299, above 1, so no light is transmitted.
    const sCase cases[] = {
        {"equalDielectrics", 0.0f, {1.5f, 0.0f}, {1.5f, 0.0f}, 0.0f},
        {"equalConductors", 0.7f, {0.5f, 2.0f}, {0.5f, 2.0f}, 0.0f},
        {"grazingDielectric", 0.0f, {1.0f, 0.0f}, {1.5f, 0.0f}, 1.0f},
        {"grazingConductor", 0.0f, {1.0f, 0.0f}, {0.5f, 2.0f}, 1.0f},
        {"totalInternalReflection", 0.5f, {1.5f, 0.0f}, {1.0f, 0.0f}, 1.0f},
        {"glassAtNormal", 1.0f, {1.0f, 0.0f}, {1.5f, 0.0f}, 0.04f},
        {"glassFromInsideAtNormal", 1.0f, {1.5f, 0.0f}, {1.0f, 0.0f}, 0.04f},
        {"goldAtNormal", 1.0f, {1.0f, 0.0f}, {0.47f, 2.4f}, NormalReflectanceFromVacuum(0.47f, 2.4f)},
        {"absorbingGlassAtNormal", 1.0f, {1.0f, 0.0f}, {1.5f, 0.01f}, NormalReflectanceFromVacuum(1.5f, 0.01f)},
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_NEAR(FresnelReflectance(row.cosTheta, row.a, row.b), row.expected, 1e-5f);
    }
}

TEST(FresnelReflectanceTest, ConductorReflectanceIsTheSameFromEitherSideAndNearsOneAtGrazing)
{
    const sComplexIndex air{1.0f, 0.0f};
    const sComplexIndex copper{0.27f, 3.4f};
    for (float c : {1.0f, 0.7f, 0.4f, 0.1f}) {
        SCOPED_TRACE(c);
        // The angle stays while the media swap, which two dielectrics would not withstand: at
        // cosTheta 0.5 glass towards vacuum reflects everything, vacuum towards glass only about
        // 0.09.
        EXPECT_NEAR(FresnelReflectance(c, air, copper), FresnelReflectance(c, copper, air), 1e-5f);
    }
    EXPECT_GT(FresnelReflectance(0.01f, air, copper), 0.98f);
}

TEST(FresnelReflectanceTest, NaNGivesNaN)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN goes in as the cosine, then as n, then as k. Comparisons with NaN are false, so a clamp
    // or an early return for a special case could turn it into an ordinary number.
    EXPECT_TRUE(std::isnan(FresnelReflectance(nan, {1.0f, 0.0f}, {1.5f, 0.0f})));
    EXPECT_TRUE(std::isnan(FresnelReflectance(0.5f, {1.0f, 0.0f}, {nan, 0.0f})));
    EXPECT_TRUE(std::isnan(FresnelReflectance(0.5f, {1.0f, 0.0f}, {0.5f, nan})));
}

class SpectralReflectanceTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no index is built without the
    // application context.
    void SetUp() override { ASSERT_TRUE(TestApplicationContext()); }

    std::unique_ptr<IndexOfRefractionImpl> Index(int type, float n, float k = 0.0f, int id = SpecularIndexId)
    {
        auto index = std::make_unique<IndexOfRefractionImpl>(id, &m_owner);
        index->GetTypeParameter()->SetValueNoUndo(type);
        index->GetNParameter()->SetValueNoUndo(n);
        index->GetKParameter()->SetValueNoUndo(k);
        // Comes last, once the type, n and k are in place.
        index->UpdateMeasuredData();
        return index;
    }

    std::unique_ptr<IndexOfRefractionImpl> Metal(const QString& name)
    {
        auto index = std::make_unique<IndexOfRefractionImpl>(SpecularIndexId, &m_owner);
        // The type is set before the file name. No UpdateMeasuredData call follows, yet the tests
        // expect the rows to be there when they ask for the table.
        index->GetTypeParameter()->SetValueNoUndo(IndexOfRefractionImpl::TypeMeasured);
        index->GetFileNameParameter()->SetValue(MetalFolder() + name + ".txt");
        return index;
    }

    static QString MetalFolder()
    {
        // Found from the executable, so the working directory does not matter.
        return QCoreApplication::applicationDirPath() + "/Library/Materials/Measured/Metal/";
    }

    // The indices receive its address. As a fixture member it outlives those a test body holds.
    RecordingOwner m_owner;
};

TEST_F(SpectralReflectanceTest, EqualMediaReflectNothing)
{
    const auto vacuumLike = Index(IndexOfRefractionImpl::TypeScalar, 1.0f);
    const auto glass = Index(IndexOfRefractionImpl::TypeScalar, 1.5f);
    const auto sameGlass = Index(IndexOfRefractionImpl::TypeComplex, 1.5f);
    // A null index stands for vacuum and must equal a scalar index of 1. The cosine is 0
    // throughout, where unequal media would reflect everything, and a complex index with k = 0
    // must count as equal to the scalar one.
    EXPECT_EQ(SpectralFresnelReflectance(0.0f, nullptr, nullptr), glm::vec3(0.0f));
    EXPECT_EQ(SpectralFresnelReflectance(0.0f, nullptr, vacuumLike.get()), glm::vec3(0.0f));
    EXPECT_EQ(SpectralFresnelReflectance(0.0f, glass.get(), glass.get()), glm::vec3(0.0f));
    EXPECT_EQ(SpectralFresnelReflectance(0.0f, glass.get(), sameGlass.get()), glm::vec3(0.0f));
}

TEST_F(SpectralReflectanceTest, ADielectricIsGreyWhiteAtGrazingAndAboutFourPercentAtNormal)
{
    const auto glass = Index(IndexOfRefractionImpl::TypeScalar, 1.5f);
    EXPECT_EQ(SpectralFresnelReflectance(0.0f, nullptr, glass.get()), glm::vec3(1.0f));
    const glm::vec3 normal = SpectralFresnelReflectance(1.0f, nullptr, glass.get());
    EXPECT_NEAR(normal.r, 0.04f, 1e-5f);
    // Grey is demanded bit for bit; three separately scaled weighted sums could differ in their
    // last digits.
    EXPECT_EQ(normal.r, normal.g);
    EXPECT_EQ(normal.r, normal.b);
}

TEST_F(SpectralReflectanceTest, EveryMetalTableReadsBackWholeAndGoldReflectsMoreRedThanBlue)
{
    for (const char* name : {"Aluminium", "Chrome", "Copper", "Gold", "Iron", "Nickel", "Silver", "Titanium"}) {
        SCOPED_TRACE(name);
        const auto metal = Metal(name);
        // One row for each of the 95 wavelengths of the weight tables.
        EXPECT_EQ(metal->GetSpectralTable().size(), 95u);
        for (const sSpectralRow& row : metal->GetSpectralTable()) {
            EXPECT_GT(row.n, 0.0f);
            EXPECT_GT(row.k, 0.0f);
        }
    }
    // IsMeasuredDataFile goes by the suffix alone, so a text file lying here would be offered as a
    // metal.
    EXPECT_FALSE(QDir(MetalFolder()).exists("README.txt"));
    const glm::vec3 gold = SpectralFresnelReflectance(1.0f, nullptr, Metal("Gold").get());
    EXPECT_GT(gold.r, gold.b + 0.3f);
    const glm::vec3 silver = SpectralFresnelReflectance(1.0f, nullptr, Metal("Silver").get());
    EXPECT_GT(silver.b, 0.85f);
}

TEST_F(SpectralReflectanceTest, AFilmWithoutThicknessCancelsItsTwoReflections)
{
    const auto film = Index(IndexOfRefractionImpl::TypeScalar, 2.5f, 0.0f, FilmIndexId);
    const auto base = Index(IndexOfRefractionImpl::TypeScalar, 1.5f);
    const float r1 = FresnelReflectance(1.0f, {1.0f, 0.0f}, {2.5f, 0.0f});
    // The second beam crosses the upper interface twice, hence the squared factor. Here r1 is
    // 0.1837 and r2 is 0.0625 times 0.6664, about 0.0417.
    const float r2 = FresnelReflectance(1.0f, {2.5f, 0.0f}, {1.5f, 0.0f}) * (1.0f - r1) * (1.0f - r1);
    // The film is denser than both neighbours, so one of the two reflections is turned by half a
    // wave and without thickness the amplitudes subtract: (0.4286 - 0.2041) squared is about
    // 0.050. The mean leaves out the interference and is r1 + r2, about 0.225.
    const float destructive = (std::sqrt(r1) - std::sqrt(r2)) * (std::sqrt(r1) - std::sqrt(r2));
    float mean = 0.0f;
    const glm::vec3 colour = ThinFilmReflectance(1.0f, 0.0f, nullptr, film.get(), base.get(), mean);
    EXPECT_NEAR(colour.r, destructive, 1e-5f);
    EXPECT_NEAR(colour.g, destructive, 1e-5f);
    EXPECT_NEAR(colour.b, destructive, 1e-5f);
    EXPECT_NEAR(mean, r1 + r2, 1e-6f);
}

TEST_F(SpectralReflectanceTest, AFilmMuchThickerThanTheWavelengthLosesItsColours)
{
    const auto film = Index(IndexOfRefractionImpl::TypeScalar, 1.4f, 0.0f, FilmIndexId);
    const auto base = Index(IndexOfRefractionImpl::TypeComplex, 0.5f, 2.0f);
    float mean = 0.0f;
    // 1e7 nm is a centimetre, where the interference must have faded and each channel must fall
    // back to the mean.
    const glm::vec3 thick = ThinFilmReflectance(0.8f, 1e7f, nullptr, film.get(), base.get(), mean);
    EXPECT_NEAR(thick.r, mean, 1e-3f);
    EXPECT_NEAR(thick.g, mean, 1e-3f);
    EXPECT_NEAR(thick.b, mean, 1e-3f);
    // A soap-bubble thickness colours it.
    const glm::vec3 thin = ThinFilmReflectance(0.8f, 300.0f, nullptr, film.get(), base.get(), mean);
    EXPECT_GT(std::fabs(thin.r - thin.b), 0.05f);
}

TEST_F(SpectralReflectanceTest, SampledIndicesGiveWhatTheIndicesGive)
{
    const auto film = Index(IndexOfRefractionImpl::TypeScalar, 1.4f, 0.0f, FilmIndexId);
    const auto gold = Metal("Gold");
    sSpectralIndex vacuum, sampledFilm, sampledGold;
    SampleSpectralIndex(nullptr, vacuum);
    SampleSpectralIndex(film.get(), sampledFilm);
    SampleSpectralIndex(gold.get(), sampledGold);
    EXPECT_TRUE(sampledGold.measured);
    EXPECT_FALSE(sampledFilm.measured);
    float mean = 0.0f, sampledMean = 0.0f;
    // The overload taking index objects and the one taking sampled spectra must agree exactly, so
    // callers may sample once and reuse the spectra for many angles and thicknesses.
    EXPECT_EQ(ThinFilmReflectance(0.6f, 250.0f, nullptr, film.get(), gold.get(), mean),
              ThinFilmReflectance(0.6f, 250.0f, vacuum, sampledFilm, sampledGold, sampledMean));
    EXPECT_EQ(mean, sampledMean);
    EXPECT_EQ(SpectralFresnelReflectance(0.6f, nullptr, gold.get()),
              SpectralFresnelReflectance(0.6f, vacuum, sampledGold));
}

TEST_F(SpectralReflectanceTest, ThinFilmsBelowBetweenAndAboveTheirNeighboursFollowTheAiryFormula)
{
    struct sCase
    {
        // Says how the film's index lies between its neighbours', which decides the half turn. A
        // reflection off a denser medium is turned: for 1, 1.38, 1.5 both are and the turns
        // cancel, for 1, 1.7, 1.5 only the first is, and for 1.33, 1.2, 1.5 only the second.
        const char* name;
        float outer;
        float film;
        float inner;
        float degrees;
    };
    // From glass towards vacuum only below the critical angle: there the film tunnels light, which two beams do
    // not describe.
    const sCase cases[] = {
        {"betweenOnGlass", 1.0f, 1.38f, 1.5f, 0.0f},        {"betweenOnGlass", 1.0f, 1.38f, 1.5f, 25.0f},
        {"betweenOnGlass", 1.0f, 1.38f, 1.5f, 40.0f},       {"betweenTowardsVacuum", 1.5f, 1.38f, 1.0f, 0.0f},
        {"betweenTowardsVacuum", 1.5f, 1.38f, 1.0f, 25.0f}, {"belowUnderWater", 1.33f, 1.2f, 1.5f, 0.0f},
        {"belowUnderWater", 1.33f, 1.2f, 1.5f, 25.0f},      {"belowUnderWater", 1.33f, 1.2f, 1.5f, 40.0f},
        {"aboveOnGlass", 1.0f, 1.7f, 1.5f, 0.0f},           {"aboveOnGlass", 1.0f, 1.7f, 1.5f, 25.0f},
        {"aboveOnGlass", 1.0f, 1.7f, 1.5f, 40.0f},
    };
    // The formula keeps the first two beams and lets unpolarised light interfere as one: the third beam
    // (amplitude about |r12| r23^2) and the split of s and p, which grows towards Brewster's angle, cost at most
    // 2e-3 per wavelength for these index steps and angles; the signed weights, under 1.8 in mean magnitude,
    // scale that. A wrong half turn costs about 0.026. All thicknesses stay short of the coherence fade.
    constexpr float Tolerance = 4e-3f;
    for (const sCase& row : cases) {
        const float cosTheta = std::cos(row.degrees * 3.1415927f / 180.0f);
        // Thickness 0 is included because an error in the half turn shows there without any path
        // difference.
        for (float thicknessNm : {0.0f, 60.0f, 100.0f, 180.0f, 250.0f, 400.0f}) {
            SCOPED_TRACE(testing::Message()
                         << row.name << " at " << row.degrees << " degrees, " << thicknessNm << " nm");
            float mean = 0.0f;
            const glm::vec3 colour = ThinFilmReflectance(cosTheta, thicknessNm, Constant(row.outer), Constant(row.film),
                                                         Constant(row.inner), mean);
            // The reference covers the colour; the mean has no counterpart in it and is not
            // checked here.
            const glm::dvec3 airy = AiryColour(cosTheta, row.outer, row.film, row.inner, thicknessNm);
            EXPECT_NEAR(colour.r, airy.r, Tolerance);
            EXPECT_NEAR(colour.g, airy.g, Tolerance);
            EXPECT_NEAR(colour.b, airy.b, Tolerance);
        }
    }
}

TEST_F(SpectralReflectanceTest, AQuarterWaveCoatingOnGlassReflectsLessThanTheBareGlass)
{
    const sSpectralIndex vacuum = Constant(1.0f);
    const sSpectralIndex coating = Constant(1.38f);
    const sSpectralIndex glass = Constant(1.5f);
    const float bare = FresnelReflectance(1.0f, {1.0f, 0.0f}, {1.5f, 0.0f});
    float mean = 0.0f;
    // Both reflections are turned here, so without thickness the amplitudes add: (0.1597 + 0.0406)
    // squared is about 0.0401. The exact value is 0.04, and the tolerance leaves room for the
    // beams the formula drops.
    const glm::vec3 none = ThinFilmReflectance(1.0f, 0.0f, vacuum, coating, glass, mean);
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(none[channel], bare, 5e-4f) << "a film of no thickness leaves the bare glass";
    // A quarter of 550 nm inside the coating.
    const glm::vec3 quarter = ThinFilmReflectance(1.0f, 100.0f, vacuum, coating, glass, mean);
    // The exact minimum for this coating is ((1.5 - 1.9044) / (1.5 + 1.9044)) squared, about
    // 0.014, against 0.04 for bare glass.
    EXPECT_LT(quarter.g, 0.02f);
    // Red and blue lie off the quarter wave and gain less, but must still drop by 0.01.
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_LT(quarter[channel], bare - 0.01f);
}

TEST_F(SpectralReflectanceTest, AFilmDenserThanBothNeighboursKeepsTheReflectanceItAlwaysHad)
{
    struct sCase
    {
        // Complex, unlike the film's index, because the last case has an absorbing medium below
        // the film.
        sComplexIndex outer;
        float film;
        sComplexIndex inner;
        float cosTheta;
        float thicknessNm;
        glm::vec3 colour;
        float mean;
    };
    // Computed by the code before films less dense than a neighbour were mended; the arithmetic for a film denser
    // than both is the same, so they hold bit for bit.
    const sCase cases[] = {
        {{1.0f, 0.0f}, 2.0f, {1.5f, 0.0f}, 1.0f, 120.0f, {0.125460714f, 0.0617072247f, 0.0500824191f}, 0.127236128f},
        {{1.0f, 0.0f}, 2.5f, {1.5f, 0.0f}, 0.5f, 300.0f, {0.33466509f, 0.383638054f, 0.14263837f}, 0.260662675f},
        {{1.33f, 0.0f}, 1.8f, {1.6f, 0.0f}, 0.8f, 50.0f, {0.0293887164f, 0.0345127247f, 0.0418665409f}, 0.0290392246f},
        {{1.0f, 0.0f}, 1.4f, {0.5f, 2.0f}, 0.8f, 300.0f, {0.525824368f, 0.861000478f, 0.717597663f}, 0.625594318f},
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(testing::Message() << "film " << row.film << " at " << row.thicknessNm << " nm");
        float mean = 0.0f;
        const glm::vec3 colour = ThinFilmReflectance(row.cosTheta, row.thicknessNm, Constant(row.outer.n, row.outer.k),
                                                     Constant(row.film), Constant(row.inner.n, row.inner.k), mean);
        // Compared exactly, so even reordering the floating-point operations in the film formula
        // can make this fail.
        EXPECT_EQ(colour, row.colour);
        // In the first case r1 is 1/9 and the second beam is (1/7) squared times (8/9) squared,
        // which add up to 0.127236.
        EXPECT_EQ(mean, row.mean);
    }
}

} // namespace
