/*
 * Checks how the camera's state is written to a QVariantMap and read back. Most tests first load a
 * state whose values differ from the map's defaults, then apply a map, whole, partial or empty,
 * and look at the camera's state or parameters. That start makes the three possible outcomes
 * distinguishable: a value taken from the map, one reset to its default, and one left as the
 * camera had it. Top-level keys that are missing fall back to defaults, whereas the lens and idle
 * values stay when their whole group is missing.
 */
#include "scene/Scene.h"
#include "scene/camera/Camera.h"

#include "CameraTestSupport.h"
#include "GlmPrinters.h"
#include "QtPrinters.h"
#include "TestDocument.h"

#include "IBooleanParameter.h"
#include "IEnumParameter.h"
#include "IIntegerParameter.h"
#include "IScalarParameter.h"
#include "IVec3Parameter.h"

#include <QVariantList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace {

class CameraStateMap : public ::testing::Test
{
protected:
    CameraStateMap() : m_scene(m_document.GetSceneImpl()), m_camera(m_scene.GetCameraImpl()) {}

    // With the floor active the camera corrects what it is given: a target height of 0 ends up at
    // 0.2. Tests that expect a height of exactly 0 switch it off first.
    void SetFloorStopsTheCamera(bool stops) { m_scene.GetFloorObstacleParameter()->SetValueNoUndo(stops); }

    // Must be declared before the two references, which are initialised from it in this order.
    TestDocument m_document;
    Scene& m_scene;
    Camera& m_camera;
};

// A state far from the map's defaults that the camera's own rules (limits, floor) leave as it is.
sCameraState BusyState()
{
    sCameraState state = InitCameraState(glm::vec3(1.0f, 2.0f, 3.0f), 40.0f);
    state.projection = CameraProjectionOrthographic;
    // Yaw 100, pitch 20 and distance 40 lie inside the limits set further down (30 to 200, -10 to
    // 60, 2 to 300). Keep them inside when changing either, or the camera may alter the state and
    // the comparisons with it fail.
    state.yaw = 100.0f;
    state.pitch = 20.0f;
    state.roll = 15.0f;
    state.fov = 55.0f;
    state.aspect = 1.5f;
    state.nearZ = 0.5f;
    state.farZ = 800.0f;
    state.sensitivity = 0.5f;
    state.depthOfField = true;
    // The lens and idle values all differ from the defaults of their groups, for instance focus 12
    // against 100 and gamma 2.2 against 1.2, so a kept value can't be mistaken for a reset one.
    state.fStop = 2.8f;
    state.diaphragmBlades = 6;
    state.bokehRotation = 15.0f;
    state.focusDistance = 12.0f;
    state.gamma = 2.2f;
    state.rotationEnabled = false;
    state.zoomEnabled = false;
    state.minDistance = 2.0f;
    state.maxDistance = 300.0f;
    state.minYaw = 30.0f;
    state.maxYaw = 200.0f;
    state.minPitch = -10.0f;
    state.maxPitch = 60.0f;
    state.idleAnimation = true;
    state.idleAnimationDelay = 8.0f;
    state.idleAnimationSpeed = -20.0f;
    return state;
}

sCameraState DefaultState()
{
    sCameraState state = InitCameraState(glm::vec3(0.0f, 0.0f, 5.0f), 25.0f);
    state.yaw = 270.0f;
    return state;
}

// Takes floats, yet whole numbers can be passed as int constants: braces allow that conversion
// when the float holds the constant exactly.
QVariantList List(std::initializer_list<float> values)
{
    QVariantList list;
    for (float value : values)
        list << value;
    return list;
}

} // namespace

TEST_F(CameraStateMap, ApplyingItsOwnMapChangesNothing)
{
    for (const sCameraState& state : {DefaultState(), BusyState()}) {
        for (bool all : {true, false}) {
            SCOPED_TRACE(testing::Message() << "depth of field " << state.depthOfField << ", all " << all);
            m_camera.ApplyState(state);
            // The round trip is measured from what the camera holds, not from what was handed in;
            // the check that follows makes sure that the two agree to begin with.
            const sCameraState before = m_camera.GetState();
            ExpectStatesNear(before, state);
            // With all set to false a switched-off group is not in the map, so its values survive
            // only because the reader leaves them alone.
            m_camera.ApplyStateMap(Camera::StateToMap(before, all));
            ExpectStatesNear(m_camera.GetState(), before);
        }
    }
}

