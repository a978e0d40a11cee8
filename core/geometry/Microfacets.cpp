/*
 * Evaluates and samples the Beckmann and GGX distributions of microfacet normals. The base class
 * lifts grazing directions, picks the hemisphere and chooses between sampling the whole
 * distribution and the visible normals, while the subclasses supply density, Lambda and the two
 * samplers. Visible normals take a shared path: stretch the direction to unit roughness, draw two
 * slopes, rotate and unstretch them, and turn them into a normal. SampleNormal and Pdf must agree
 * on both the mode and the lift, or the density no longer describes the samples.
 */
#include "geometry/Microfacets.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>

namespace {

constexpr float Pi = glm::pi<float>();
constexpr float InverseSqrtPi = 0.56418955f;
// Closer to the tangent plane, the visible-normal terms divide by zero.
constexpr float MinimumHeight = 1e-4f;

// The angles of a direction in the shading frame.
struct sAngles
{
    float cos2Theta;
    float tan2Theta; // infinite in the tangent plane
    float absTanTheta;
    float cosPhi;
    float sinPhi;
};

sAngles AnglesOf(const glm::vec3& w)
{
    const float cosTheta = w.z;
    const float sin2Theta = std::max(0.0f, 1.0f - cosTheta * cosTheta);
    const float sinTheta = std::sqrt(sin2Theta);
    sAngles angles;
    angles.cos2Theta = cosTheta * cosTheta;
    // In the tangent plane this is 1 / 0, an infinity that the density functions test for.
    angles.tan2Theta = sin2Theta / angles.cos2Theta;
    angles.absTanTheta = std::abs(sinTheta / cosTheta);
    // The normal itself has no azimuth, so phi counts as 0; elsewhere the clamp removes rounding
    // just past 1.
    angles.cosPhi = sinTheta == 0.0f ? 1.0f : std::clamp(w.x / sinTheta, -1.0f, 1.0f);
    angles.sinPhi = sinTheta == 0.0f ? 0.0f : std::clamp(w.y / sinTheta, -1.0f, 1.0f);
    return angles;
}

glm::vec3 AwayFromTangentPlane(const glm::vec3& w)
{
    if (std::abs(w.z) >= MinimumHeight)
        return w;
    // signbit keeps the direction on its side of the plane and puts a z of -0 below it.
    return glm::normalize(glm::vec3(w.x, w.y, std::signbit(w.z) ? -MinimumHeight : MinimumHeight));
}

glm::vec3 FromSphericalTan2(float tan2Theta, float phi)
{
    // From 1 + tan^2 = 1 / cos^2: a tan2Theta of 3 gives a cosine of 0.5. The result always has z
    // >= 0.
    const float cosTheta = 1.0f / std::sqrt(1.0f + tan2Theta);
    const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
    return glm::vec3(sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta);
}

// Abramowitz and Stegun 7.1.26.
float Erf(float x)
{
    // The fit covers non-negative arguments only; erf is odd, so the sign is put back at the end.
    const float sign = x < 0.0f ? -1.0f : 1.0f;
    const float k = 1.0f / (1.0f + 0.3275911f * std::abs(x));
    const float poly = ((((1.0614054f * k - 1.4531521f) * k + 1.4214138f) * k - 0.28449672f) * k + 0.2548296f) * k;
    return sign * (1.0f - poly * std::exp(-x * x));
}

// Stretch wi to the unit-roughness configuration, draw slopes there, then rotate and unstretch them.
template <typename TSlopeSampler>
glm::vec3 SampleVisibleNormal(const glm::vec3& wi, float alphaX, float alphaY, float u1, float u2,
                              TSlopeSampler sampleSlopes)
{
    const glm::vec3 lifted = AwayFromTangentPlane(wi);
    // Scaling x and y by the roughness turns the problem into one of roughness 1 in both axes,
    // which is all the slope samplers handle. They also need z > 0, which SampleVisible's caller
    // ensures by mirroring.
    const glm::vec3 stretched = glm::normalize(glm::vec3(alphaX * lifted.x, alphaY * lifted.y, lifted.z));
    const sAngles angles = AnglesOf(stretched);
    glm::vec2 slopes = sampleSlopes(stretched.z, u1, u2);
    // The slopes were drawn as if the direction had azimuth 0, so they are turned to its real
    // azimuth before each axis gets its own roughness back.
    slopes = glm::vec2(angles.cosPhi * slopes.x - angles.sinPhi * slopes.y,
                       angles.sinPhi * slopes.x + angles.cosPhi * slopes.y);
    slopes *= glm::vec2(alphaX, alphaY);
    // A surface with slopes (sx, sy) has the normal (-sx, -sy, 1) before normalisation.
    return glm::normalize(glm::vec3(-slopes.x, -slopes.y, 1.0f));
}

} // namespace

