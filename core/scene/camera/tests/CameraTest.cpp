/*
 * Exercises a scene's camera through its parameters, its navigation calls, whole-state loads and
 * its node's matrix, checking the pose, lens and signals that come out. The fixture gives a test a
 * new document, so a case starts from the new-camera view and an empty undo stack unless it
 * changes them. Many cases walk a table of rows on that one camera, so a row either reloads a full
 * state first or sets what it depends on. Edits through SetValue are expected on the document's
 * undo stack, while SetValueNoUndo, ApplyState and most navigation are expected to leave it empty.
 */
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/camera/Camera.h"

#include "CameraTestSupport.h"
#include "GlmPrinters.h"
#include "ProbeNode.h"
#include "QtPrinters.h"
#include "TestDocument.h"

#include "IBooleanParameter.h"
#include "ICameraProjector.h"
#include "IEnumParameter.h"
#include "IScalarParameter.h"
#include "IVec3Parameter.h"
#include "ParameterIds.h"

#include <QSignalSpy>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace {

// Pi divided by 180; dividing an angle in radians by it gives degrees, as the floor test does with
// the result of asin.
constexpr float RadiansPerDegree = 0.017453292f;

// Holds the document and shortcuts into it. GoogleTest builds a new fixture object for each test,
// so limits, floor settings and undo steps left by one test don't reach the next.
class SceneCamera : public ::testing::Test
{
protected:
    // Members are initialised in declaration order, whatever the order written here: the document
    // must exist before the scene is fetched from it, and the scene before the camera.
    SceneCamera() : m_scene(m_document.GetSceneImpl()), m_camera(m_scene.GetCameraImpl()) {}

    QUndoStack& Undo() { return *m_scene.GetUndoStack(); }

    // Sets both switches without undo steps, so tests can still expect an empty stack afterwards.
    // Call it before ApplyState, since the floor is meant to act on the pose being loaded.
    void SetFloor(bool shown, bool obstacle)
    {
        m_scene.GetFloorEnabledParameter()->SetValueNoUndo(shown);
        m_scene.GetFloorObstacleParameter()->SetValueNoUndo(obstacle);
    }

    // The scalar camera parameters the rule tables edit.
    IScalarParameter* Scalar(int id)
    {
        switch (id) {
        case ParameterIds::CameraDistance:
            return m_camera.GetDistanceParameter();
        case ParameterIds::CameraNearZ:
            return m_camera.GetNearZParameter();
        case ParameterIds::CameraFarZ:
            return m_camera.GetFarZParameter();
        case ParameterIds::CameraMinDistance:
            return m_camera.GetMinDistanceParameter();
        case ParameterIds::CameraMaxDistance:
            return m_camera.GetMaxDistanceParameter();
        default:
            // ADD_FAILURE marks the test as failed but carries on, which is what a function with a
            // return value needs, as the fatal macros only work in void functions. Returning the
            // roll parameter gives the caller a pointer it can go on using.
            ADD_FAILURE() << "no scalar for id " << id;
            return m_camera.GetRollParameter();
        }
    }

    // Undoable edits, as a panel makes them, so that the camera's rules run.
    void Edit(const std::vector<std::pair<int, float>>& edits)
    {
        // Edits run strictly in the order listed, and a rule triggered by one edit sees only the
        // values set so far. Swapping the pairs of a row can therefore change its result.
        for (const auto& [id, value] : edits)
            Scalar(id)->SetValue(value);
    }

    // Must stay declared above the two references, which are taken from it during construction.
    TestDocument m_document;
    Scene& m_scene;
    Camera& m_camera;
};

// The default view with the given changes.
sCameraState DefaultState(const std::function<void(sCameraState&)>& change = {})
{
    // Target 5 units up and distance 25, the same figures a new camera is expected to report.
    sCameraState state = InitCameraState(glm::vec3(0.0f, 0.0f, 5.0f), 25.0f);
    // The default argument is an empty std::function, and calling one throws
    // std::bad_function_call, so it is tested first.
    if (change)
        change(state);
    return state;
}

// Applies the perspective divide, so points inside the view land between -1 and 1 on both axes
// with y pointing up. The point must not lie in the plane through the eye, where w is 0 for a
// perspective view.
glm::vec2 ProjectToDevice(const glm::mat4& viewProjection, const glm::vec3& point)
{
    const glm::vec4 clip = viewProjection * glm::vec4(point, 1.0f);
    return glm::vec2(clip) / clip.w;
}

} // namespace

