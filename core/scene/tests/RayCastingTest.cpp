/*
 * Checks rays from their making to their result: built from viewport points or segments, cast into
 * Embree scenes, and read back as hits, mesh nodes or transmission. The fixture's tests work on a
 * document's scene, which holds no cube until AddCube enters one. Where the processor is x86-64, a
 * filter function also observes the floating-point mode during a cast. The last test is
 * independent of rays and checks the folding of texture coordinates.
 */
#include "scene/raycast/RayHit.h"
#include "scene/Scene.h"
#include "scene/raycast/TexCoordWrap.h"
#include "scene/camera/Camera.h"

#include "CameraTestSupport.h"
#include "EmbreeTestScene.h"
#include "GlmPrinters.h"
#include "TestDocument.h"

#include "IScalarParameter.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace {

constexpr float Near = 0.1f;
constexpr float Far = 100.0f;

// A camera at (0.5, 0.5, -5) looking along +z at the middle of the unit cube, 45 degrees of field of view.
const glm::vec3 Eye(0.5f, 0.5f, -5.0f);

// Independent of the document's camera, so expected values can be worked out by hand: the middle
// of the near plane lies at z = -5 + 0.1 = -4.9.
glm::mat4 InverseViewProjection()
{
    const glm::mat4 view = glm::lookAt(Eye, glm::vec3(0.5f, 0.5f, 0.5f), glm::vec3(0.0f, 1.0f, 0.0f));
    const glm::mat4 projection = glm::perspective(glm::radians(45.0f), 1.0f, Near, Far);
    return glm::inverse(projection * view);
}

void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance)
{
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(actual[axis], expected[axis], tolerance) << "axis " << axis;
}

glm::vec3 Origin(const sRayHit& ray)
{
    return glm::vec3(ray.rayHit.ray.org_x, ray.rayHit.ray.org_y, ray.rayHit.ray.org_z);
}

glm::vec3 Direction(const sRayHit& ray)
{
    return glm::vec3(ray.rayHit.ray.dir_x, ray.rayHit.ray.dir_y, ray.rayHit.ray.dir_z);
}

class RayCasting : public ::testing::Test
{
protected:
    RayCasting() : m_scene(m_document.GetSceneImpl()) {}
    ~RayCasting() override
    {
        // Drops the fixture's own reference while the document still exists, since members are
        // destroyed after this body. Tests that never call AddCube leave the pointer null.
        if (m_cube)
            rtcReleaseScene(m_cube);
    }

    // A unit cube entered into the document's ray scene the way a mesh node enters its geometry, committed
    // by the end of a geometric modification.
    void AddCube(void* userData)
    {
        // The handle is overwritten without a release, so a test may call AddCube only once.
        m_cube = EmbreeTestScene::MakeUnitCube(m_scene.GetRayDevice());
        m_scene.LockScene(SceneModificationGeometry);
        EmbreeTestScene::AttachInstance(m_scene.GetRayDevice(), m_scene.GetRayScene(), m_cube, glm::mat4(1.0f),
                                        userData);
        m_scene.UnlockScene(SceneModificationGeometry);
    }

    TestDocument m_document;
    Scene& m_scene;
    RTCScene m_cube = nullptr;
};

} // namespace

TEST_F(RayCasting, ViewportRayStartsOnTheNearPlaneAndSpansTheView)
{
    sRayHit ray;
    // A stale value, to show that MakeViewportRay resets the field to 0.
    ray.occlusion = 1;
    MakeViewportRay(ray, InverseViewProjection(), 0.0f, 0.0f);

    ExpectNear(Origin(ray), Eye + glm::vec3(0.0f, 0.0f, Near), 1e-4f);
    ExpectNear(Direction(ray), glm::vec3(0.0f, 0.0f, 1.0f), 1e-5f);
    // The direction has unit length and the origin is already on the near plane, so the reach is
    // 100 - 0.1 = 99.9 and not 100.
    EXPECT_NEAR(ray.rayHit.ray.tfar, Far - Near, 1e-2f);
    EXPECT_EQ(ray.rayHit.ray.tnear, 0.0f);
    EXPECT_EQ(ray.rayHit.ray.mask, ~0u);
    // Embree leaves geomID untouched on a miss, so it has to start out invalid for a hit to be
    // recognised.
    EXPECT_EQ(ray.rayHit.hit.geomID, RTC_INVALID_GEOMETRY_ID);
    EXPECT_EQ(ray.rayHit.hit.primID, RTC_INVALID_GEOMETRY_ID);
    EXPECT_EQ(ray.occlusion, 0);
}