Microfacets::Microfacets(float alphaX, float alphaY, bool visibleNormals)
    : m_bVisibleNormals(visibleNormals), m_fAlphaX(alphaX), m_fAlphaY(alphaY)
{
}

float Microfacets::Masking(const glm::vec3& w) const
{
    return 1.0f / (1.0f + MaskingLambda(w));
}

float Microfacets::Pdf(const glm::vec3& wo, const glm::vec3& wh) const
{
    if (!m_bVisibleNormals)
        return Density(wh) * std::abs(wh.z);
    // Lifted exactly as in SampleNormal; this also keeps the division by z finite.
    const glm::vec3 lifted = AwayFromTangentPlane(wo);
    return Density(wh) * Masking(lifted) * std::abs(glm::dot(lifted, wh)) / std::abs(lifted.z);
}

glm::vec3 Microfacets::SampleNormal(const glm::vec3& wo, const glm::vec2& u) const
{
    const glm::vec3 lifted = AwayFromTangentPlane(wo);
    if (!m_bVisibleNormals) {
        const glm::vec3 wh = SampleWholeDistribution(u);
        return wh.z * lifted.z <= 0.0f ? -wh : wh;
    }
    // The visible-normal samplers work above the surface only, so a direction from below is
    // mirrored through the origin and the normal mirrored back.
    const bool below = lifted.z < 0.0f;
    const glm::vec3 wh = SampleVisible(below ? -lifted : lifted, u);
    return below ? -wh : wh;
}

float Microfacets::InverseAlphaSquared(const glm::vec3& w) const
{
    const sAngles angles = AnglesOf(w);
    return angles.cosPhi * angles.cosPhi / (m_fAlphaX * m_fAlphaX) +
           angles.sinPhi * angles.sinPhi / (m_fAlphaY * m_fAlphaY);
}

float Microfacets::ProjectedAlpha(const glm::vec3& w) const
{
    const sAngles angles = AnglesOf(w);
    return std::sqrt(angles.cosPhi * angles.cosPhi * m_fAlphaX * m_fAlphaX +
                     angles.sinPhi * angles.sinPhi * m_fAlphaY * m_fAlphaY);
}

float Microfacets::SampleAnisotropicPhi(float u) const
{
    // The tangent alone covers half a turn, and the added Pi supplies the other half, so phi runs
    // from -Pi/2 to 3 Pi/2. A u of 0.25 gives 0 and a u of 0.75 gives Pi, whatever the alphas.
    float phi = std::atan(m_fAlphaY / m_fAlphaX * std::tan(2.0f * Pi * u + 0.5f * Pi));
    if (u > 0.5f)
        phi += Pi;
    return phi;
}

float BeckmannMicrofacets::Density(const glm::vec3& wh) const
{
    const sAngles angles = AnglesOf(wh);
    // Without this exit the quotient below would be 0 / 0.
    if (std::isinf(angles.tan2Theta))
        return 0.0f;
    const float cos4Theta = angles.cos2Theta * angles.cos2Theta;
    return std::exp(-angles.tan2Theta * InverseAlphaSquared(wh)) / (Pi * GetAlphaX() * GetAlphaY() * cos4Theta);
}

float BeckmannMicrofacets::MaskingLambda(const glm::vec3& w) const
{
    const sAngles angles = AnglesOf(w);
    if (std::isinf(angles.absTanTheta))
        return 0.0f;
    // Lambda is a rational fit in a, which grows as the direction nears the normal. At the normal
    // a is infinite and takes the zero branch, as does alpha 0.5 with tangent 1, where a is 2.
    const float a = 1.0f / (ProjectedAlpha(w) * angles.absTanTheta);
    if (a >= 1.6f)
        return 0.0f;
    return (1.0f - 1.259f * a + 0.396f * a * a) / (3.535f * a + 2.181f * a * a);
}

