/*
 * Tests the Beckmann and GGX microfacet distributions against numerical references. Make builds a
 * distribution, Integrate sums its density or Pdf over parts of the hemisphere, and the results
 * are compared with 1 or with a histogram of sampled normals. The remaining tests cover directions
 * below and in the surface plane, and the slope and inverse error functions at points where the
 * answer is known. Directions are in the local frame, with the surface normal along z.
 */
#include "geometry/Microfacets.h"

#include <glm/gtc/constants.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr float Pi = glm::pi<float>();

// Unscoped, so that the traces can print it as a number: 0 for Beckmann, 1 for Ggx.
enum eKind
{
    Beckmann,
    Ggx
};

// The caller owns the result. The last flag chooses between sampling the whole distribution and
// sampling the normals visible from wo.
std::unique_ptr<Microfacets> Make(eKind kind, float alphaX, float alphaY, bool visibleNormals)
{
    if (kind == Beckmann)
        return std::make_unique<BeckmannMicrofacets>(alphaX, alphaY, visibleNormals);
    return std::make_unique<GgxMicrofacets>(alphaX, alphaY, visibleNormals);
}

glm::vec3 Direction(float theta, float phi)
{
    return glm::vec3(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
}

// Midpoint rule over [theta0, theta1] x [phi0, phi1] of f per solid angle.
double Integrate(const std::function<double(const glm::vec3&)>& f, double theta0, double theta1, double phi0,
                 double phi1, int thetaSteps, int phiSteps)
{
    // Samples sit at cell centres, so f is not evaluated exactly at the pole or in the tangent
    // plane. The sin(theta) factor below turns steps in theta and phi into solid angle.
    const double dTheta = (theta1 - theta0) / thetaSteps;
    const double dPhi = (phi1 - phi0) / phiSteps;
    double sum = 0.0;
    for (int i = 0; i < thetaSteps; ++i) {
        const double theta = theta0 + (i + 0.5) * dTheta;
        for (int j = 0; j < phiSteps; ++j) {
            const double phi = phi0 + (j + 0.5) * dPhi;
            sum += f(Direction(float(theta), float(phi))) * std::sin(theta);
        }
    }
    return sum * dTheta * dPhi;
}

struct sDistribution
{
    eKind kind;
    float alphaX;
    float alphaY;
};

// One isotropic and one strongly anisotropic roughness for each kind. CaseCount below counts these
// four rows by hand, so it must change with them.
const sDistribution Distributions[] = {
    {Beckmann, 0.3f, 0.3f},
    {Beckmann, 0.1f, 0.5f},
    {Ggx, 0.3f, 0.3f},
    {Ggx, 0.1f, 0.5f},
};

} // namespace

TEST(Microfacets, ProjectedDensityIntegratesToOneAndVanishesInTheTangentPlane)
{
    for (const sDistribution& distribution : Distributions) {
        SCOPED_TRACE(testing::Message() << distribution.kind << " " << distribution.alphaX << " "
                                        << distribution.alphaY);
        const auto microfacets = Make(distribution.kind, distribution.alphaX, distribution.alphaY, false);
        // A normal distribution is normalized so that D(wh) * cos(theta) integrates to 1 over the
        // hemisphere, and wh.z is that cosine. The 4000 theta steps resolve the narrow lobe of
        // alpha 0.1.
        const double integral = Integrate([&](const glm::vec3& wh) { return double(microfacets->Density(wh)) * wh.z; },
                                          0.0, Pi / 2, 0.0, 2 * Pi, 4000, 400);
        EXPECT_NEAR(integral, 1.0, 0.01);
        // The tangent of theta is infinite here, so the results must be exactly 0 and not NaN or
        // infinity.
        for (const glm::vec3& tangent : {glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), glm::normalize(glm::vec3(1, 1, 0))}) {
            EXPECT_EQ(microfacets->Density(tangent), 0.0f);
            EXPECT_EQ(microfacets->MaskingLambda(tangent), 0.0f);
        }
    }
}

// The normal quantile of p, by bisection on erfc.
double NormalQuantile(double p)
{
    // The normal distribution function at x is 0.5 * erfc(-x / sqrt(2)), which rises with x, so a
    // value below p moves the lower bound up. 200 halvings of [-10, 10] go past double precision;
    // a p whose quantile lies outside that range ends at the nearer bound.
    double low = -10.0;
    double high = 10.0;
    for (int step = 0; step < 200; ++step) {
        const double middle = 0.5 * (low + high);
        (0.5 * std::erfc(-middle / std::sqrt(2.0)) < p ? low : high) = middle;
    }
    return 0.5 * (low + high);
}

