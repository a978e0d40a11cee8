/*
 * Checks that a vector is scaled to unit length, and that zero, NaN, infinite and overflowing
 * input yields the zero vector.
 */
#include "geometry/SafeNormalize.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>

TEST(SafeNormalize, UnitVectorOrZeroForDegenerateInput)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    struct Row
    {
        const char* name;
        glm::vec3 input;
        glm::vec3 expected;
    };
    // Squaring FLT_MAX exceeds the float range, so a plainly computed length becomes infinite even
    // though both components are finite.
    const Row rows[] = {
        {"AlongAnAxis", {0.0f, 0.0f, 2.0f}, {0.0f, 0.0f, 1.0f}},
        {"Diagonal", {3.0f, -4.0f, 0.0f}, {0.6f, -0.8f, 0.0f}},
        {"Zero", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {"NaNComponent", {nan, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {"InfiniteComponent", {infinity, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {"LengthOverflows", {FLT_MAX, FLT_MAX, 0.0f}, {0.0f, 0.0f, 0.0f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const glm::vec3 result = SafeNormalize(row.input);
        // A NaN in the result fails EXPECT_NEAR, so it cannot slip through.
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(result[axis], row.expected[axis], 1e-6f) << "axis " << axis;
    }
}
