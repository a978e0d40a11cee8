/*
 * Exercises the camera's projectors in both directions: from image points to world-space rays,
 * with or without a lens sample, and from world points to screen positions. The tests put a state
 * into the camera of a scratch document, or use that camera as it comes, then ask the current
 * projector and compare the answer with the eye and the view, right and up axes read from the same
 * camera. Expected values are therefore geometric relations rather than stored numbers. Image
 * points run from (0, 0) to (1, 1) with y downwards, while projected positions run from -1 to 1
 * with y upwards.
 */
#include "scene/camera/CameraProjectors.h"

#include "scene/Scene.h"
#include "scene/camera/Camera.h"

#include "CameraTestSupport.h"
#include "GlmPrinters.h"
#include "TestDocument.h"

#include "ICameraProjector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Clip planes whose depths a float view-projection keeps to well within a hundredth of a unit; the
// default 0.1 to 1000 blurs the far plane by about a unit.
void NearAndFar(sCameraState& state)
{
    state.nearZ = 1.0f;
    state.farZ = 100.0f;
}

class CameraProjectors : public ::testing::Test
{
protected:
    CameraProjectors() : m_scene(m_document.GetSceneImpl()), m_camera(m_scene.GetCameraImpl()) {}

    // Each call starts again from the same base state, target (0, 0, 5) at distance 25, so nothing
    // set by an earlier Apply carries over to the next one.
    void Apply(const std::function<void(sCameraState&)>& change)
    {
        sCameraState state = InitCameraState(glm::vec3(0.0f, 0.0f, 5.0f), 25.0f);
        change(state);
        m_camera.ApplyState(state);
    }

    // The direction is kept as the projector returns it, not normalised: for a perspective ray,
    // origin + direction is a point on the far plane.
    struct sRay
    {
        glm::vec3 origin{0.0f};
        glm::vec3 direction{0.0f};

        // The ray's point at a depth along the camera's view axis.
        glm::vec3 AtDepth(const glm::vec3& eye, const glm::vec3& axis, float depth) const
        {
            // The depth still to go along the axis, divided by the depth one whole direction
            // covers, so the direction's length cancels out. With the origin 1 deep and a
            // direction spanning 99, depth 10 gives t = 9 / 99. A direction at right angles to the
            // axis would divide by zero.
            const float t = (depth - glm::dot(origin - eye, axis)) / glm::dot(direction, axis);
            return origin + t * direction;
        }
    };

    sRay Ray(const glm::vec2& imagePoint, const glm::vec2* lensSample = nullptr)
    {
        sRay ray;
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value. After a failure the caller still gets a ray, zero unless the projector
        // wrote to it.
        EXPECT_TRUE(m_camera.GetProjector()->GenerateRay(ray.origin, ray.direction, imagePoint, lensSample));
        return ray;
    }

    // Must stay the first member: the scene reference is taken from the document and the camera
    // reference from the scene, in order of declaration, and both refer to objects reached through
    // the document.
    TestDocument m_document;
    Scene& m_scene;
    Camera& m_camera;
};

} // namespace

TEST_F(CameraProjectors, FactoryMakesOneProjectorPerProjectionAndNullForOtherValues)
{
    for (int projection : {int(CameraProjectionPerspective), int(CameraProjectionOrthographic)}) {
        SCOPED_TRACE(projection);
        std::unique_ptr<ICameraProjector> projector(CreateCameraProjector(projection));
        // Fatal, since the next line dereferences the projector.
        ASSERT_TRUE(projector);
        EXPECT_EQ(projector->GetProjectionType(), projection);
    }
    for (int projection : {2, -1}) {
        SCOPED_TRACE(projection);
        std::unique_ptr<ICameraProjector> projector(CreateCameraProjector(projection));
        EXPECT_FALSE(projector);
    }
}