// Samples binned by the normal's angles against the bins' integrated Pdf, by a chi-square test at significance
// 0.01 over all cases (Sidak-corrected per case). Theta bins grow quadratically, so narrow lobes still spread over
// several of them. The visible-normal samplers never return a normal facing away from wo, where Pdf (|dot(wo, wh)|)
// keeps some mass of GGX's long tail: the comparison takes Pdf on the normals facing wo.
TEST(Microfacets, SampledNormalsFollowThePdf)
{
    constexpr int ThetaBins = 20;
    constexpr int PhiBins = 16;
    constexpr int SampleCount = 100000;
    // Edge 1 is at 1/400 of the quarter circle, edge 10 at 1/4 and edge 20 at the whole of it.
    const auto thetaEdge = [](int index) { return Pi / 2 * float(index * index) / float(ThetaBins * ThetaBins); };
    // Distributions times visible flags times wo directions, matching the three loops below.
    constexpr int CaseCount = 4 * 2 * 3;
    // With 24 cases, each is tested at 1 - 0.99^(1/24), about 0.00042, so that the chance of a
    // false alarm over all of them together stays near 0.01.
    const double caseSignificance = 1.0 - std::pow(1.0 - 0.01, 1.0 / CaseCount);
    const double z = NormalQuantile(1.0 - caseSignificance);
    std::mt19937 random(20261214);
    // The fixed seed makes a run repeatable. The upper bound is the float just below 1, so that
    // rounding inside the distribution cannot hand the sampler a 1.
    std::uniform_real_distribution<float> uniform(0.0f, std::nextafter(1.0f, 0.0f));
    for (const sDistribution& distribution : Distributions) {
        for (bool visible : {false, true}) {
            for (const glm::vec3& wo : {glm::vec3(0, 0, 1), Direction(Pi / 3, 0.7f), Direction(0.6f, 2.5f)}) {
                SCOPED_TRACE(testing::Message() << distribution.kind << " " << distribution.alphaX << " "
                                                << distribution.alphaY << " visible " << visible << " wo.z " << wo.z);
                const auto microfacets = Make(distribution.kind, distribution.alphaX, distribution.alphaY, visible);
                std::vector<double> observed(ThetaBins * PhiBins, 0.0);
                for (int sample = 0; sample < SampleCount; ++sample) {
                    const glm::vec3 wh = microfacets->SampleNormal(wo, glm::vec2(uniform(random), uniform(random)));
                    // All three wo point upwards, so this also guarantees wh.z > 0, which the
                    // theta bins over [0, pi/2] rely on.
                    ASSERT_GT(glm::dot(wh, glm::vec3(0, 0, 1)) * wo.z, 0.0f);
                    // Rounding can leave wh.z slightly above 1, where acos would return NaN.
                    const float theta = std::acos(std::min(1.0f, wh.z));
                    float phi = std::atan2(wh.y, wh.x);
                    // atan2 returns angles from -pi to pi, while the bins run from 0 to 2 pi.
                    if (phi < 0.0f)
                        phi += 2 * Pi;
                    // The inverse of thetaEdge: theta = pi/8 gives sqrt(1/4) * 20 = bin 10. The
                    // min keeps an angle at the very end in the last bin.
                    const int thetaBin = std::min(ThetaBins - 1, int(std::sqrt(theta / (Pi / 2)) * ThetaBins));
                    const int phiBin = std::min(PhiBins - 1, int(phi / (2 * Pi) * PhiBins));
                    observed[thetaBin * PhiBins + phiBin] += 1.0;
                }
                double chiSquare = 0.0;
                double pooledObserved = 0.0;
                double pooledExpected = 0.0;
                // Starts at -1 because the bin counts must add up to SampleCount, which takes away
                // one degree of freedom.
                int degrees = -1;
                for (int thetaBin = 0; thetaBin < ThetaBins; ++thetaBin) {
                    for (int phiBin = 0; phiBin < PhiBins; ++phiBin) {
                        const double probability = Integrate(
                            [&](const glm::vec3& wh) {
                                const bool faces = !visible || glm::dot(wo, wh) > 0.0f;
                                return faces ? double(microfacets->Pdf(wo, wh)) : 0.0;
                            },
                            thetaEdge(thetaBin), thetaEdge(thetaBin + 1), 2 * Pi * phiBin / PhiBins,
                            2 * Pi * (phiBin + 1) / PhiBins, 24, 24);
                        const double expected = probability * SampleCount;
                        const double count = observed[thetaBin * PhiBins + phiBin];
                        // The chi-square approximation is poor for bins with few expected samples,
                        // so these are added up and tested as a single bin after the loops.
                        if (expected < 5.0) {
                            pooledExpected += expected;
                            pooledObserved += count;
                            continue;
                        }
                        chiSquare += (count - expected) * (count - expected) / expected;
                        ++degrees;
                    }
                }
                if (pooledExpected > 0.0) {
                    // The floor of 5 keeps a nearly empty pool from dominating: 2 samples where
                    // 0.1 were expected add 3.61 / 5 = 0.72 instead of 36.1.
                    chiSquare += (pooledObserved - pooledExpected) * (pooledObserved - pooledExpected) /
                                 std::max(pooledExpected, 5.0);
                    ++degrees;
                }
                // Wilson-Hilferty: the chi-square quantile.
                const double k = degrees;
                // With z about 3.34, 100 degrees of freedom give a threshold of roughly 154.
                const double threshold = k * std::pow(1.0 - 2.0 / (9.0 * k) + z * std::sqrt(2.0 / (9.0 * k)), 3);
                EXPECT_LT(chiSquare, threshold) << degrees << " degrees of freedom";
            }
        }
    }
}