TEST_F(CameraStateMap, WriterUsesTheMapsKeysAndForms)
{
    m_camera.ApplyState(BusyState());
    const QVariantMap map = m_camera.GetStateMap(true);
    // Panning, depth of field and idle animation, 28 in sum. Bits 1 and 2 are clear because
    // BusyState switches rotation and zoom off.
    EXPECT_EQ(map.value("flags").toInt(), 4 | 8 | 16);
    // The stored type is checked separately, since toUInt would also convert a signed number or a
    // string.
    EXPECT_EQ(map.value("projection").userType(), int(QMetaType::UInt));
    EXPECT_EQ(map.value("projection").toUInt(), 1u);
    EXPECT_EQ(map.value("target").toList(), List({1, 2, 3}));
    EXPECT_EQ(map.value("rotation").toList(), List({15, 20, 100})) << "roll, pitch, yaw";
    EXPECT_FLOAT_EQ(map.value("sensitivity").toFloat(), 0.5f) << "the factor";
    const std::pair<const char*, float> scalars[] = {
        {"dist", 40},         {"fov", 55},    {"aspect", 1.5f}, {"nearZ", 0.5f},   {"farZ", 800},    {"minDistance", 2},
        {"maxDistance", 300}, {"minYaw", 30}, {"maxYaw", 200},  {"minPitch", -10}, {"maxPitch", 60},
    };
    for (const auto& [key, value] : scalars)
        EXPECT_FLOAT_EQ(map.value(key).toFloat(), value) << key;

    // The lens values sit in a nested map of their own, as the idle values do below; whether
    // either effect is on is told by the flags.
    const QVariantMap lens = map.value("depthOfField").toMap();
    EXPECT_FLOAT_EQ(lens.value("fStop").toFloat(), 2.8f);
    EXPECT_FLOAT_EQ(lens.value("focusDistance").toFloat(), 12.0f);
    EXPECT_EQ(lens.value("diaphragmBlades").toInt(), 6);
    EXPECT_FLOAT_EQ(lens.value("bokehRotation").toFloat(), 15.0f);
    EXPECT_FLOAT_EQ(lens.value("gamma").toFloat(), 2.2f);
    const QVariantMap idle = map.value("idleAnimation").toMap();
    EXPECT_FLOAT_EQ(idle.value("delay").toFloat(), 8.0f);
    EXPECT_FLOAT_EQ(idle.value("speed").toFloat(), -20.0f);
}

