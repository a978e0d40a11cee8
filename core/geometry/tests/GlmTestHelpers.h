/*
 * Compares glm vectors and matrices within an absolute tolerance and returns an AssertionResult,
 * so that a failed EXPECT_TRUE explains itself. ComponentsNear prints whole vectors through
 * PrintToString, which finds the PrintTo overloads above it, while MatricesNear names just the
 * first element that is off.
 */
#pragma once

#include <glm/glm.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

// Readable GoogleTest failure messages for glm vectors (found by argument-dependent lookup).
namespace glm {

inline void PrintTo(const vec2& vector, std::ostream* stream)
{
    *stream << '(' << vector.x << ", " << vector.y << ')';
}

inline void PrintTo(const vec3& vector, std::ostream* stream)
{
    *stream << '(' << vector.x << ", " << vector.y << ", " << vector.z << ')';
}

} // namespace glm

// Use as EXPECT_TRUE(ComponentsNear(actual, expected, tolerance)).
template <typename Vector>
::testing::AssertionResult ComponentsNear(const Vector& actual, const Vector& expected, float tolerance)
{
    for (int component = 0; component < Vector::length(); ++component) {
        // Written as a negated <= so that a NaN on either side fails, since comparisons with NaN
        // are false. Two equal infinities fail as well, because their difference is NaN.
        if (!(std::abs(actual[component] - expected[component]) <= tolerance))
            return ::testing::AssertionFailure() << ::testing::PrintToString(actual) << " is not within " << tolerance
                                                 << " of " << ::testing::PrintToString(expected);
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult MatricesNear(const glm::mat4& actual, const glm::mat4& expected, float tolerance)
{
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            // glm stores matrices by column, so the first subscript is the column, in the message
            // too.
            if (!(std::abs(actual[column][row] - expected[column][row]) <= tolerance))
                return ::testing::AssertionFailure() << "element [" << column << "][" << row << "] is "
                                                     << actual[column][row] << ", expected " << expected[column][row];
        }
    }
    return ::testing::AssertionSuccess();
}