TEST(Microfacets, SampledNormalsLieInTheHemisphereOfWoAlsoBelowAndAtGrazing)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(0.0f, std::nextafter(1.0f, 0.0f));
    for (const sDistribution& distribution : Distributions) {
        for (bool visible : {false, true}) {
            const auto microfacets = Make(distribution.kind, distribution.alphaX, distribution.alphaY, visible);
            // One slanted direction below the surface, one straight down, two in the tangent plane
            // and one just below it.
            for (const glm::vec3& wo : {Direction(2.5f, 1.0f), glm::vec3(0, 0, -1), glm::vec3(1, 0, 0),
                                        glm::vec3(0, -1, 0), glm::normalize(glm::vec3(1, 1, -1e-6f))}) {
                for (int sample = 0; sample < 200; ++sample) {
                    const glm::vec3 wh = microfacets->SampleNormal(wo, glm::vec2(uniform(random), uniform(random)));
                    ASSERT_TRUE(std::isfinite(wh.x) && std::isfinite(wh.y) && std::isfinite(wh.z));
                    // A wo in the tangent plane has no side of its own and counts as above;
                    // multiplying by its zero z would make the check fail for every normal.
                    const float side = wo.z == 0.0f ? 1.0f : wo.z;
                    EXPECT_GT(wh.z * side, 0.0f) << wo.x << " " << wo.y << " " << wo.z;
                    EXPECT_TRUE(std::isfinite(microfacets->Pdf(wo, wh)));
                }
            }
        }
    }
}

TEST(Microfacets, SlopeSamplersUseTheClosedFormsAtNormalIncidence)
{
    // At normal incidence the slope has radius sqrt(-log(1 - 0.5)) = sqrt(log 2) and angle 2 pi *
    // 0.25, a quarter turn, which puts it on the y axis.
    const glm::vec2 beckmann = SampleBeckmannSlopes(1.0f, 0.5f, 0.25f);
    EXPECT_NEAR(beckmann.x, 0.0f, 1e-6f);
    EXPECT_NEAR(beckmann.y, std::sqrt(std::log(2.0f)), 1e-6f);
    // A cosine of 0.99995 must already take the closed form: radius sqrt(0.8 / 0.2) = 2 at angle 2
    // pi * 0.5, hence (-2, 0).
    const glm::vec2 ggx = SampleGgxSlopes(0.99995f, 0.8f, 0.5f);
    EXPECT_NEAR(ggx.x, -2.0f, 1e-5f);
    EXPECT_NEAR(ggx.y, 0.0f, 1e-5f);
}

TEST(Microfacets, InverseErfUndoesErf)
{
    for (float x = -2.0f; x <= 2.0f; x += 0.01f)
        EXPECT_NEAR(InverseErf(std::erf(x)), x, 1e-4f) << x;
    // The exact inverse is infinite at 1 and undefined at -5, yet the function must still return
    // something finite.
    EXPECT_TRUE(std::isfinite(InverseErf(1.0f)));
    EXPECT_TRUE(std::isfinite(InverseErf(-5.0f)));
}
