/*
 * Gives camera tests readable failures, comparisons with a tolerance, checks for finite values and
 * the view's axes. GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the
 * namespace of sCameraState. The axes build on each other: ViewAxis comes from target and eye,
 * ViewRight from that axis and world Z, and ViewUp from both, so the conditions of the first two
 * hold for the last as well.
 */
#pragma once

#include "scene/camera/Camera.h"

#include "IVec3Parameter.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <ostream>

// Readable failure messages and tolerant comparisons for camera tests.

inline void PrintTo(const sCameraState& state, std::ostream* stream)
{
    *stream << "{projection " << state.projection << ", target (" << state.target.x << ", " << state.target.y << ", "
            << state.target.z << "), distance " << state.distance << ", yaw " << state.yaw << ", pitch " << state.pitch
            << ", roll " << state.roll << ", fov " << state.fov << ", aspect " << state.aspect << ", near "
            << state.nearZ << ", far " << state.farZ << ", ...}";
}

// Every field of the state, floats within a tolerance relative to their size (at least an absolute one).
inline void ExpectStatesNear(const sCameraState& actual, const sCameraState& expected, float tolerance = 1e-5f)
{
    // The margin grows with the expected value: at the default 1e-5 it is 0.01 for an expected
    // 1000, but stays at 1e-5 for 0.5, since a purely relative margin would shrink to nothing near
    // 0. The name tells which field failed.
    const auto near = [tolerance](float a, float b, const char* name) {
        EXPECT_NEAR(a, b, tolerance * std::max(1.0f, std::fabs(b))) << name;
    };
    // The fields are listed by hand, so a new field of the state has to be added here too, or a
    // difference in it goes unnoticed.
    EXPECT_EQ(actual.projection, expected.projection);
    for (int axis = 0; axis < 3; ++axis)
        near(actual.target[axis], expected.target[axis], "target");
    near(actual.distance, expected.distance, "distance");
    near(actual.yaw, expected.yaw, "yaw");
    near(actual.pitch, expected.pitch, "pitch");
    near(actual.roll, expected.roll, "roll");
    near(actual.fov, expected.fov, "fov");
    near(actual.aspect, expected.aspect, "aspect");
    near(actual.nearZ, expected.nearZ, "nearZ");
    near(actual.farZ, expected.farZ, "farZ");
    near(actual.sensitivity, expected.sensitivity, "sensitivity");
    EXPECT_EQ(actual.depthOfField, expected.depthOfField);
    near(actual.fStop, expected.fStop, "fStop");
    EXPECT_EQ(actual.diaphragmBlades, expected.diaphragmBlades);
    near(actual.bokehRotation, expected.bokehRotation, "bokehRotation");
    near(actual.focusDistance, expected.focusDistance, "focusDistance");
    near(actual.gamma, expected.gamma, "gamma");
    EXPECT_EQ(actual.rotationEnabled, expected.rotationEnabled);
    EXPECT_EQ(actual.zoomEnabled, expected.zoomEnabled);
    EXPECT_EQ(actual.panEnabled, expected.panEnabled);
    near(actual.minDistance, expected.minDistance, "minDistance");
    near(actual.maxDistance, expected.maxDistance, "maxDistance");
    near(actual.minYaw, expected.minYaw, "minYaw");
    near(actual.maxYaw, expected.maxYaw, "maxYaw");
    near(actual.minPitch, expected.minPitch, "minPitch");
    near(actual.maxPitch, expected.maxPitch, "maxPitch");
    EXPECT_EQ(actual.idleAnimation, expected.idleAnimation);
    near(actual.idleAnimationDelay, expected.idleAnimationDelay, "idleAnimationDelay");
    near(actual.idleAnimationSpeed, expected.idleAnimationSpeed, "idleAnimationSpeed");
}

// The tolerance is absolute here, not scaled by the size of the values.
inline void ExpectVec3Near(const glm::vec3& actual, const glm::vec3& expected, float tolerance)
{
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(actual[axis], expected[axis], tolerance) << "axis " << axis;
}

inline bool IsFiniteMatrix(const glm::mat4& matrix)
{
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            if (!std::isfinite(matrix[column][row]))
                return false;
    return true;
}

inline bool IsFiniteVector(const glm::vec3& vector)
{
    return std::isfinite(vector.x) && std::isfinite(vector.y) && std::isfinite(vector.z);
}

// The unit vector from the eye to the target; the camera needs a distance above 0.
inline glm::vec3 ViewAxis(Camera& camera)
{
    return glm::normalize(camera.GetTargetParameter()->GetValue() - camera.GetEye());
}

// The view's right and up directions for a camera without roll (world Z up, the view not vertical).
inline glm::vec3 ViewRight(Camera& camera)
{
    // For a view along +y the cross product with +z gives +x. A vertical view is parallel to Z, so
    // the product is zero and normalising it yields no usable direction.
    return glm::normalize(glm::cross(ViewAxis(camera), glm::vec3(0.0f, 0.0f, 1.0f)));
}

inline glm::vec3 ViewUp(Camera& camera)
{
    // Both factors are unit vectors at right angles, so the result has length 1 without
    // normalising: +x cross +y gives +z.
    return glm::cross(ViewRight(camera), ViewAxis(camera));
}