TEST_F(CameraProjectors, PerspectiveCentreRayRunsAlongTheViewAxisFromNearToFar)
{
    Apply(NearAndFar);
    const glm::vec3 eye = m_camera.GetEye();
    const glm::vec3 axis = ViewAxis(m_camera);
    const sRay ray = Ray(glm::vec2(0.5f, 0.5f));
    ExpectVec3Near(ray.origin, eye + 1.0f * axis, 1e-4f);
    // The tolerance is a hundred times that of the near point, because rounding in the matrices
    // shows most at the far plane.
    ExpectVec3Near(ray.origin + ray.direction, eye + 100.0f * axis, 1e-2f);
    ExpectVec3Near(glm::normalize(ray.direction), axis, 1e-4f);

    // Image (0, 0) is the top-left corner.
    const sRay corner = Ray(glm::vec2(0.0f, 0.0f));
    // Only the signs of the sideways parts are checked: the ray must lean to the left and upwards,
    // which catches a mirrored or flipped image axis without depending on the field of view.
    EXPECT_LT(glm::dot(corner.direction, ViewRight(m_camera)), 0.0f);
    EXPECT_GT(glm::dot(corner.direction, ViewUp(m_camera)), 0.0f);
}

TEST_F(CameraProjectors, DepthOfFieldRaysOfOneImagePointMeetAtTheFocusDistance)
{
    constexpr float Focus = 10.0f;
    const auto withLens = [](bool depthOfField) {
        return [depthOfField](sCameraState& state) {
            NearAndFar(state);
            state.depthOfField = depthOfField;
            state.fStop = 2.0f;
            state.focusDistance = Focus;
        };
    };
    const glm::vec2 imagePoint(0.3f, 0.6f);
    // The pinhole ray gives the reference: the point it reaches at depth 10 is where the rays from
    // all lens samples must cross. The eye and axis read here stay valid below, since the second
    // Apply changes only the lens switch.
    Apply(withLens(false));
    const glm::vec3 eye = m_camera.GetEye();
    const glm::vec3 axis = ViewAxis(m_camera);
    const sRay plain = Ray(imagePoint);
    const glm::vec3 focusPoint = plain.AtDepth(eye, axis, Focus);

    Apply(withLens(true));
    // Depth of field is on here, but without a sample the ray has to be the pinhole ray again.
    const sRay withoutSample = Ray(imagePoint, nullptr);
    ExpectVec3Near(withoutSample.origin, plain.origin, 1e-4f);
    ExpectVec3Near(withoutSample.direction, plain.direction, 1e-2f);

    const std::vector<glm::vec2> samples = {{0.5f, -0.3f}, {-0.7f, 0.2f}, {0.1f, 0.9f}};
    for (const glm::vec2& sample : samples) {
        SCOPED_TRACE(testing::PrintToString(sample));
        const sRay ray = Ray(imagePoint, &sample);
        // Without this check the test would also pass if the sample were ignored, because the
        // plain ray goes through the focus point by definition.
        EXPECT_GT(glm::length(ray.origin - plain.origin), 1e-3f) << "the sample moves the ray on the lens";
        ExpectVec3Near(ray.AtDepth(eye, axis, Focus), focusPoint, 1e-3f);
    }
}

TEST_F(CameraProjectors, FocusAtTheFarPlaneGivesFiniteRays)
{
    // The lens formula divides by the distance between the far plane's centre and the focus. The distance the
    // projector measures may differ from this one in the last bits: try every float around it.
    const sRay centre = Ray(glm::vec2(0.5f, 0.5f));
    // Origin + direction of the centre ray is the far plane's centre, so this is its distance from
    // the eye with the same rounding that a projected ray carries.
    const float farDistance = glm::length(centre.origin + centre.direction - m_camera.GetEye());
    std::vector<float> focusDistances = {1000.0f};
    float below = farDistance;
    float above = farDistance;
    for (int step = 0; step < 64; ++step) {
        // The second argument of nextafter only sets the direction; each call moves by one
        // representable float. Just below 1000 these lie 2^-14 apart, so 64 steps reach about
        // 0.004 to either side. With 1000 itself and the measured distance the list holds 130
        // values.
        below = std::nextafter(below, 0.0f);
        above = std::nextafter(above, 2000.0f);
        focusDistances.insert(focusDistances.end(), {below, above});
    }
    focusDistances.push_back(farDistance);

    const glm::vec2 sample(0.5f, 0.5f);
    for (float focus : focusDistances) {
        Apply([focus](sCameraState& state) {
            state.depthOfField = true;
            state.focusDistance = focus;
        });
        // The cast gives both list elements the same pointer type; a bare nullptr would keep the
        // list's type from being deduced.
        for (const glm::vec2* lens : {&sample, static_cast<const glm::vec2*>(nullptr)}) {
            const sRay ray = Ray(glm::vec2(0.2f, 0.7f), lens);
            // Fatal, so that the first bad focus distance ends the test instead of reporting up to
            // 260 rays. A division by zero would show up here as infinity or NaN.
            ASSERT_TRUE(IsFiniteVector(ray.origin) && IsFiniteVector(ray.direction))
                << "focus " << focus << (lens ? " with" : " without") << " a lens sample";
        }
    }
}