TEST_F(RayCasting, ViewportPointsAndRaysGoThroughTheDocumentsCamera)
{
    Camera& camera = m_scene.GetCameraImpl();
    // Two views: the new document's, and the one after an orbit.
    for (int view = 0; view < 2; ++view) {
        SCOPED_TRACE(view);
        if (view == 1)
            camera.Orbit(40.0f, 25.0f);
        // Read after the orbit, so the expectations follow the view under test.
        const glm::vec3 eye = camera.GetEye();
        const glm::vec3 axis = ViewAxis(camera);
        const float nearZ = camera.GetNearZParameter()->GetValue();
        const float farZ = camera.GetFarZParameter()->GetValue();

        ExpectNear(m_scene.Unproject(0.0f, 0.0f, -1.0f), eye + nearZ * axis, 1e-4f);
        // A float view-projection from 0.1 to 1000 keeps the far plane's depth only to a unit or so.
        const glm::vec3 farPoint = m_scene.Unproject(0.0f, 0.0f, 1.0f);
        // The far point is split into depth along the axis, which gets the loose tolerance, and
        // distance from the axis, which stays exact enough for a tight one.
        EXPECT_NEAR(glm::dot(farPoint - eye, axis), farZ, 5.0f);
        EXPECT_NEAR(glm::length(glm::cross(farPoint - eye, axis)), 0.0f, 1e-2f) << "on the view axis";

        sRayHit ray;
        m_scene.MakeViewportRay(ray, 0.0f, 0.0f);
        ExpectNear(Origin(ray), eye + nearZ * axis, 1e-4f);
        ExpectNear(Direction(ray), axis, 1e-4f);
        EXPECT_NEAR(ray.rayHit.ray.tfar, farZ - nearZ, 5.0f);
    }
}

TEST_F(RayCasting, AHitResolvesToTheInstancesMeshNode)
{
    // Only the address matters: it goes in as the instance's user data and is compared with
    // hitMeshNode as a plain pointer.
    int marker = 0;
    AddCube(&marker);

    sRayHit through;
    MakeViewportRay(through, InverseViewProjection(), 0.0f, 0.0f);
    ASSERT_TRUE(m_scene.IntersectRay(through));
    EXPECT_EQ(static_cast<void*>(through.hitMeshNode), static_cast<void*>(&marker));
    EXPECT_LT(through.rayHit.hit.primID, 2u) << "a triangle of the face at z = 0";
    // The face at z = 0 is 5 units from the eye, but the distance counts from the near plane: 5 -
    // 0.1 = 4.9.
    EXPECT_NEAR(through.rayHit.ray.tfar, 5.0f - Near, 1e-3f);
    // Barycentric coordinates of a point inside a triangle are not negative and add up to at most
    // 1.
    EXPECT_GE(through.rayHit.hit.u, 0.0f);
    EXPECT_GE(through.rayHit.hit.v, 0.0f);
    EXPECT_LE(through.rayHit.hit.u + through.rayHit.hit.v, 1.0f);
    EXPECT_EQ(through.hitGeometry, nullptr);

    sRayHit beside;
    // At the front face, 5 units away, half the view is 5 * tan(22.5°), about 2.07. The ray passes
    // 0.9 * 2.07, about 1.86, off the centre on both axes, while the cube reaches only 0.5.
    MakeViewportRay(beside, InverseViewProjection(), 0.9f, 0.9f);
    EXPECT_FALSE(m_scene.IntersectRay(beside));
    EXPECT_EQ(beside.hitMeshNode, nullptr);
}

TEST_F(RayCasting, TransmissionIsWholeThroughEmptySpaceAndStopsAtAnInstanceWithoutNode)
{
    sRayHit ray;
    MakeSegmentRay(ray, Eye, Eye + glm::vec3(0.0f, 0.0f, 1.0f));
    ray.occlusion = 1;
    EXPECT_EQ(m_scene.TraceTransmission(ray, 20.0f), 1.0f);

    AddCube(nullptr);
    // Built afresh so that nothing of the first cast carries over into the second.
    MakeSegmentRay(ray, Eye, Eye + glm::vec3(0.0f, 0.0f, 1.0f));
    ray.occlusion = 1;
    // The result is 1 with or without the cube, so it cannot tell a hit from a miss. The geomID
    // checked next does.
    EXPECT_EQ(m_scene.TraceTransmission(ray, 20.0f), 1.0f);
    EXPECT_NE(ray.rayHit.hit.geomID, RTC_INVALID_GEOMETRY_ID) << "the cube was hit";
    EXPECT_EQ(ray.hitMeshNode, nullptr);
}