glm::vec3 BeckmannMicrofacets::SampleWholeDistribution(const glm::vec2& u) const
{
    float logSample = std::log(u.x);
    // u.x may be 0, whose logarithm is infinite; the 0 put in its place yields the shading normal.
    if (std::isinf(logSample))
        logSample = 0.0f;
    if (GetAlphaX() == GetAlphaY())
        return FromSphericalTan2(-GetAlphaX() * GetAlphaX() * logSample, 2.0f * Pi * u.y);
    const float phi = SampleAnisotropicPhi(u.y);
    // Lying in the tangent plane, this vector has a sine of 1, so InverseAlphaSquared reads back
    // exactly the cosine and sine of phi.
    const glm::vec3 azimuth(std::cos(phi), std::sin(phi), 0.0f);
    return FromSphericalTan2(-logSample / InverseAlphaSquared(azimuth), phi);
}

glm::vec3 BeckmannMicrofacets::SampleVisible(const glm::vec3& wo, const glm::vec2& u) const
{
    return SampleVisibleBeckmannNormal(wo, GetAlphaX(), GetAlphaY(), u.x, u.y);
}

float GgxMicrofacets::Density(const glm::vec3& wh) const
{
    const sAngles angles = AnglesOf(wh);
    if (std::isinf(angles.tan2Theta))
        return 0.0f;
    const float cos4Theta = angles.cos2Theta * angles.cos2Theta;
    const float e = InverseAlphaSquared(wh) * angles.tan2Theta;
    return 1.0f / (Pi * GetAlphaX() * GetAlphaY() * cos4Theta * (1.0f + e) * (1.0f + e));
}

float GgxMicrofacets::MaskingLambda(const glm::vec3& w) const
{
    const sAngles angles = AnglesOf(w);
    if (std::isinf(angles.absTanTheta))
        return 0.0f;
    const float alphaTan = ProjectedAlpha(w) * angles.absTanTheta;
    // An alphaTan of 0.75 gives (1.25 - 1) / 2 = 0.125, hence a masking of 8/9.
    return (-1.0f + std::sqrt(1.0f + alphaTan * alphaTan)) * 0.5f;
}

glm::vec3 GgxMicrofacets::SampleWholeDistribution(const glm::vec2& u) const
{
    float phi = 2.0f * Pi * u.y;
    float alpha2 = GetAlphaX() * GetAlphaX();
    if (GetAlphaX() != GetAlphaY()) {
        phi = SampleAnisotropicPhi(u.y);
        alpha2 = 1.0f / InverseAlphaSquared(glm::vec3(std::cos(phi), std::sin(phi), 0.0f));
    }
    // Inverts the cumulative distribution: u.x = 0.5 gives tan^2 = alpha2. It needs u.x below 1.
    return FromSphericalTan2(alpha2 * u.x / (1.0f - u.x), phi);
}

glm::vec3 GgxMicrofacets::SampleVisible(const glm::vec3& wo, const glm::vec2& u) const
{
    return SampleVisibleGgxNormal(wo, GetAlphaX(), GetAlphaY(), u.x, u.y);
}

glm::vec2 SampleBeckmannSlopes(float cosThetaI, float u1, float u2)
{
    // Near the normal the slopes are rotationally symmetric and have a closed form; the general
    // path would divide by a tangent of 0.
    if (cosThetaI > 0.9999f) {
        const float r = std::sqrt(-std::log(std::max(1e-6f, 1.0f - u1)));
        const float phi = 2.0f * Pi * u2;
        return glm::vec2(r * std::cos(phi), r * std::sin(phi));
    }
    const float sinThetaI = std::sqrt(std::max(0.0f, 1.0f - cosThetaI * cosThetaI));
    const float tanThetaI = sinThetaI / cosThetaI;
    const float cotThetaI = 1.0f / tanThetaI;
    // The search runs over b, the error function of the x slope. The bracket [a, c] ends at
    // erf(cot theta), the steepest slope that still faces the direction, and b starts from a
    // fitted guess.
    float a = -1.0f;
    float c = Erf(cotThetaI);
    const float x = std::max(u1, 1e-6f);
    const float thetaI = std::acos(cosThetaI);
    const float fit = 1.0f + thetaI * (-0.876f + thetaI * (0.4265f - 0.0594f * thetaI));
    float b = c - (1.0f + c) * std::pow(1.0f - x, fit);
    const float normalization = 1.0f / (1.0f + c + InverseSqrtPi * tanThetaI * std::exp(-cotThetaI * cotThetaI));
    for (int iteration = 0; iteration < 9; ++iteration) {
        // Written as a negation so that a NaN also falls back to the middle of the bracket.
        if (!(b >= a && b <= c))
            b = 0.5f * (a + c);
        const float inverse = InverseErf(b);
        const float value = normalization * (1.0f + b + InverseSqrtPi * tanThetaI * std::exp(-inverse * inverse)) - x;
        if (std::abs(value) < 1e-5f)
            break;
        // The cumulative value rises with b, so its sign tells which end of the bracket moves; the
        // Newton step then divides by its derivative.
        if (value > 0.0f)
            c = b;
        else
            a = b;
        b -= value / (normalization * (1.0f - inverse * tanThetaI));
    }
    // The y slope does not depend on the direction, so u2 maps straight through the inverse error
    // function.
    return glm::vec2(InverseErf(b), InverseErf(2.0f * std::max(u2, 1e-6f) - 1.0f));
}