TEST_F(CameraProjectors, PointsBehindTheEyeOrOnTheNearPlaneDoNotProject)
{
    // Eye at (10, 0, 5) looking along -x, near plane at a binary fraction so that the depths are exact.
    Apply([](sCameraState& state) {
        state.distance = 10.0f;
        state.yaw = 0.0f;
        state.pitch = 0.0f;
        state.nearZ = 0.25f;
    });
    // The points below are worked out by hand for this eye, so its position is confirmed first.
    ExpectVec3Near(m_camera.GetEye(), glm::vec3(10.0f, 0.0f, 5.0f), 1e-5f);
    ICameraProjector* projector = m_camera.GetProjector();

    struct Row
    {
        const char* name;
        glm::vec3 point;
    };
    // Depth here is 10 - x: -2 for the first point, 0 for the second, where the perspective
    // division has no result, and exactly 0.25 for the third, which shows that the near plane
    // itself is excluded.
    const Row rows[] = {
        {"Behind", {12.0f, 0.0f, 5.0f}},
        {"BesideTheEye", {10.0f, 3.0f, 5.0f}},
        {"OnTheNearPlane", {9.75f, 0.0f, 5.0f}},
    };
    for (const Row& row : rows) {
        for (bool clip : {false, true}) {
            SCOPED_TRACE(testing::Message() << row.name << (clip ? " clipped" : " unclipped"));
            // A start value outside the -1 to 1 range, so that any write to the output is noticed
            // even when the call returns false.
            glm::vec2 position(7.0f, -7.0f);
            EXPECT_FALSE(projector->ProjectPoint(position, row.point, clip));
            EXPECT_EQ(position, glm::vec2(7.0f, -7.0f)) << "left untouched";
        }
    }

    glm::vec2 position(7.0f, -7.0f);
    // Depth 0.5, twice the near distance, and on the view axis, hence the position (0, 0).
    EXPECT_TRUE(projector->ProjectPoint(position, glm::vec3(9.5f, 0.0f, 5.0f), true)) << "just beyond the near plane";
    EXPECT_NEAR(position.x, 0.0f, 1e-5f);
    EXPECT_NEAR(position.y, 0.0f, 1e-5f);
}