TEST_F(CameraStateMap, GroupsAreWrittenWhenAskedForOrSwitchedOn)
{
    struct Row
    {
        const char* name;
        bool depthOfField;
        bool idle;
        bool all;
    };
    const Row rows[] = {
        {"BothOff", false, false, false}, {"BothOffAll", false, false, true}, {"DepthOfFieldOn", true, false, false},
        {"IdleOn", false, true, false},   {"BothOn", true, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        sCameraState state = DefaultState();
        state.depthOfField = row.depthOfField;
        state.idleAnimation = row.idle;
        m_camera.ApplyState(state);
        const QVariantMap map = m_camera.GetStateMap(row.all);
        EXPECT_EQ(map.contains("depthOfField"), row.all || row.depthOfField);
        EXPECT_EQ(map.contains("idleAnimation"), row.all || row.idle);
        // The base of 7 is rotation, zoom and panning, all enabled here. Flags follow the switches
        // and not the groups: BothOffAll writes both groups and still has 7, while BothOn has 7 +
        // 8 + 16 = 31.
        EXPECT_EQ(map.value("flags").toInt(), 7 | (row.depthOfField ? 8 : 0) | (row.idle ? 16 : 0));
        // Sixteen keys are always there: flags, projection, target, rotation, sensitivity and
        // eleven scalars. Each group adds one, so BothOff has 16, DepthOfFieldOn 17 and BothOffAll
        // 18. A new key in the map changes the 18.
        EXPECT_EQ(map.size(), 18 - (map.contains("depthOfField") ? 0 : 1) - (map.contains("idleAnimation") ? 0 : 1));
    }
}

TEST_F(CameraStateMap, EmptyMapGivesTheMapDefaultsAndKeepsTheGroups)
{
    struct Row
    {
        const char* name;
        bool floorStops;
        float targetZ;
    };
    // The near distance meant here is the map's default 0.1, not the 0.5 that BusyState leaves in
    // the camera; with that one the target would be at 1.0.
    const Row rows[] = {
        {"FloorStopsTheCamera", true, 0.2f}, // twice the near distance
        {"FloorLetsThrough", false, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetFloorStopsTheCamera(row.floorStops);
        m_camera.ApplyState(BusyState());
        m_camera.ApplyStateMap(QVariantMap());

        // Starts from the busy state so that each field not overwritten below is one the empty map
        // must leave untouched.
        sCameraState expected = BusyState();
        expected.projection = CameraProjectionPerspective;
        expected.target = glm::vec3(0.0f, 0.0f, row.targetZ);
        expected.yaw = expected.pitch = expected.roll = 0.0f;
        expected.distance = 50.0f;
        expected.fov = 42.0f;
        expected.aspect = 16.0f / 9.0f;
        expected.nearZ = 0.1f;
        expected.farZ = 1000.0f;
        expected.sensitivity = 1.0f;
        // A missing flags key counts as 7: the three controls come on, and both effects go off
        // although BusyState had them on.
        expected.rotationEnabled = expected.zoomEnabled = expected.panEnabled = true;
        expected.depthOfField = expected.idleAnimation = false;
        expected.minDistance = 0.0f;
        expected.maxDistance = 500.0f;
        expected.minYaw = 0.0f;
        expected.maxYaw = 360.0f;
        expected.minPitch = -90.0f;
        expected.maxPitch = 90.0f;
        // Without their groups, f-stop, focus, blades, bokeh, gamma, delay and speed stay.
        ExpectStatesNear(m_camera.GetState(), expected);
        // The parameter is in percent while state and map hold the factor, so 1.0 reads as 100.
        EXPECT_FLOAT_EQ(m_camera.GetSensitivityParameter()->GetValue(), 100.0f);
        // BusyState was orthographic, so the projector object has to be replaced along with the
        // parameter.
        EXPECT_EQ(m_camera.GetProjector()->GetProjectionType(), int(CameraProjectionPerspective));
    }
}

TEST_F(CameraStateMap, FlagEightWithoutAGroupTurnsDepthOfFieldOnWithItsValues)
{
    sCameraState state = BusyState();
    state.depthOfField = false;
    m_camera.ApplyState(state);
    // 15 in sum. Bit 16 is missing, which turns off the idle animation that was running.
    m_camera.ApplyStateMap(QVariantMap{{"flags", 7 | 8}});
    EXPECT_TRUE(m_camera.GetDepthOfFieldParameter()->GetValue());
    EXPECT_FALSE(m_camera.GetIdleAnimationParameter()->GetValue());
    EXPECT_FLOAT_EQ(m_camera.GetFStopParameter()->GetValue(), 2.8f);
    EXPECT_FLOAT_EQ(m_camera.GetFocusDistanceParameter()->GetValue(), 12.0f);
    EXPECT_EQ(m_camera.GetDiaphragmBladesParameter()->GetValue(), 6);
    EXPECT_FLOAT_EQ(m_camera.GetBokehRotationParameter()->GetValue(), 15.0f);
    EXPECT_FLOAT_EQ(m_camera.GetGammaParameter()->GetValue(), 2.2f);
}

TEST_F(CameraStateMap, GroupsWithMissingKeysTakeTheirDefaults)
{
    m_camera.ApplyState(BusyState());
    // A group that is present, even an empty one, resets each value it doesn't name, unlike a
    // missing group. Here fStop comes from the map, while focus distance, blades, bokeh rotation
    // and gamma fall back to 100, 8, 0 and 1.2.
    m_camera.ApplyStateMap(QVariantMap{
        {"flags", 8 | 16}, {"depthOfField", QVariantMap{{"fStop", 3.5f}}}, {"idleAnimation", QVariantMap()}});
    EXPECT_FLOAT_EQ(m_camera.GetFStopParameter()->GetValue(), 3.5f);
    EXPECT_FLOAT_EQ(m_camera.GetFocusDistanceParameter()->GetValue(), 100.0f);
    EXPECT_EQ(m_camera.GetDiaphragmBladesParameter()->GetValue(), 8);
    EXPECT_FLOAT_EQ(m_camera.GetBokehRotationParameter()->GetValue(), 0.0f);
    EXPECT_FLOAT_EQ(m_camera.GetGammaParameter()->GetValue(), 1.2f);
    EXPECT_FLOAT_EQ(m_camera.GetIdleAnimationDelayParameter()->GetValue(), 5.0f);
    EXPECT_FLOAT_EQ(m_camera.GetIdleAnimationSpeedParameter()->GetValue(), 30.0f);
    // Flags of 24 lack the three low bits. A given number replaces the default of 7 as a whole, so
    // panning, on in BusyState, goes off too.
    EXPECT_FALSE(m_camera.GetRotationEnabledParameter()->GetValue());
    EXPECT_FALSE(m_camera.GetZoomEnabledParameter()->GetValue());
    EXPECT_FALSE(m_camera.GetPanEnabledParameter()->GetValue());
}

TEST_F(CameraStateMap, VectorsAreReadOnlyFromThreeNumbers)
{
    SetFloorStopsTheCamera(false);
    struct Row
    {
        const char* name;
        QVariantMap map;
        glm::vec3 target;
        glm::vec3 rollPitchYaw;
    };
    // A list of the wrong length is dropped entirely: four numbers don't yield their first three,
    // and the result is the default 0, not the camera's earlier value. In the first row yaw 370
    // wraps to 10. That is below BusyState's minimum of 30, but a map without limit keys also
    // restores the range 0 to 360.
    const Row rows[] = {
        {"RotationIsRollPitchYaw", {{"rotation", List({10, 20, 370})}}, {0, 0, 0}, {10, 20, 10}},
        {"TargetOfTwoNumbers", {{"target", List({4, 5})}}, {0, 0, 0}, {0, 0, 0}},
        {"TargetOfFourNumbers", {{"target", List({4, 5, 6, 7})}}, {0, 0, 0}, {0, 0, 0}},
        {"TargetOfThreeNumbers", {{"target", List({4, 5, 6})}}, {4, 5, 6}, {0, 0, 0}},
        {"RotationOfTwoNumbers", {{"rotation", List({10, 20})}}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Loaded anew for each row, so that target and angles start away from zero and a zero
        // afterwards proves a reset.
        m_camera.ApplyState(BusyState());
        m_camera.ApplyStateMap(row.map);
        ExpectVec3Near(m_camera.GetTargetParameter()->GetValue(), row.target, 1e-6f);
        EXPECT_NEAR(m_camera.GetRollParameter()->GetValue(), row.rollPitchYaw.x, 1e-4f);
        EXPECT_NEAR(m_camera.GetPitchParameter()->GetValue(), row.rollPitchYaw.y, 1e-4f);
        EXPECT_NEAR(m_camera.GetYawParameter()->GetValue(), row.rollPitchYaw.z, 1e-4f);
    }
}

TEST_F(CameraStateMap, ValuesConvertAndTheDistanceRuleStaysOut)
{
    // A string and plain ints stand in for the written types, so the reader has to convert them;
    // the projection is a signed 1 here although the writer stores an unsigned one.
    m_camera.ApplyStateMap(QVariantMap{{"dist", QStringLiteral("800")}, {"fov", 30}, {"projection", 1}});
    // The map has no maxDistance, so the maximum becomes 500. The distance is neither cut down to
    // it nor does it push the maximum up to 800.
    EXPECT_FLOAT_EQ(m_camera.GetDistanceParameter()->GetValue(), 800.0f) << "beyond the maximum distance 500";
    EXPECT_FLOAT_EQ(m_camera.GetMaxDistanceParameter()->GetValue(), 500.0f);
    EXPECT_FLOAT_EQ(m_camera.GetFieldOfViewParameter()->GetValue(), 30.0f);
    EXPECT_EQ(m_camera.GetProjectionParameter()->GetValue(), int(CameraProjectionOrthographic));
    EXPECT_EQ(m_camera.GetProjector()->GetProjectionType(), int(CameraProjectionOrthographic));
}