TEST_F(SceneCamera, NewCameraLooksAtTheDefaultTargetFromTheFront)
{
    EXPECT_EQ(m_camera.GetTargetParameter()->GetValue(), glm::vec3(0.0f, 0.0f, 5.0f));
    EXPECT_FLOAT_EQ(m_camera.GetDistanceParameter()->GetValue(), 25.0f);
    EXPECT_FLOAT_EQ(m_camera.GetYawParameter()->GetValue(), 270.0f);
    EXPECT_FLOAT_EQ(m_camera.GetPitchParameter()->GetValue(), 10.0f);
    EXPECT_FLOAT_EQ(m_camera.GetRollParameter()->GetValue(), 0.0f);
    EXPECT_FLOAT_EQ(m_camera.GetFieldOfViewParameter()->GetValue(), 40.0f);
    EXPECT_FLOAT_EQ(m_camera.GetAspectParameter()->GetValue(), 4.0f / 3.0f);
    EXPECT_FLOAT_EQ(m_camera.GetNearZParameter()->GetValue(), 0.1f);
    EXPECT_FLOAT_EQ(m_camera.GetFarZParameter()->GetValue(), 1000.0f);
    EXPECT_FLOAT_EQ(m_camera.GetMaxDistanceParameter()->GetValue(), 500.0f);
    EXPECT_FLOAT_EQ(m_camera.GetSensitivityParameter()->GetValue(), 100.0f);
    EXPECT_EQ(m_camera.GetProjectionParameter()->GetValue(), int(CameraProjectionPerspective));
    // Follows from the values above: with yaw 270 and pitch 10, y is -25 * cos(10°) = -24.62 and z
    // is 5 + 25 * sin(10°) = 9.34.
    ExpectVec3Near(m_camera.GetEye(), glm::vec3(0.0f, -24.62f, 9.34f), 0.01f);

    sCameraState expected = DefaultState();
    // The camera reports its yaw as 270, so the expected state has to carry that same number for
    // the comparison.
    expected.yaw = 270.0f;
    ExpectStatesNear(m_camera.GetState(), expected);

    // ASSERT leaves the test here if there is no projector, before the next line dereferences it.
    ASSERT_TRUE(m_camera.GetProjector());
    EXPECT_EQ(m_camera.GetProjector()->GetProjectionType(), int(CameraProjectionPerspective));

    // The node is the camera's own, outside the tree, and carries the state matrix.
    INode* node = m_camera.GetNode();
    ASSERT_TRUE(node);
    EXPECT_EQ(node->GetName(), QStringLiteral("Camera"));
    EXPECT_EQ(node->GetParent(SceneElementAll), nullptr);
    EXPECT_EQ(m_scene.GetRootNode()->GetChildCount(SceneElementAll), 0u);
    // Composed from the default target, angles, distance and field of view, so a node matrix that
    // lags behind the parameters shows up as a mismatch.
    const glm::mat4 stateMatrix =
        m_camera.ComposeStateMatrix(glm::vec3(0.0f, 0.0f, 5.0f), glm::vec3(270.0f, 10.0f, 0.0f), 25.0f, 40.0f);
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            EXPECT_NEAR(node->GetLocalMatrix()[column][row], stateMatrix[column][row], 1e-4f) << column << row;
    // Building the document and its camera must not leave anything for the user to undo.
    EXPECT_EQ(Undo().count(), 0);
}

// The yaw is first brought into one turn (370 becomes 10, -90 becomes 270) and then, if outside
// the limits, moved to the limit that is nearer around the circle. A lower limit above the upper
// one describes a range through 0: 300 to 60 contains 20, while 250 is 50 away from 300 but 190
// away from 60 and so gives 300. Equal limits switch the check off.
TEST_F(SceneCamera, SetYawNormalisesAndHoldsTheLimits)
{
    struct Row
    {
        const char* name;
        float minYaw;
        float maxYaw;
        float input;
        float expected;
    };
    // clang-format off
    const Row rows[] = {
        {"AboveAFullTurn",      0,   360, 370,  10},
        {"Negative",            0,   360, -90,  270},
        {"AboveTheRange",       30,  90,  100,  90},
        {"BelowTheRange",       30,  90,  10,   30},
        {"NearerTheUpperLimit", 30,  90,  200,  90},
        {"WrappingNearerUpper", 300, 60,  100,  60},
        {"WrappingNearerLower", 300, 60,  250,  300},
        {"WrappingInside",      300, 60,  20,   20},
        {"EqualLimitsPass",     45,  45,  100,  100},
        {"EqualLimitsPassAll",  45,  45,  200,  200},
    };
    // clang-format on
    for (const Row& row : rows) {
        // Adds the row's name to failure messages, since the expectations below sit on the same
        // lines for every row.
        SCOPED_TRACE(row.name);
        // Both limits are rewritten for each row, so no row inherits the range of the one before.
        m_camera.GetMinYawParameter()->SetValueNoUndo(row.minYaw);
        m_camera.GetMaxYawParameter()->SetValueNoUndo(row.maxYaw);
        m_camera.SetYaw(row.input);
        EXPECT_NEAR(m_camera.GetYawParameter()->GetValue(), row.expected, 1e-4f);
    }
    EXPECT_EQ(Undo().count(), 0);
}