TEST_F(CameraProjectors, OnlyClippingRefusesPointsInFrontOutsideTheView)
{
    const glm::vec3 eye = m_camera.GetEye();
    const glm::vec3 axis = ViewAxis(m_camera);
    const glm::vec3 right = ViewRight(m_camera);
    const glm::vec3 up = ViewUp(m_camera);
    struct Row
    {
        const char* name;
        glm::vec3 point;
        bool inside;
    };
    // All four points lie in front of the eye; the last three each leave the view through a
    // different side. The far plane counts as such a side only when clipping is asked for.
    const Row rows[] = {
        {"Target", m_camera.GetTargetParameter()->GetValue(), true},
        {"FarToTheRight", eye + 10.0f * axis + 100.0f * right, false},
        {"FarBelow", eye + 10.0f * axis - 100.0f * up, false},
        {"BeyondTheFarPlane", eye + 2000.0f * axis, false},
    };
    ICameraProjector* projector = m_camera.GetProjector();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        glm::vec2 unclipped(7.0f, -7.0f);
        ASSERT_TRUE(projector->ProjectPoint(unclipped, row.point, false));
        glm::vec2 clipped(7.0f, -7.0f);
        EXPECT_EQ(projector->ProjectPoint(clipped, row.point, true), row.inside);
        if (row.inside) {
            // Clipping decides only whether a point is accepted; the position of an accepted point
            // has to be identical, hence no tolerance.
            EXPECT_EQ(clipped, unclipped);
            EXPECT_NEAR(unclipped.x, 0.0f, 1e-5f);
            EXPECT_NEAR(unclipped.y, 0.0f, 1e-5f);
        } else {
            EXPECT_EQ(clipped, glm::vec2(7.0f, -7.0f));
        }
    }

    glm::vec2 position;
    // The rows show that these points are accepted unclipped; here the sides are checked too.
    // Right gives x above 1 and below gives y under -1, so y runs upwards, unlike in image points.
    ASSERT_TRUE(projector->ProjectPoint(position, eye + 10.0f * axis + 100.0f * right, false));
    EXPECT_GT(position.x, 1.0f);
    ASSERT_TRUE(projector->ProjectPoint(position, eye + 10.0f * axis - 100.0f * up, false));
    EXPECT_LT(position.y, -1.0f);
}

TEST_F(CameraProjectors, OrthographicRaysShareOneDirectionAndStartOnTheViewsRectangle)
{
    Apply([](sCameraState& state) {
        state.projection = CameraProjectionOrthographic;
        // Switched on so that the comparison with and without a lens sample at the end means
        // something.
        state.depthOfField = true;
    });
    ASSERT_EQ(m_camera.GetProjector()->GetProjectionType(), int(CameraProjectionOrthographic));
    const glm::vec3 eye = m_camera.GetEye();
    const glm::vec3 axis = ViewAxis(m_camera);
    const glm::vec3 right = ViewRight(m_camera);
    const glm::vec3 up = ViewUp(m_camera);
    // The orthographic view shows at the target what the perspective one shows there.
    const float halfHeight = std::tan(20.0f * 0.017453292f) * 25.0f;
    // Half of a 40 degree vertical field of view at distance 25 gives a half height of about 9.1,
    // and the 4:3 aspect a half width of about 12.13.
    const float halfWidth = halfHeight * 4.0f / 3.0f;

    struct Row
    {
        const char* name;
        glm::vec2 imagePoint;
        glm::vec2 offset; // from the view axis, in right and up units
    };
    // An image point (x, y) maps to ((2x - 1) * halfWidth, (1 - 2y) * halfHeight): (0.25, 0.75)
    // gives minus one half of each.
    const Row rows[] = {
        {"TopLeft", {0.0f, 0.0f}, {-halfWidth, halfHeight}},
        {"BottomRight", {1.0f, 1.0f}, {halfWidth, -halfHeight}},
        {"Centre", {0.5f, 0.5f}, {0.0f, 0.0f}},
        {"Inside", {0.25f, 0.75f}, {-0.5f * halfWidth, -0.5f * halfHeight}},
    };
    const sRay centre = Ray(glm::vec2(0.5f, 0.5f));
    ExpectVec3Near(glm::normalize(centre.direction), axis, 1e-5f);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const sRay ray = Ray(row.imagePoint, nullptr);
        // Compared without normalising, so the rays must agree in length as well as in direction.
        ExpectVec3Near(ray.direction, centre.direction, 1e-3f);
        EXPECT_NEAR(glm::dot(ray.origin - eye, right), row.offset.x, 1e-3f);
        EXPECT_NEAR(glm::dot(ray.origin - eye, up), row.offset.y, 1e-3f);
        EXPECT_GT(glm::dot(ray.origin - eye, axis), 0.0f) << "in front of the eye";
    }

    // The lens plays no part.
    const glm::vec2 sample(0.5f, 0.5f);
    const sRay withSample = Ray(glm::vec2(0.25f, 0.75f), &sample);
    const sRay withoutSample = Ray(glm::vec2(0.25f, 0.75f), nullptr);
    EXPECT_EQ(withSample.origin, withoutSample.origin);
    EXPECT_EQ(withSample.direction, withoutSample.direction);
}
