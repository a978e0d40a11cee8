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
    // A finite number times zero is a zero, a NaN or an infinity gives NaN: one sum of products tests all
    // sixteen without a branch each (posing tests a matrix per node and frame). Zeros add up to no overflow.
    float zero[4];
    for (glm::length_t row = 0; row < 4; ++row) {
        zero[row] = (value[0][row] * 0.0f + value[1][row] * 0.0f) + (value[2][row] * 0.0f + value[3][row] * 0.0f);
    }
    return zero[0] == zero[0] && zero[1] == zero[1] && zero[2] == zero[2] && zero[3] == zero[3];
}
