#pragma once

#include <glm/glm.hpp>

#include <cmath>

// Values that may enter the scene: no component is NaN or infinite.
template <glm::length_t L, glm::qualifier Q>
bool IsFinite(const glm::vec<L, float, Q>& value)
{
    for (glm::length_t index = 0; index < L; ++index) {
        if (!std::isfinite(value[index]))
            return false;
    }
    return true;
}

template <glm::qualifier Q>
bool IsFinite(const glm::mat<4, 4, float, Q>& value)
{
    for (glm::length_t column = 0; column < 4; ++column) {
        if (!IsFinite(value[column]))
            return false;
    }
    return true;
}
