#pragma once

#include <glm/glm.hpp>

#include <cmath>

// The unit vector along v; the zero vector when v's length is zero or not finite (a NaN or infinite
// component, or a length that overflows), so that no NaN reaches a shading or tangent frame.
inline glm::vec3 SafeNormalize(const glm::vec3& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(length > 0.0f) || !std::isfinite(length))
        return glm::vec3(0.0f);
    return v / length;
}
