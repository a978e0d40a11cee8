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
#include <limits>
#include <memory>

namespace {

constexpr int SpecularIndexId = 190;
constexpr int FilmIndexId = 202;

// ((n - 1)^2 + k^2) / ((n + 1)^2 + k^2): the exact reflectance of a medium seen from vacuum at normal incidence.
float NormalReflectanceFromVacuum(float n, float k)
{
    return ((n - 1.0f) * (n - 1.0f) + k * k) / ((n + 1.0f) * (n + 1.0f) + k * k);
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
        EXPECT_NEAR(FresnelReflectance(c, air, copper), FresnelReflectance(c, copper, air), 1e-5f);
    }
    EXPECT_GT(FresnelReflectance(0.01f, air, copper), 0.98f);
}

TEST(FresnelReflectanceTest, NaNGivesNaN)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(std::isnan(FresnelReflectance(nan, {1.0f, 0.0f}, {1.5f, 0.0f})));
    EXPECT_TRUE(std::isnan(FresnelReflectance(0.5f, {1.0f, 0.0f}, {nan, 0.0f})));
    EXPECT_TRUE(std::isnan(FresnelReflectance(0.5f, {1.0f, 0.0f}, {0.5f, nan})));
}

class SpectralReflectanceTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(TestApplicationContext()); }

    std::unique_ptr<IndexOfRefractionImpl> Index(int type, float n, float k = 0.0f, int id = SpecularIndexId)
    {
        auto index = std::make_unique<IndexOfRefractionImpl>(id, &m_owner);
        index->GetTypeParameter()->SetValueNoUndo(type);
        index->GetNParameter()->SetValueNoUndo(n);
        index->GetKParameter()->SetValueNoUndo(k);
        index->UpdateMeasuredData();
        return index;
    }

    std::unique_ptr<IndexOfRefractionImpl> Metal(const QString& name)
    {
        auto index = std::make_unique<IndexOfRefractionImpl>(SpecularIndexId, &m_owner);
        index->GetTypeParameter()->SetValueNoUndo(IndexOfRefractionImpl::TypeMeasured);
        index->GetFileNameParameter()->SetValue(MetalFolder() + name + ".txt");
        return index;
    }

    static QString MetalFolder()
    {
        return QCoreApplication::applicationDirPath() + "/Library/Materials/Measured/Metal/";
    }

    RecordingOwner m_owner;
};

TEST_F(SpectralReflectanceTest, EqualMediaReflectNothing)
{
    const auto vacuumLike = Index(IndexOfRefractionImpl::TypeScalar, 1.0f);
    const auto glass = Index(IndexOfRefractionImpl::TypeScalar, 1.5f);
    const auto sameGlass = Index(IndexOfRefractionImpl::TypeComplex, 1.5f);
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
    EXPECT_EQ(normal.r, normal.g);
    EXPECT_EQ(normal.r, normal.b);
}

TEST_F(SpectralReflectanceTest, EveryMetalTableReadsBackWholeAndGoldReflectsMoreRedThanBlue)
{
    for (const char* name : {"Aluminium", "Chrome", "Copper", "Gold", "Iron", "Nickel", "Silver", "Titanium"}) {
        SCOPED_TRACE(name);
        const auto metal = Metal(name);
        EXPECT_EQ(metal->GetSpectralTable().size(), 95u);
        for (const sSpectralRow& row : metal->GetSpectralTable()) {
            EXPECT_GT(row.n, 0.0f);
            EXPECT_GT(row.k, 0.0f);
        }
    }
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
    const float r2 = FresnelReflectance(1.0f, {2.5f, 0.0f}, {1.5f, 0.0f}) * (1.0f - r1) * (1.0f - r1);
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
    EXPECT_EQ(ThinFilmReflectance(0.6f, 250.0f, nullptr, film.get(), gold.get(), mean),
              ThinFilmReflectance(0.6f, 250.0f, vacuum, sampledFilm, sampledGold, sampledMean));
    EXPECT_EQ(mean, sampledMean);
    EXPECT_EQ(SpectralFresnelReflectance(0.6f, nullptr, gold.get()),
              SpectralFresnelReflectance(0.6f, vacuum, sampledGold));
}

} // namespace
