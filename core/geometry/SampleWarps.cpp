/*
 * Maps pairs of sampler numbers to disks, directions and triangles without rejection, so each warp
 * consumes exactly two draws. The disk and direction warps work out an angle and a radius or
 * height, then share one circle helper. Draws are separate statements to fix their order.
 */
#include "geometry/SampleWarps.h"

#include "geometry/Sampler.h"

#include <glm/gtc/constants.hpp>

#include <cmath>

namespace {

glm::vec2 PointOnCircle(float radius, float angleRad)
{
    return radius * glm::vec2(std::cos(angleRad), std::sin(angleRad));
}

// Requires |z| <= 1; beyond that the square root is NaN.
glm::vec3 DirectionAtHeight(float z, float angleRad)
{
    return glm::vec3(PointOnCircle(std::sqrt(1.0f - z * z), angleRad), z);
}

} // namespace

glm::vec2 ConcentricSampleDisk(Sampler& sampler)
{
    const float u1 = sampler.Next1D();
    const float u2 = sampler.Next1D();
    const float a = 2.0f * u2 - 1.0f;
    const float b = 2.0f * u1 - 1.0f;

    // The square's rings of equal max(|a|, |b|) become circles; phi counts eighths of a turn.
    float radius;
    float phi;
    // The diagonals split the square into four wedges, keeping each quotient within [-1, 1]: a =
    // 0.5, b = 0.25 gives radius 0.5, phi 0.5, hence 22.5 degrees.
    if (a > -b) {
        if (a > b) {
            radius = a;
            phi = b / a;
        } else {
            radius = b;
            phi = 2.0f - a / b;
        }
    } else {
        if (b > a) {
            radius = -a;
            phi = 4.0f + b / a;
        } else {
            radius = -b;
            // b = 0 here only at the centre, where a = 0 too and the quotient would be NaN.
            phi = b != 0.0f ? 6.0f - a / b : 0.0f;
        }
    }
    return PointOnCircle(radius, phi * glm::quarter_pi<float>());
}

glm::vec2 UniformSampleDisk(Sampler& sampler)
{
    const float u1 = sampler.Next1D();
    const float u2 = sampler.Next1D();
    // Area grows with the radius squared, hence the root: u2 = 0.25 gives radius 0.5, enclosing a
    // quarter of the disk.
    return PointOnCircle(std::sqrt(u2), glm::two_pi<float>() * u1);
}

glm::vec3 UniformSampleHemisphere(Sampler& sampler)
{
    const float u1 = sampler.Next1D();
    const float u2 = sampler.Next1D();
    return DirectionAtHeight(u2, glm::two_pi<float>() * u1);
}

glm::vec3 UniformSampleSphere(Sampler& sampler)
{
    const float u1 = sampler.Next1D();
    const float u2 = sampler.Next1D();
    // Equal height bands of a sphere have equal area, so z needs no root.
    return DirectionAtHeight(1.0f - 2.0f * u1, glm::two_pi<float>() * u2);
}

glm::vec2 UniformSampleTriangle(Sampler& sampler)
{
    const float u1 = sampler.Next1D();
    const float u2 = sampler.Next1D();
    const float root = std::sqrt(u2);
    return glm::vec2(1.0f - root, root * u1);
}