// Pins down what happens when the minimum (10) is above the maximum (5). The lower limit wins for
// inputs up to and including 10, and anything above 10 gives 5, so -60 ends at 10 and 80 ends at
// 5. Checking the upper limit first would turn the input 10 into 5.
TEST_F(SceneCamera, SetPitchWithCrossedLimitsGivesTheLowerUpToItAndTheUpperAbove)
{
    m_camera.GetMinPitchParameter()->SetValueNoUndo(10.0f);
    m_camera.GetMaxPitchParameter()->SetValueNoUndo(5.0f);
    struct Row
    {
        float input;
        float expected;
    };
    // 10 and 10.5 sit on either side of the switch from one limit to the other.
    const Row rows[] = {{-60.0f, 10.0f}, {5.0f, 10.0f}, {10.0f, 10.0f}, {10.5f, 5.0f}, {80.0f, 5.0f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.input);
        m_camera.SetPitch(row.input);
        EXPECT_FLOAT_EQ(m_camera.GetPitchParameter()->GetValue(), row.expected);
    }
}

// Two rules show in the rows. When the near plane is moved past the far one, the far plane is
// pushed out: near 5 against far 3 gives far 5.1. When the far plane is moved too far out, the
// near plane follows: far 100000 lifts the near plane to 1, a ratio of 100000. The plane just
// edited keeps its value in both cases.
TEST_F(SceneCamera, ClipRuleKeepsTheFarPlaneBeyondTheNearOne)
{
    namespace Ids = ParameterIds;
    struct Row
    {
        const char* name;
        std::vector<std::pair<int, float>> edits;
        float nearZ;
        float farZ;
    };
    const Row rows[] = {
        {"NearBeyondFar", {{Ids::CameraFarZ, 3.0f}, {Ids::CameraNearZ, 5.0f}}, 5.0f, 5.1f},
        {"FarTooFarFromNear", {{Ids::CameraFarZ, 100000.0f}}, 1.0f, 100000.0f},
        {"WithinTheRules", {{Ids::CameraNearZ, 0.5f}, {Ids::CameraFarZ, 2000.0f}}, 0.5f, 2000.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Puts the default lens back, as the first row would otherwise leave its planes at 5 and
        // 5.1 for the next one.
        m_camera.ApplyState(DefaultState());
        Edit(row.edits);
        // The tolerance scales with the value, because the planes compared range from 0.5 to
        // 100000 and one fixed margin would not suit both.
        EXPECT_NEAR(m_camera.GetNearZParameter()->GetValue(), row.nearZ, 1e-4f * row.nearZ);
        EXPECT_NEAR(m_camera.GetFarZParameter()->GetValue(), row.farZ, 1e-4f * row.farZ);
    }
}

// The upper bound is the smaller of the maximum distance and half the far plane. A far plane of
// 600 caps 450 at 300, while with 2000 the half is 1000 and the maximum of 500 decides. The bound
// is applied again when the far plane itself is edited, so a distance of 400 drops to 300 once the
// far plane comes in to 600.
TEST_F(SceneCamera, DistanceIsHeldToItsLimitsAndHalfTheFarPlane)
{
    namespace Ids = ParameterIds;
    struct Row
    {
        const char* name;
        std::vector<std::pair<int, float>> edits;
        float distance;
    };
    const Row rows[] = {
        {"HalfTheFarPlane", {{Ids::CameraFarZ, 600.0f}, {Ids::CameraDistance, 450.0f}}, 300.0f},
        {"MaximumDistance", {{Ids::CameraFarZ, 2000.0f}, {Ids::CameraDistance, 800.0f}}, 500.0f},
        {"MinimumDistance", {{Ids::CameraMinDistance, 10.0f}, {Ids::CameraDistance, 5.0f}}, 10.0f},
        {"FarPlaneEditPullsIn", {{Ids::CameraDistance, 400.0f}, {Ids::CameraFarZ, 600.0f}}, 300.0f},
        {"WithinTheLimits", {{Ids::CameraDistance, 120.0f}}, 120.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_camera.ApplyState(DefaultState());
        Edit(row.edits);
        EXPECT_FLOAT_EQ(m_camera.GetDistanceParameter()->GetValue(), row.distance);
    }

    // A whole state is taken as it is.
    m_camera.ApplyState(DefaultState([](sCameraState& state) { state.distance = 800.0f; }));
    EXPECT_FLOAT_EQ(m_camera.GetDistanceParameter()->GetValue(), 800.0f);
}

// A step scales the distance by 1.03 but moves it by no less than 0.5: from 0.1 one step out gives
// 0.6, and from 100 two steps out give 106.09. The focus distance shifts by the change that was
// really made, not by the one asked for.
TEST_F(SceneCamera, ZoomMovesAtLeastHalfAUnitPerStepAndTheFocusWithIt)
{
    struct Row
    {
        const char* name;
        float distance;
        float steps;
        float expected;
    };
    const Row rows[] = {
        {"HalfUnitMinimum", 0.1f, 1.0f, 0.6f},
        {"Closer", 100.0f, -1.0f, 100.0f / 1.03f},
        {"Farther", 100.0f, 2.0f, 100.0f * 1.03f * 1.03f},
        {"HeldToTheMaximumDistance", 490.0f, 2.0f, 500.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_camera.ApplyState(DefaultState([&row](sCameraState& state) {
            state.distance = row.distance;
            // Chosen so that the focus stays above 0 even in the row that zooms in, where the
            // distance shrinks by about 2.91.
            state.focusDistance = 3.0f;
        }));
        m_camera.Zoom(row.steps);
        EXPECT_NEAR(m_camera.GetDistanceParameter()->GetValue(), row.expected, 1e-4f * row.expected);
        EXPECT_NEAR(m_camera.GetFocusDistanceParameter()->GetValue(), 3.0f + row.expected - row.distance,
                    1e-4f * row.expected);
    }
    EXPECT_EQ(Undo().count(), 0);
}

// A sensitivity of 50 halves the input: 20 adds 10 to the yaw of 270, and 10 adds 5 to the pitch
// of 10.
TEST_F(SceneCamera, OrbitTurnsByTheSensitivity)
{
    m_camera.GetSensitivityParameter()->SetValueNoUndo(50.0f);
    m_camera.Orbit(20.0f, 10.0f);
    EXPECT_NEAR(m_camera.GetYawParameter()->GetValue(), 280.0f, 1e-4f);
    EXPECT_NEAR(m_camera.GetPitchParameter()->GetValue(), 15.0f, 1e-4f);
    EXPECT_EQ(Undo().count(), 0);
}

// With the floor both shown and an obstacle, the target is lifted to twice the near distance
// first, and then the pitch is raised until the eye is that high too. The order shows in the row
// that raises both: the target goes from 0 to 1, so a level view, pitch 0, already puts the eye at
// 1. With either switch off the pose is left as loaded.
TEST_F(SceneCamera, FloorRaisesTargetAndEyeOnlyWhenItStopsTheCamera)
{
    constexpr float NearZ = 0.5f; // the floor keeps target and eye 1 unit high
    struct Row
    {
        const char* name;
        bool shown;
        bool obstacle;
        glm::vec3 target;
        float pitch;
        float targetZ;
        float expectedPitch;
    };
    // Solves target z + distance * sin(pitch) = 2 * NearZ for the default target height 5 and
    // distance 25, which is asin(-4 / 25).
    const float eyeAtTheFloor = std::asin((2.0f * NearZ - 5.0f) / 25.0f) / RadiansPerDegree; // about -9.2
    // clang-format off
    const Row rows[] = {
        {"TargetOnTheGround",  true,  true,  {3, 4, 0}, 10,  2 * NearZ, 10},
        {"EyeBelowTheFloor",   true,  true,  {0, 0, 5}, -30, 5,         eyeAtTheFloor},
        {"BothRaised",         true,  true,  {3, 4, 0}, -30, 2 * NearZ, 0},
        {"EyeAboveTheFloor",   true,  true,  {0, 0, 5}, -5,  5,         -5},
        {"FloorHidden",        false, true,  {3, 4, 0}, -30, 0,         -30},
        {"FloorNoObstacle",    true,  false, {3, 4, 0}, -30, 0,         -30},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The floor settings aren't part of what the row loads below, so they are set anew each
        // time and before the state arrives.
        SetFloor(row.shown, row.obstacle);
        m_camera.ApplyState(DefaultState([&row](sCameraState& state) {
            state.target = row.target;
            state.pitch = row.pitch;
            state.nearZ = NearZ;
        }));
        const glm::vec3 target = m_camera.GetTargetParameter()->GetValue();
        EXPECT_FLOAT_EQ(target.x, row.target.x);
        EXPECT_FLOAT_EQ(target.y, row.target.y);
        EXPECT_NEAR(target.z, row.targetZ, 1e-5f);
        EXPECT_NEAR(m_camera.GetPitchParameter()->GetValue(), row.expectedPitch, 1e-3f);
        if (row.shown && row.obstacle) {
            // Checks the eye itself as well as the angle; the small margin allows for rounding
            // when the eye rests exactly on the limit.
            EXPECT_GE(m_camera.GetEye().z, 2.0f * NearZ - 1e-4f);
        }
    }
}

// The matrix carries distance and field of view along with the pose, so one matrix is enough to
// get all of them back. A yaw can't keep its number of turns: 270 returns as -90, -200 as 160 and
// 400 as 40.
TEST_F(SceneCamera, StateMatrixRoundTripKeepsThePoseAndTheYawModulo360)
{
    struct Row
    {
        const char* name;
        glm::vec3 target;
        glm::vec3 yawPitchRoll;
        float distance;
        float fov;
        float yaw; // as it comes back
    };
    // clang-format off
    const Row rows[] = {
        {"DefaultView",      {0, 0, 5},  {270, 10, 0},   25,  40, -90},
        {"RolledAndLowered", {1, 2, 3},  {30, -45, 60},  2,   90, 30},
        {"NegativeYaw",      {-5, 7, 1}, {-200, 80, -120}, 100, 10, 160},
        {"MoreThanATurn",    {0, 0, 0},  {400, 5, 170},  0.5, 1,  40},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const glm::mat4 matrix = m_camera.ComposeStateMatrix(row.target, row.yawPitchRoll, row.distance, row.fov);
        // The outputs start at -1, a value that differs from what the rows expect, so an output
        // that is never written fails the test.
        glm::vec3 target(-1.0f);
        glm::vec3 yawPitchRoll(-1.0f);
        float distance = -1.0f;
        float fov = -1.0f;
        m_camera.DecomposeStateMatrix(matrix, target, yawPitchRoll, distance, fov);
        ExpectVec3Near(target, row.target, 1e-5f);
        EXPECT_NEAR(yawPitchRoll.x, row.yaw, 1e-3f);
        EXPECT_NEAR(yawPitchRoll.y, row.yawPitchRoll.y, 1e-3f);
        EXPECT_NEAR(yawPitchRoll.z, row.yawPitchRoll.z, 1e-3f);
        EXPECT_NEAR(distance, row.distance, 1e-5f * row.distance);
        EXPECT_NEAR(fov, row.fov, 1e-5f * row.fov);
    }
}

// Covers Reset in both situations: with an empty root it returns to the new-camera view, and with
// content it targets the centre of the root's box from 1.5 times the box diagonal, but no closer
// than 1 unit.
TEST_F(SceneCamera, ResetFramesTheRootsBoxOrGivesTheNewCameraView)
{
    // Taken before anything is changed, to serve as the reference for the first Reset.
    const sCameraState fresh = m_camera.GetState();
    m_camera.ApplyState(DefaultState([](sCameraState& state) {
        state.projection = CameraProjectionOrthographic;
        state.target = glm::vec3(7.0f, 8.0f, 9.0f);
        state.fov = 70.0f;
        state.depthOfField = true;
        // Narrow yaw limits are part of the loaded state, so Reset has to restore the limits too
        // and not let them hold back the default yaw of 270.
        state.minYaw = 100.0f;
        state.maxYaw = 120.0f;
    }));
    m_camera.Orbit(5.0f, 5.0f);
    m_camera.Reset();
    ExpectStatesNear(m_camera.GetState(), fresh);
    EXPECT_EQ(m_camera.GetProjector()->GetProjectionType(), int(CameraProjectionPerspective));

    struct Row
    {
        const char* name;
        glm::vec3 min;
        glm::vec3 max;
        glm::vec3 target;
        float distance;
    };
    // The diagonal of a 2 by 2 by 2 box is the square root of 12. For the tiny box, 1.5 diagonals
    // are only about 0.26, so the minimum of 1 applies.
    const Row rows[] = {
        {"Box", {0, 0, 0}, {2, 2, 2}, {1, 1, 1}, 1.5f * std::sqrt(12.0f)}, // about 5.196
        {"TinyBoxAtLeastOneAway", {0, 0, 1}, {0.1f, 0.1f, 1.1f}, {0.05f, 0.05f, 1.05f}, 1.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto* content = new ProbeNode(QStringLiteral("content"), &m_scene);
        content->SetContent(row.min, row.max);
        m_scene.GetRoot().AddChild(content, false);
        // Brings the root's box up to date with the new child before Reset frames it.
        m_scene.GetRoot().UpdateBoundingBoxes();
        m_camera.Reset();

        sCameraState expected = InitCameraState(row.target, row.distance);
        expected.yaw = 270.0f;
        ExpectStatesNear(m_camera.GetState(), expected);
        EXPECT_NEAR(m_camera.GetDistanceParameter()->GetValue(), row.distance, 1e-3f);

        // The node is detached before it is deleted, so the root isn't left with a pointer to
        // freed memory and the next row frames only its own content.
        m_scene.GetRoot().RemoveChild(content, false);
        delete content;
    }
    EXPECT_EQ(Undo().count(), 0);
}

// The eye stays where it is and the camera turns towards the point, so target, angles, distance
// and focus distance change together. They must undo and redo as a single step.
TEST_F(SceneCamera, SetTargetPointKeepsTheEyeAsOneUndoStep)
{
    // A focus of 7 differs from both the old distance of 25 and the new one of about 29.7, so the
    // test can tell that the focus is really overwritten and later brought back.
    m_camera.ApplyState(DefaultState([](sCameraState& state) { state.focusDistance = 7.0f; }));
    const sCameraState before = m_camera.GetState();
    const glm::vec3 eye = m_camera.GetEye();
    const glm::vec3 point(3.0f, 4.0f, 2.0f);

    m_camera.SetTargetPoint(point);
    // Also shows that the ApplyState above added no step of its own.
    EXPECT_EQ(Undo().count(), 1);
    ExpectVec3Near(m_camera.GetEye(), eye, 1e-3f);
    ExpectVec3Near(m_camera.GetTargetParameter()->GetValue(), point, 1e-5f);
    EXPECT_NEAR(m_camera.GetDistanceParameter()->GetValue(), glm::length(eye - point), 1e-3f);
    EXPECT_NEAR(m_camera.GetFocusDistanceParameter()->GetValue(), glm::length(eye - point), 1e-3f);
    ExpectVec3Near(ViewAxis(m_camera), glm::normalize(point - eye), 1e-4f);
    const sCameraState after = m_camera.GetState();

    Undo().undo();
    ExpectStatesNear(m_camera.GetState(), before);
    ExpectVec3Near(m_camera.GetEye(), eye, 1e-4f);
    Undo().redo();
    ExpectStatesNear(m_camera.GetState(), after);
}

// Checks that the projection matrix and the projector follow the parameter through edit and undo,
// and are not just computed on the first change.
TEST_F(SceneCamera, AParameterEditIsOneUndoStepOfTheDocument)
{
    const glm::mat4 projection = m_camera.GetProjectionMatrix();
    m_camera.GetFieldOfViewParameter()->SetValue(60.0f);
    EXPECT_EQ(Undo().count(), 1);
    EXPECT_NE(m_camera.GetProjectionMatrix(), projection) << "the lens follows the edit";

    Undo().undo();
    EXPECT_FLOAT_EQ(m_camera.GetFieldOfViewParameter()->GetValue(), 40.0f);
    EXPECT_EQ(m_camera.GetProjectionMatrix(), projection);

    m_camera.GetProjectionParameter()->SetValue(CameraProjectionOrthographic);
    // A QUndoStack discards the undone steps when a new one is pushed, so the count stays at 1 and
    // doesn't reach 2.
    EXPECT_EQ(Undo().count(), 1) << "the undone edit was dropped";
    EXPECT_EQ(m_camera.GetProjector()->GetProjectionType(), int(CameraProjectionOrthographic));
    Undo().undo();
    EXPECT_EQ(m_camera.GetProjector()->GetProjectionType(), int(CameraProjectionPerspective));
}

// Switching the projection must not make things at the target's depth jump in size. The sample
// point is moved only sideways and up from the target, because points nearer or farther are scaled
// differently by a perspective view and would not match.
TEST_F(SceneCamera, OrthographicViewKeepsTheApparentSizeAtTheTarget)
{
    const glm::vec3 target = m_camera.GetTargetParameter()->GetValue();
    const glm::vec3 offAxis = target + 3.0f * ViewRight(m_camera) + 2.0f * ViewUp(m_camera);
    const glm::vec2 perspective = ProjectToDevice(m_camera.GetViewProjectionMatrix(), offAxis);
    // Guards the comparison below: if the point projected to the centre, the sizes could differ
    // without being noticed.
    ASSERT_GT(perspective.x, 0.1f);
    ASSERT_GT(perspective.y, 0.1f);

    m_camera.GetProjectionParameter()->SetValue(CameraProjectionOrthographic);
    ASSERT_EQ(m_camera.GetProjector()->GetProjectionType(), int(CameraProjectionOrthographic));
    const glm::vec2 orthographic = ProjectToDevice(m_camera.GetViewProjectionMatrix(), offAxis);
    EXPECT_NEAR(orthographic.x, perspective.x, 1e-4f);
    EXPECT_NEAR(orthographic.y, perspective.y, 1e-4f);
    const glm::vec2 centre = ProjectToDevice(m_camera.GetViewProjectionMatrix(), target);
    EXPECT_NEAR(centre.x, 0.0f, 1e-5f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-5f);
}

// Runs the ways of changing the camera one after another on the same object and expects the scene
// to report each. There is no reload between rows, so a row starts from whatever the previous one
// left.
TEST_F(SceneCamera, CameraChangedFollowsEveryChangeOfPoseOrLens)
{
    struct Row
    {
        const char* name;
        std::function<void(Camera&)> change;
    };
    const glm::vec3 pivot(1.0f, 2.0f, 3.0f);
    const Row rows[] = {
        {"ParameterEdit", [](Camera& camera) { camera.GetFieldOfViewParameter()->SetValue(55.0f); }},
        {"ProjectionEdit", [](Camera& camera) { camera.GetProjectionParameter()->SetValue(1); }},
        {"ApplyState", [](Camera& camera) { camera.ApplyState(DefaultState()); }},
        {"SetState",
         [](Camera& camera) { camera.SetState(DefaultState([](sCameraState& state) { state.roll = 20.0f; })); }},
        {"ApplyStateMap", [](Camera& camera) { camera.ApplyStateMap(QVariantMap()); }},
        {"SetStateMap",
         [](Camera& camera) {
             camera.SetStateMap(QVariantMap{{"dist", 30.0f}});
         }},
        {"Orbit", [](Camera& camera) { camera.Orbit(10.0f, 5.0f); }},
        {"Pan", [](Camera& camera) { camera.Pan(0.1f, -0.2f, nullptr); }},
        {"PanAtAPivot", [&pivot](Camera& camera) { camera.Pan(0.1f, -0.2f, &pivot); }},
        {"Zoom", [](Camera& camera) { camera.Zoom(-2.0f); }},
        {"SetTargetPoint", [](Camera& camera) { camera.SetTargetPoint(glm::vec3(1.0f, 1.0f, 1.0f)); }},
        {"SyncFromNode",
         [](Camera& camera) {
             camera.GetNodeImpl().SetLocalMatrix(camera.ComposeStateMatrix(glm::vec3(0, 0, 4), glm::vec3(10, 20, 0),
                                                                           30.0f, 45.0f));
             camera.SyncFromNode();
         }},
        {"Reset", [](Camera& camera) { camera.Reset(); }},
    };
    QSignalSpy changed(&m_scene, &Scene::cameraChanged);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Drops the signals of earlier rows, which would otherwise satisfy the count for a row
        // that emits nothing.
        changed.clear();
        row.change(m_camera);
        // One change may touch several parameters, so more than one signal is accepted.
        EXPECT_GE(changed.count(), 1);
    }
}

// A pan must move the scene by as much as the cursor at one chosen depth: the pivot's if one is
// given, otherwise the target's. The pivot row puts its point 10 beyond the target, 35 from the
// eye plane and not 25; a pan scaled for the target would move it only 25/35 of the way, about
// 0.14 where 0.2 is expected.
TEST_F(SceneCamera, PanKeepsPointsAtThePivotDepthUnderTheCursor)
{
    // dy counts downward, as window coordinates do.
    const glm::vec2 delta(0.2f, -0.1f);
    // Device y points up, so the sign of dy is turned: the cursor moving by -0.1 must shift the
    // point by +0.1.
    const glm::vec2 expectedShift(delta.x, -delta.y);
    struct Row
    {
        const char* name;
        int projection;
        bool withPivot;
        float depthBeyondTarget; // of the point that must follow
    };
    const Row rows[] = {
        {"AtTheTarget", CameraProjectionPerspective, false, 0.0f},
        {"AtAPivot", CameraProjectionPerspective, true, 10.0f},
        {"Orthographic", CameraProjectionOrthographic, false, 5.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_camera.ApplyState(DefaultState([&row](sCameraState& state) { state.projection = row.projection; }));
        const glm::vec3 point = m_camera.GetTargetParameter()->GetValue() + row.depthBeyondTarget * ViewAxis(m_camera) +
                                2.0f * ViewRight(m_camera);
        // Measured before the pan with the same world point, so the difference is due to the
        // camera's movement alone.
        const glm::vec2 before = ProjectToDevice(m_camera.GetViewProjectionMatrix(), point);
        const glm::vec3 axis = ViewAxis(m_camera);

        m_camera.Pan(delta.x, delta.y, row.withPivot ? &point : nullptr);
        const glm::vec2 after = ProjectToDevice(m_camera.GetViewProjectionMatrix(), point);
        EXPECT_NEAR(after.x - before.x, expectedShift.x, 1e-4f);
        EXPECT_NEAR(after.y - before.y, expectedShift.y, 1e-4f);
        // Panning slides the camera without turning it.
        ExpectVec3Near(ViewAxis(m_camera), axis, 1e-5f);
    }
    EXPECT_EQ(Undo().count(), 0);
}

// Reads the pose back from a matrix set on the node from outside. The limits still apply: a pitch
// of 50 comes in against a maximum of 30 and is cut to 30, while the other values pass through
// unchanged.
TEST_F(SceneCamera, SyncFromNodeTakesTheNodesPoseWithinTheLimits)
{
    m_camera.GetMaxPitchParameter()->SetValueNoUndo(30.0f);
    const glm::vec3 target(1.0f, 2.0f, 3.0f);
    Node& node = m_camera.GetNodeImpl();
    node.SetLocalMatrix(m_camera.ComposeStateMatrix(target, glm::vec3(45.0f, 50.0f, 20.0f), 12.0f, 60.0f));

    m_camera.SyncFromNode();
    ExpectVec3Near(m_camera.GetTargetParameter()->GetValue(), target, 1e-4f);
    EXPECT_NEAR(m_camera.GetYawParameter()->GetValue(), 45.0f, 1e-3f);
    EXPECT_NEAR(m_camera.GetPitchParameter()->GetValue(), 30.0f, 1e-3f) << "held to the limit";
    EXPECT_NEAR(m_camera.GetRollParameter()->GetValue(), 20.0f, 1e-3f);
    EXPECT_NEAR(m_camera.GetDistanceParameter()->GetValue(), 12.0f, 1e-4f);
    EXPECT_NEAR(m_camera.GetFieldOfViewParameter()->GetValue(), 60.0f, 1e-3f);

    // The node's matrix follows the clamped pose.
    const glm::mat4 expected = m_camera.ComposeStateMatrix(target, glm::vec3(45.0f, 30.0f, 20.0f), 12.0f, 60.0f);
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            EXPECT_NEAR(node.GetLocalMatrix()[column][row], expected[column][row], 1e-3f) << column << row;
    EXPECT_EQ(Undo().count(), 0);
}

// At distance 0 the eye and the target coincide and there is no direction between them to derive
// angles from. The camera therefore keeps the 270 and 10 it had, not the 45 and 20 used to compose
// the matrix.
TEST_F(SceneCamera, SyncFromNodeAtDistanceZeroKeepsYawAndPitch)
{
    const glm::vec3 target(1.0f, 2.0f, 3.0f);
    m_camera.GetNodeImpl().SetLocalMatrix(m_camera.ComposeStateMatrix(target, glm::vec3(45.0f, 20.0f, 0.0f), 0.0f,
                                                                      40.0f));

    m_camera.SyncFromNode();
    ExpectVec3Near(m_camera.GetTargetParameter()->GetValue(), target, 1e-4f);
    EXPECT_EQ(m_camera.GetDistanceParameter()->GetValue(), 0.0f);
    EXPECT_NEAR(m_camera.GetYawParameter()->GetValue(), 270.0f, 1e-3f);
    EXPECT_NEAR(m_camera.GetPitchParameter()->GetValue(), 10.0f, 1e-3f);
    // A view built from coinciding eye and target can easily divide by zero, which would show here
    // as NaN or infinity.
    EXPECT_TRUE(IsFiniteMatrix(m_camera.GetViewProjectionMatrix()));
    ExpectVec3Near(m_camera.GetEye(), target, 1e-4f);
}

// Loads lens values at which a projection would normally divide by zero or overflow. The
// parameters must keep roughly what was loaded, while the matrices and a generated ray stay
// finite, so any substitute value belongs in the calculation and not in the parameter.
TEST_F(SceneCamera, DegenerateLensesKeepTheirValuesAndFiniteMatrices)
{
    struct Row
    {
        const char* name;
        std::function<void(sCameraState&)> change;
        std::function<void(Camera&)> expectKept;
    };
    const auto orthographic = [](sCameraState& state) { state.projection = CameraProjectionOrthographic; };
    const Row rows[] = {
        {"OrthographicAtDistanceZero",
         [&](sCameraState& state) {
             orthographic(state);
             state.distance = 0.0f;
         },
         [](Camera& camera) { EXPECT_EQ(camera.GetDistanceParameter()->GetValue(), 0.0f); }},
        {"FieldOfViewZero", [](sCameraState& state) { state.fov = 0.0f; },
         [](Camera& camera) { EXPECT_LT(camera.GetFieldOfViewParameter()->GetValue(), 0.01f); }},
        {"OrthographicFieldOfViewZero",
         [&](sCameraState& state) {
             orthographic(state);
             state.fov = 0.0f;
         },
         [](Camera& camera) { EXPECT_LT(camera.GetFieldOfViewParameter()->GetValue(), 0.01f); }},
        {"AspectZero", [](sCameraState& state) { state.aspect = 0.0f; },
         [](Camera& camera) { EXPECT_LT(camera.GetAspectParameter()->GetValue(), 1e-4f); }},
        {"OrthographicAspectZero",
         [&](sCameraState& state) {
             orthographic(state);
             state.aspect = 0.0f;
         },
         [](Camera& camera) { EXPECT_LT(camera.GetAspectParameter()->GetValue(), 1e-4f); }},
        {"AspectHuge", [](sCameraState& state) { state.aspect = 1e30f; },
         [](Camera& camera) { EXPECT_GT(camera.GetAspectParameter()->GetValue(), 1e4f); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_camera.ApplyState(DefaultState(row.change));
        row.expectKept(m_camera);
        EXPECT_TRUE(IsFiniteMatrix(m_camera.GetProjectionMatrix()));
        EXPECT_TRUE(IsFiniteMatrix(m_camera.GetViewProjectionMatrix()));
        glm::vec3 origin, direction;
        // Rays are checked as well because they need the projection undone, which fails for a
        // matrix that is finite but can't be inverted.
        ASSERT_TRUE(m_camera.GetProjector()->GenerateRay(origin, direction, glm::vec2(0.25f, 0.75f), nullptr));
        EXPECT_TRUE(IsFiniteVector(origin));
        EXPECT_TRUE(IsFiniteVector(direction));
    }

    // Zooming all the way in reaches the same orthographic distance 0.
    m_camera.ApplyState(DefaultState([&](sCameraState& state) {
        orthographic(state);
        state.distance = 0.3f;
    }));
    // The minimum step of 0.5 is more than the 0.3 left, so the distance stops at exactly 0 and
    // doesn't go negative.
    m_camera.Zoom(-1.0f);
    EXPECT_EQ(m_camera.GetDistanceParameter()->GetValue(), 0.0f);
    EXPECT_TRUE(IsFiniteMatrix(m_camera.GetViewProjectionMatrix()));
}