#if defined(__x86_64__) || defined(_M_X64)
namespace {

constexpr unsigned FlushModes = 0x8040; // flush-to-zero and denormals-are-zero
constexpr unsigned Default = 0x1f80;    // every exception masked, round to nearest

// What a filter saw during a cast.
struct sObservedCast
{
    unsigned control = 0;
    const sRayHit* record = nullptr;
};

// The cast to sRayContext relies on Embree's context lying at the start of that struct. The valid
// mask is left alone, so the hit is accepted.
void ObserveCast(const RTCFilterFunctionNArguments* arguments)
{
    auto* observed = static_cast<sObservedCast*>(arguments->geometryUserPtr);
    observed->control = _mm_getcsr();
    observed->record = reinterpret_cast<const sRayContext*>(arguments->context)->record;
}

// One triangle in the plane z = 0 around the origin, its filter writing what it sees into observed.
RTCScene MakeObservingScene(RTCDevice device, sObservedCast& observed)
{
    RTCScene scene = rtcNewScene(device);
    RTCGeometry triangle = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    // Four floats per vertex: Embree loads 16 bytes from the last one.
    auto* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(triangle, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                                 4 * sizeof(float), 3));
    // The corners enclose the origin, so a ray along the z axis goes through the inside. The
    // fourth float of each row is padding.
    const float corners[3][4] = {{-1.0f, -1.0f, 0.0f, 0.0f}, {3.0f, -1.0f, 0.0f, 0.0f}, {0.0f, 3.0f, 0.0f, 0.0f}};
    std::copy(&corners[0][0], &corners[0][0] + 12, vertices);
    auto* indices = static_cast<unsigned*>(rtcSetNewGeometryBuffer(triangle, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                                                   3 * sizeof(unsigned), 1));
    indices[0] = 0;
    indices[1] = 1;
    indices[2] = 2;
    // Embree keeps the bare pointer, so observed has to outlive the casts into this scene.
    rtcSetGeometryUserData(triangle, &observed);
    rtcSetGeometryIntersectFilterFunction(triangle, ObserveCast);
    rtcCommitGeometry(triangle);
    rtcAttachGeometry(scene, triangle);
    // The scene holds its own reference after the attach, so the local one can go.
    rtcReleaseGeometry(triangle);
    rtcCommitScene(scene);
    return scene;
}

} // namespace

TEST_F(RayCasting, CastsFlushDenormalsAndGiveTheCallersModeBack)
{
    sObservedCast observed;
    RTCScene triangle = MakeObservingScene(m_scene.GetRayDevice(), observed);
    AddCube(nullptr);
    const unsigned saved = _mm_getcsr();
    // The second round starts with the flush bits already set. Code that merely cleared them after
    // a cast would pass the first round and fail this one.
    for (const unsigned control : {Default, Default | FlushModes}) {
        SCOPED_TRACE(control);
        _mm_setcsr(control);
        // Assigned in place, because the geometry's user data points at this very object. Clearing
        // it keeps the first round's record from satisfying the second.
        observed = sObservedCast();
        sRayHit ray;
        MakeSegmentRay(ray, glm::vec3(0.0f, 0.0f, -1.0f), glm::vec3(0.0f, 0.0f, 1.0f));
        CastRay(triangle, ray);
        const unsigned afterCast = _mm_getcsr();

        MakeSegmentRay(ray, Eye, Eye + glm::vec3(0.0f, 0.0f, 1.0f));
        m_scene.IntersectRay(ray);
        const unsigned afterIntersect = _mm_getcsr();
        ray.occlusion = 1;
        m_scene.TraceTransmission(ray, 20.0f);
        const unsigned afterTransmission = _mm_getcsr();
        // The modes were read into locals first, so the test's own mode is back before the
        // expectations run.
        _mm_setcsr(saved);

        EXPECT_EQ(observed.record, &ray) << "the filter ran, reaching the record";
        EXPECT_EQ(observed.control & FlushModes, FlushModes);
        // The whole control register is compared here, not just the two flush bits.
        EXPECT_EQ(afterCast, control);
        EXPECT_EQ(afterIntersect, control);
        EXPECT_EQ(afterTransmission, control);
    }
    rtcReleaseScene(triangle);
}
#endif

// Repeat keeps the fraction, while mirror runs backwards in every other period: 1.25 repeats to
// 0.25 but mirrors to 2 - 1.25 = 0.75. In even periods both agree, as with 2.3, which gives 0.3.
// An input of exactly 1 stays 1 in both and does not fold to 0.
TEST(TexCoordWrap, MirrorAndRepeatFoldCoordinatesIntoTheUnitRange)
{
    struct Row
    {
        const char* name;
        float input;
        float mirrored;
        float repeated;
    };
    // clang-format off
    const Row rows[] = {
        {"AboveOne", 1.25f, 0.75f, 0.25f},
        {"BelowZero", -0.25f, 0.25f, 0.75f},
        {"Zero", 0.0f, 0.0f, 0.0f},
        {"Inside", 0.4f, 0.4f, 0.4f},
        {"One", 1.0f, 1.0f, 1.0f},
        {"SecondPeriod", 2.3f, 0.3f, 0.3f},
        {"SecondPeriodBelowZero", -1.2f, 0.8f, 0.8f},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The wrap functions change their argument in place, so each gets its own copy.
        float mirrored = row.input;
        float repeated = row.input;
        WrapTexCoordMirror(mirrored);
        WrapTexCoordRepeat(repeated);
        // Folding 2.3 to 0.3 keeps the rounding error of the larger number, so the comparison
        // allows a few units in the last place.
        EXPECT_FLOAT_EQ(mirrored, row.mirrored);
        EXPECT_FLOAT_EQ(repeated, row.repeated);
    }
}
