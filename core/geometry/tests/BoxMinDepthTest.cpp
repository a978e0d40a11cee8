/*
 * Checks the depth that BoxMinDepth finds for a box from a combined projection and view matrix,
 * over a table of perspective views and then for one orthographic view.
 */
#include "geometry/BoxMinDepth.h"

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct DepthRow
{
    const char* name;
    glm::vec3 boxMin;
    glm::vec3 boxMax;
    glm::vec3 eye;
    // Depth is measured along the view direction, not straight to the corner, and is negative
    // behind the camera: from an eye at x = 10 looking toward the origin, corners at x = 20 give
    // -10.
    float expected;
};

} // namespace

TEST(BoxMinDepth, GivesTheNearestCornersDistanceInFrontOfTheCamera)
{
    // The camera at eye looks at the origin, +Z up.
    const DepthRow rows[] = {
        {"boxAhead", {-1, -1, -1}, {1, 1, 1}, {10, 0, 0}, 9.0f},
        {"boxAheadOffCentre", {-1, 2, -1}, {1, 4, 1}, {10, 0, 0}, 9.0f},
        {"cornerFirst", {-1, -1, -1}, {1, 1, 1}, {10, 10, 0}, std::sqrt(200.0f) - std::sqrt(2.0f)},
        {"seenFromTheOtherSide", {-1, -1, -1}, {1, 1, 1}, {-10, 0, 0}, 9.0f},
        {"straddlesTheCameraPlane", {-20, -1, -1}, {20, 1, 1}, {10, 0, 0}, -10.0f},
        {"cornersInEitherOrder", {1, 1, 1}, {-1, -1, -1}, {10, 0, 0}, 9.0f},
    };
    const glm::mat4 projection = glm::perspective(glm::radians(45.0f), 1.5f, 0.1f, 100.0f);
    for (const DepthRow& row : rows) {
        SCOPED_TRACE(row.name);
        const glm::mat4 view = glm::lookAt(row.eye, glm::vec3(0.0f), glm::vec3(0, 0, 1));
        EXPECT_NEAR(BoxMinDepth(row.boxMin, row.boxMax, projection * view), row.expected, 1e-4f);
    }
}

TEST(BoxMinDepth, OrthographicProjectionHasOneDepth)
{
    const glm::mat4 projection = glm::ortho(-5.0f, 5.0f, -5.0f, 5.0f, 0.1f, 100.0f);
    const glm::mat4 view = glm::lookAt(glm::vec3(10, 0, 0), glm::vec3(0.0f), glm::vec3(0, 0, 1));
    // An orthographic projection leaves clip-space w at 1 for every point, so the expected value
    // is 1 and not the 9 units to the nearest face.
    EXPECT_FLOAT_EQ(BoxMinDepth({-1, -1, -1}, {1, 1, 1}, projection * view), 1.0f);
}