glm::vec2 SampleGgxSlopes(float cosThetaI, float u1, float u2)
{
    if (cosThetaI > 0.9999f) {
        const float r = std::sqrt(u1 / std::max(1e-6f, 1.0f - u1));
        const float phi = 2.0f * Pi * u2;
        return glm::vec2(r * std::cos(phi), r * std::sin(phi));
    }
    const float sinThetaI = std::sqrt(std::max(0.0f, 1.0f - cosThetaI * cosThetaI));
    const float tanThetaI = sinThetaI / cosThetaI;
    const float a = 1.0f / tanThetaI;
    const float g1 = 2.0f / (1.0f + std::sqrt(1.0f + 1.0f / (a * a)));
    const float A = 2.0f * u1 / g1 - 1.0f;
    // With u1 = 0, A is -1 and the quotient infinite; the cap keeps the products below finite.
    const float h = std::min(1.0f / (A * A - 1.0f), 1e10f);
    const float D = std::sqrt(std::max(0.0f, tanThetaI * tanThetaI * h * h - (A * A - tanThetaI * tanThetaI) * h));
    float slopeX = tanThetaI * h + D;
    // The x slope solves a quadratic; the smaller root replaces the larger one when A is negative
    // or the larger faces away from the direction.
    if (A < 0.0f || slopeX > 1.0f / tanThetaI)
        slopeX = tanThetaI * h - D;
    float sign = 1.0f;
    float v = 0.0f;
    // One number supplies both side and magnitude: 0.75 gives v = 0.5 on the positive side, 0.25
    // the same v on the negative.
    if (u2 > 0.5f) {
        v = 2.0f * (u2 - 0.5f);
    } else {
        sign = -1.0f;
        v = 2.0f * (0.5f - u2);
    }
    const float z =
        v * (v * (v * 0.27385f - 0.73369f) + 0.46341f) / (v * (v * (v * 0.093073f + 0.30942f) - 1.0f) + 0.597999f);
    return glm::vec2(slopeX, sign * z * std::sqrt(1.0f + slopeX * slopeX));
}

glm::vec3 SampleVisibleBeckmannNormal(const glm::vec3& wi, float alphaX, float alphaY, float u1, float u2)
{
    return SampleVisibleNormal(wi, alphaX, alphaY, u1, u2, SampleBeckmannSlopes);
}

glm::vec3 SampleVisibleGgxNormal(const glm::vec3& wi, float alphaX, float alphaY, float u1, float u2)
{
    return SampleVisibleNormal(wi, alphaX, alphaY, u1, u2, SampleGgxSlopes);
}

float InverseErf(float x)
{
    x = std::clamp(x, -0.99999f, 0.99999f);
    // The clamp above keeps this logarithm finite. Both polynomials are evaluated by Horner's
    // rule, highest power first, and the final factor x makes the result odd. For x = 0.99, w is
    // about 3.9 and the central fit serves; 0.999 gives about 6.2 and takes the tail fit in
    // sqrt(w).
    float w = -std::log((1.0f - x) * (1.0f + x));
    float p = 0.0f;
    if (w < 5.0f) {
        w -= 2.5f;
        p = 2.8102264e-8f;
        for (float coefficient : {3.4327394e-7f, -3.5233877e-6f, -4.3915065e-6f, 0.00021858087f, -0.001253725f,
                                  -0.0041776816f, 0.24664073f, 1.5014094f})
            p = coefficient + p * w;
    } else {
        w = std::sqrt(w) - 3.0f;
        p = -0.00020021426f;
        for (float coefficient : {0.00010095056f, 0.0013493432f, -0.0036734284f, 0.0057395077f, -0.0076224613f,
                                  0.0094388705f, 1.001674f, 2.8329768f})
            p = coefficient + p * w;
    }
    return p * x;
}
