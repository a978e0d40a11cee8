/*
 * Runs the animation, view, floor and import tools by name through CallTool and checks the reply
 * text, the scene afterwards and the undo stack. Each fixture test gets its own document, whose
 * scene reaches the tool through a FixedSceneAccess made for that call. Scene values are turned
 * into short text, so that one comparison covers a whole track or camera. Several table-driven
 * tests undo each row, because the rows share one document and the next row must start from the
 * same state. The import test uses no scene fixture and looks at the openings and imports that its
 * editor access object records.
 */
#include "DocumentOpeningAccess.h"
#include "FixedSceneAccess.h"
#include "QtPrinters.h"
#include "McpToolCall.h"

#include "SceneFixtures.h"

#include "IAnimation.h"
#include "IAnimationManager.h"
#include "IAnimationTrack.h"
#include "IBooleanParameter.h"
#include "ICamera.h"
#include "ICoreInstance.h"
#include "IFitToView.h"
#include "IGeometry.h"
#include "IMaterialManager.h"
#include "IMeshNode.h"
#include "INode.h"
#include "IScalarParameter.h"
#include "IScene.h"
#include "IStringParameter.h"
#include "IVec3Parameter.h"
#include "StandardLocations.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QUndoStack>

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace {

QString Compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The reply text sits at content[0].text. A reply of another shape gives an empty string, since
// Qt's JSON getters return defaults instead of failing; a missing result gets its own marker, so
// the two can be told apart.
QString Text(const std::optional<QJsonObject>& result)
{
    if (!result)
        return QStringLiteral("<no tool>");
    return result->value("content").toArray().at(0).toObject().value("text").toString();
}

// QString::number writes up to six significant digits, so 0.1f reads "0.1" and not its widened
// value 0.100000001. The expected texts rely on this; differences beyond the sixth digit do not
// show.
QString NumbersText(const std::vector<float>& numbers)
{
    QStringList texts;
    for (float number : numbers)
        texts << QString::number(double(number));
    return texts.join(' ');
}

QString VectorText(const glm::vec3& value)
{
    return NumbersText({value.x, value.y, value.z});
}

// One entry of the "keyframes" argument: the tracks meant for a single node.
QJsonObject Keyframes(const QString& nodeId, const QJsonArray& tracks)
{
    return QJsonObject{{"node_id", nodeId}, {"tracks", tracks}};
}

// The sample times are the keys of the object, hence text. QJsonObject orders its keys as text, so
// "10" comes before "2" whatever order a test writes them in.
QJsonObject Track(const char* type, const QJsonObject& samples)
{
    return QJsonObject{{"type", type}, {"time_samples", samples}};
}

// A document with the animation "Walk" (0 to 48), in which the plain node "Plain" at z 2 has a translate track, and
// two mesh nodes of one triangle each: "Near" about the origin and "Far" far off. The stack starts empty.
class ActionToolsTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps gtest from running the test body, so the tests can use the
    // document without checking it again.
    void SetUp() override
    {
        m_pDocument = CreateDocument();
        ASSERT_NE(m_pDocument, nullptr);
        INode* root = Scene()->GetRootNode();
        m_pPlain = root->CreateChildNode("Plain", SceneElementNode, true);
        m_pPlain->GetPositionParameter()->SetValue(glm::vec3(0.0f, 0.0f, 2.0f));
        m_pNear = AddTriangleNode("Near", glm::vec3(0.0f), 1.0f);
        m_pFar = AddTriangleNode("Far", glm::vec3(100.0f, 40.0f, 5.0f), 20.0f);
        m_pWalk = Scene()->GetAnimationManager()->CreateAnimation(0.0f, 48.0f);
        m_pWalk->GetNameParameter()->SetValue("Walk");
        // Two keys of three values each: (0, 0, 0) at time 0 and (1, 2, 3) at time 24. TrackText
        // shows this as "1: 0 24 | 0 0 0 1 2 3", which the tests expect back after an undo.
        m_pPlain->InsertAnimationTrack(m_pWalk, AnimationTrackTranslate, false, {0.0f, 24.0f},
                                       {0.0f, 0.0f, 0.0f, 1.0f, 2.0f, 3.0f});
        // The setup may have left commands of its own. Without this, the step counts and undo
        // calls in the tests would include them.
        Stack()->clear();
    }

    // The corners are relative to the node, and the lowest one is at its origin. "Near" so reaches
    // from z 0 to 1 and "Far" from z 5 to 25. The type must stay a mesh node, or the cast below
    // gives null.
    INode* AddTriangleNode(const char* name, const glm::vec3& position, float size)
    {
        INode* node = Scene()->GetRootNode()->CreateChildNode(name, SceneElementMeshNode, true);
        node->GetPositionParameter()->SetValue(position);
        IGeometry* geometry = qobject_cast<IMeshNode*>(node)->AddGeometry(
            Scene()->GetMaterialManager()->CreateMaterial(QString::fromLatin1(name)));
        const glm::vec3 normal(0.0f, 0.0f, 1.0f);
        geometry->SetVertices(
            {{glm::vec3(0.0f), normal}, {glm::vec3(size, 0.0f, size), normal}, {glm::vec3(0.0f, size, size), normal}});
        geometry->SetIndices({0, 1, 2});
        return node;
    }

    IScene* Scene() const { return m_pDocument->GetScene(); }
    QUndoStack* Stack() const { return Scene()->GetUndoStack(); }
    IAnimationManager* Animations() const { return Scene()->GetAnimationManager(); }
    ICamera* Camera() const { return Scene()->GetCamera(); }
    IGeometry* NearGeometry() const { return qobject_cast<IMeshNode*>(m_pNear)->GetGeometry(0); }

    // Goes through the same entry point as a real call, with the tool's name and arguments in one
    // object. The access object lives only for this call, so nothing may keep a pointer to it.
    std::optional<QJsonObject> Result(const char* name, const QJsonObject& arguments)
    {
        FixedSceneAccess editor(Scene());
        return CallTool(QJsonObject{{"name", name}, {"arguments", arguments}}, &editor);
    }

    QString Call(const char* name, const QJsonObject& arguments) { return Text(Result(name, arguments)); }

    // The one track of the node in "Walk" as "type: times | values"; "none" without tracks.
    QString TrackText(INode* node, size_t index = 0)
    {
        // The tracks are fetched anew each time, since an update or an undo can replace them and
        // leave older pointers useless.
        const std::vector<IAnimationTrack*> tracks = node->GetAnimationTracks(m_pWalk);
        // An index past the end is a valid question: tests use it to show that a node has no
        // further track.
        if (index >= tracks.size())
            return QStringLiteral("none");
        IAnimationTrack* track = tracks[index];
        // The type is printed as its enum number, so translate is 1. The two lists go into one arg
        // call and are filled in together.
        return QStringLiteral("%1: %2 | %3")
            .arg(int(track->GetType()))
            .arg(NumbersText(track->GetTimeSamples()), NumbersText(track->GetValues()));
    }

    // Target first, then distance, yaw, pitch, roll and field of view, as in "0 0 0 / 7 30 20 0
    // 50".
    QString CameraText()
    {
        return QStringList{
            VectorText(Camera()->GetTargetParameter()->GetValue()),
            NumbersText({Camera()->GetDistanceParameter()->GetValue(), Camera()->GetYawParameter()->GetValue(),
                         Camera()->GetPitchParameter()->GetValue(), Camera()->GetRollParameter()->GetValue(),
                         Camera()->GetFieldOfViewParameter()->GetValue()})}
            .join(" / ");
    }

    // What the action and animation tools can change, as text, to compare before and after an undo.
    QString State()
    {
        // Animations are listed with their ids, so an added or removed one changes the text even
        // if its settings equal those of another.
        QStringList state;
        for (size_t index = 0; index < Animations()->GetAnimationCount(); ++index) {
            IAnimation* animation = Animations()->GetAnimation(index);
            state << animation->GetId() << animation->GetNameParameter()->GetValue()
                  << NumbersText(
                         {animation->GetFrameParameter()->GetValue(), animation->GetStartFrameParameter()->GetValue(),
                          animation->GetEndFrameParameter()->GetValue(), animation->GetFpsParameter()->GetValue(),
                          float(animation->GetControlsCameraParameter()->GetValue())});
        }
        // The camera's node is included because camera keyframes are stored as tracks on it. "Far"
        // is not part of the text; PutOnFloor checks its height itself. Tracks are read for "Walk"
        // only.
        for (INode* node : {m_pPlain, m_pNear, Camera()->GetNode()}) {
            state << VectorText(node->GetPositionParameter()->GetValue());
            for (size_t index = 0; index < node->GetAnimationTracks(m_pWalk).size(); ++index)
                state << TrackText(node, index);
        }
        state << CameraText();
        return state.join('\n');
    }

    std::unique_ptr<ICoreInstance> m_pDocument;
    INode* m_pPlain = nullptr;
    INode* m_pNear = nullptr;
    INode* m_pFar = nullptr;
    IAnimation* m_pWalk = nullptr;
};

// Shows how time_samples become sorted times and a flat value list. The number of values per key
// depends on the track type, three for translate and one for rotate_x. Short arrays are filled
// with zeros and long ones cut, so [1, 2] gives 1 2 0 and [1, 2, 3, 4] gives 1 2 3. A time or
// value that is no number, has the wrong shape or exceeds a float becomes 0 instead of an error.
TEST_F(ActionToolsTest, UpdateAnimationBuildsTheKeyLists)
{
    const struct
    {
        const char* name;
        QJsonArray tracks;
        // In the first row the keys arrive as "1.5", "10", "2" in text order and must come out as
        // 1.5 2 10, each with its own value: 3 2 1. In the overflow row only the two values of
        // 1e300 size turn to 0, while the 1 between them stays.
        QString track; // as TrackText gives it
    } cases[] = {
        {"TimesSortedByValue",
         {Track("rotate_x", QJsonObject{{"10", 1}, {"2", 2}, {"1.5", 3}})},
         QStringLiteral("3: 1.5 2 10 | 3 2 1")},
        {"ShortArrayPadded",
         {Track("translate", QJsonObject{{"0", QJsonArray{1, 2}}})},
         QStringLiteral("1: 0 | 1 2 0")},
        {"LongArrayCut",
         {Track("TRANSLATE", QJsonObject{{"0", QJsonArray{1, 2, 3, 4}}})},
         QStringLiteral("1: 0 | 1 2 3")},
        {"ArrayForOneValue", {Track("rotate_x", QJsonObject{{"0", QJsonArray{30}}})}, QStringLiteral("3: 0 | 0")},
        {"NumberForThreeValues", {Track("scale", QJsonObject{{"5", 2}})}, QStringLiteral("2: 5 | 0 0 0")},
        {"TextTimeAndValue", {Track("rotate_y", QJsonObject{{"x", "7"}})}, QStringLiteral("4: 0 | 0")},
        {"BeyondSinglePrecision",
         {Track("translate", QJsonObject{{"1e39", QJsonArray{1e300, 1, -1e300}}})},
         QStringLiteral("1: 0 | 0 1 0")},
        {"NoKeys", {Track("orient", QJsonObject{})}, QStringLiteral("12:  | ")},
        {"EmptyTracksDelete", {}, QStringLiteral("none")},
    };
    for (const auto& row : cases) {
        // Names the row in a failure message, as the expectations are shared by all rows.
        SCOPED_TRACE(row.name);
        const QJsonObject arguments{{"id", "Walk"},
                                    {"keyframes", QJsonArray{Keyframes(m_pPlain->GetId(), row.tracks)}}};
        EXPECT_EQ(Call("update_animation", arguments), "Successfully updated animation 'Walk'.");
        EXPECT_EQ(TrackText(m_pPlain), row.track);
        EXPECT_EQ(TrackText(m_pPlain, 1), "none") << "the node's earlier tracks are replaced";
        // One undo must bring back the fixture's track, both as a check and because the next row
        // needs it there to be replaced or deleted.
        Stack()->undo();
        EXPECT_EQ(TrackText(m_pPlain), "1: 0 24 | 0 0 0 1 2 3");
    }
}

// The "id" argument may be an id or a name, and the first animation matching either way wins.
// Settings left out of the call keep their values.
TEST_F(ActionToolsTest, UpdateAnimationSettingsAndLookups)
{
    IAnimation* second = Animations()->CreateAnimation(0.0f, 100.0f);
    // The second animation's id is the name of the first: the first is taken.
    m_pWalk->GetNameParameter()->SetValue(second->GetId());
    // Remembered to show that the second animation is untouched, although its own id was passed.
    const QString secondName = second->GetNameParameter()->GetValue();
    const QJsonObject arguments{{"id", second->GetId()}, {"name", "Run"}, {"start_frame", 10},      {"end_frame", 40},
                                {"frame", 20},           {"fps", 30},     {"controls_camera", true}};
    // The reply repeats the text the caller passed as id, not the new name "Run".
    EXPECT_EQ(Call("update_animation", arguments),
              QStringLiteral("Successfully updated animation '%1'.").arg(second->GetId()));
    EXPECT_EQ(m_pWalk->GetNameParameter()->GetValue(), "Run");
    EXPECT_EQ(second->GetNameParameter()->GetValue(), secondName);
    EXPECT_EQ(NumbersText({m_pWalk->GetStartFrameParameter()->GetValue(), m_pWalk->GetEndFrameParameter()->GetValue(),
                           m_pWalk->GetFrameParameter()->GetValue(), m_pWalk->GetFpsParameter()->GetValue()}),
              "10 40 20 30");
    EXPECT_TRUE(m_pWalk->GetControlsCameraParameter()->GetValue());
    EXPECT_EQ(second->GetStartFrameParameter()->GetValue(), 0.0f);
    // The animation is called "Run" by now, so this call can find it only by its real id. It
    // passes a single setting.
    EXPECT_EQ(Call("update_animation", {{"id", m_pWalk->GetId()}, {"fps", 12}}),
              QStringLiteral("Successfully updated animation '%1'.").arg(m_pWalk->GetId()));
    EXPECT_EQ(m_pWalk->GetFpsParameter()->GetValue(), 12.0f);
}

// Pins the exact error texts. Animations can be given by name, but keyframe nodes only by id, so
// "Plain" is not found; the word "camera" is the exception and is accepted in different letter
// case. An animation id without settings is answered with a plain message that has no "Error:"
// prefix.
TEST_F(ActionToolsTest, UpdateAnimationErrors)
{
    // A real id of the scene, but of a geometry and not a node, so the keyframe lookup must still
    // refuse it.
    const QString geometry = NearGeometry()->GetId();
    const auto cameraTrack = [](const QJsonObject& samples) { return Track("camera_xyz_ypr_dist_fov", samples); };
    const struct
    {
        const char* name;
        QJsonObject arguments;
        QString text;
    } cases[] = {
        {"UnknownAnimation", {{"id", "x"}, {"fps", 30}}, QStringLiteral("Error: Animation 'x' not found.")},
        {"OnlyId", {{"id", "Walk"}}, QStringLiteral("No parameters provided for updating animation 'Walk'.")},
        {"CameraTrackOnPlainNode",
         {{"id", "Walk"},
          {"keyframes", QJsonArray{Keyframes(m_pPlain->GetId(), {cameraTrack({{"0", QJsonArray{0, 0, 0}}})})}}},
         QStringLiteral("Error: Invalid track type 'camera_xyz_ypr_dist_fov'.")},
        {"UnknownTrackType",
         {{"id", "Walk"}, {"keyframes", QJsonArray{Keyframes(m_pPlain->GetId(), {Track("Wobble", {})})}}},
         QStringLiteral("Error: Invalid track type 'Wobble'.")},
        {"CameraWithTranslate",
         {{"id", "Walk"}, {"keyframes", QJsonArray{Keyframes("camera", {Track("translate", {})})}}},
         QStringLiteral("Error: Camera node can only accept 'camera_xyz_ypr_dist_fov' track.")},
        {"CameraSampleTooShort",
         {{"id", "Walk"}, {"keyframes", QJsonArray{Keyframes("Camera", {cameraTrack({{"0", QJsonArray{1, 2}}})})}}},
         QStringLiteral("Error: Camera track time sample '0' must have at least 3 values (x, y, z).")},
        {"UnknownNode",
         {{"id", "Walk"}, {"keyframes", QJsonArray{Keyframes("x", {})}}},
         QStringLiteral("Error: Node 'x' not found for keyframes.")},
        {"NameIsNoId",
         {{"id", "Walk"}, {"keyframes", QJsonArray{Keyframes("Plain", {})}}},
         QStringLiteral("Error: Node 'Plain' not found for keyframes.")},
        {"Geometry",
         {{"id", "Walk"}, {"keyframes", QJsonArray{Keyframes(geometry, {})}}},
         QStringLiteral("Error: Node '%1' not found for keyframes.").arg(geometry)},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Call("update_animation", row.arguments), row.text);
    }
}

// One camera sample holds x, y, z, then optionally yaw, pitch, roll, distance and field of view.
// It is split into three tracks on the camera's node: translate with the position, orient with a
// quaternion, and scale with field of view, 1 and distance. Values missing from the sample come
// from the camera's current state.
TEST_F(ActionToolsTest, UpdateAnimationCameraSamples)
{
    ICamera* camera = Camera();
    // Distinct values, so that a fallback to the current state can be recognised: a sample of only
    // three numbers must yield these angles, distance 7 and field of view 50.
    camera->GetYawParameter()->SetValue(30.0f);
    camera->GetPitchParameter()->SetValue(20.0f);
    camera->GetDistanceParameter()->SetValue(7.0f);
    camera->GetFieldOfViewParameter()->SetValue(50.0f);
    // Read back from the camera, so the expectation follows what it holds after the three angles
    // were set.
    const glm::vec3 current(camera->GetYawParameter()->GetValue(), camera->GetPitchParameter()->GetValue(),
                            camera->GetRollParameter()->GetValue());
    const struct
    {
        const char* name;
        QJsonArray sample;
        glm::vec3 angles;
        float distance;
        float fov;
    } cases[] = {
        {"CurrentValues", {1, 2, 3}, current, 7.0f, 50.0f},
        {"Identity", {0, 0, 0, 0, 0, 0, 3, 40}, glm::vec3(0.0f), 3.0f, 40.0f},
        {"Yaw180", {0, 0, 0, 180, 0, 0}, glm::vec3(180.0f, 0.0f, 0.0f), 7.0f, 50.0f},
        {"Pitch180", {0, 0, 0, 0, 180, 0}, glm::vec3(0.0f, 180.0f, 0.0f), 7.0f, 50.0f},
        {"Roll180", {0, 0, 0, 0, 0, 180}, glm::vec3(0.0f, 0.0f, 180.0f), 7.0f, 50.0f},
        {"Yaw90Pitch180", {0, 0, 0, 90, 180, 0}, glm::vec3(90.0f, 180.0f, 0.0f), 7.0f, 50.0f},
    };
    std::set<int> pivots;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // An empty translate track next to the camera track neither fails the call nor adds a
        // track. On its own it would be refused, as the error test shows.
        const QJsonObject arguments{
            {"id", "Walk"},
            {"keyframes", QJsonArray{Keyframes("CAMERA", {Track("translate", {}),
                                                          Track("camera_xyz_ypr_dist_fov", {{"12", row.sample}})})}}};
        ASSERT_EQ(Call("update_animation", arguments), "Successfully updated animation 'Walk'.");
        // The expected rotation is taken from the camera's own matrix, so the tool has to follow
        // the same angle convention. The mat3 drops the translation.
        const glm::mat3 rotation(camera->ComposeStateMatrix(glm::vec3(0.0f), row.angles, 1.0f, 1.0f));
        // For a rotation matrix these four sums equal 4w²-1, 4x²-1, 4y²-1 and 4z²-1 of its
        // quaternion. The largest tells which component a conversion should divide by. The
        // identity gives 3, -1, -1, -1 and so picks index 0.
        const float candidates[] = {
            rotation[0][0] + rotation[1][1] + rotation[2][2], rotation[0][0] - rotation[1][1] - rotation[2][2],
            rotation[1][1] - rotation[0][0] - rotation[2][2], rotation[2][2] - rotation[0][0] - rotation[1][1]};
        int pivot = 0;
        for (int index = 1; index < 4; ++index)
            if (candidates[index] > candidates[pivot])
                pivot = index;
        // Collected over all rows, to prove at the end that the samples reach each of the four
        // cases and not just the common one.
        pivots.insert(pivot);
        // A quaternion and its negative describe the same rotation, but the checks below compare
        // components, so the tool must arrive at the same sign as glm.
        const glm::quat orient = glm::quat_cast(rotation);
        INode* node = camera->GetNode();
        EXPECT_EQ(TrackText(node, 0), QStringLiteral("1: 12 | %1 %2 %3")
                                          .arg(row.sample[0].toInt())
                                          .arg(row.sample[1].toInt())
                                          .arg(row.sample[2].toInt()));
        const std::vector<IAnimationTrack*> tracks = node->GetAnimationTracks(m_pWalk);
        // A fatal check, because the lines below index into the list.
        ASSERT_EQ(tracks.size(), 3u);
        EXPECT_EQ(tracks[1]->GetType(), AnimationTrackOrient);
        const std::vector<float>& values = tracks[1]->GetValues();
        ASSERT_EQ(values.size(), 4u);
        // The track stores x, y, z, w, with w last. The small tolerance allows for rounding on a
        // different path of calculation.
        EXPECT_NEAR(values[0], orient.x, 1e-6f);
        EXPECT_NEAR(values[1], orient.y, 1e-6f);
        EXPECT_NEAR(values[2], orient.z, 1e-6f);
        EXPECT_NEAR(values[3], orient.w, 1e-6f);
        // Field of view comes first and distance last, so the first row gives "2: 12 | 50 1 7" and
        // the second "2: 12 | 40 1 3".
        EXPECT_EQ(TrackText(node, 2), QStringLiteral("2: 12 | %1").arg(NumbersText({row.fov, 1.0f, row.distance})));
        // Takes back all three tracks in one step. The next row reads tracks by index and needs
        // the node empty again.
        Stack()->undo();
        EXPECT_TRUE(node->GetAnimationTracks(m_pWalk).empty());
    }
    EXPECT_EQ(pivots.size(), 4u) << "the angles pick each pivot";
}

// The reply is a JSON object holding only the new id, and the defaults are frames 0 to 240 at 24
// frames per second.
TEST_F(ActionToolsTest, CreateAnimationWithoutArguments)
{
    const QString text = Call("create_animation", {});
    ASSERT_EQ(Animations()->GetAnimationCount(), 2u);
    // Index 0 is the fixture's "Walk"; the new animation is added behind it.
    IAnimation* created = Animations()->GetAnimation(1);
    EXPECT_EQ(text, Compact({{"id", created->GetId()}}));
    EXPECT_EQ(NumbersText({created->GetStartFrameParameter()->GetValue(), created->GetEndFrameParameter()->GetValue(),
                           created->GetFpsParameter()->GetValue()}),
              "0 240 24");
    EXPECT_FALSE(created->GetControlsCameraParameter()->GetValue());
}

// Compares the tool with the animation manager instead of fixed numbers, including the current
// frame. Two rows start after 240, the tool's default end, and one starts below zero, where
// setting the limits in an unlucky order could show.
TEST_F(ActionToolsTest, CreateAnimationFramesAsTheManagerGivesThem)
{
    const struct
    {
        float start;
        float end;
    } cases[] = {{0, 240}, {10, 100}, {300, 600}, {500, 600}, {-5, 3}};
    for (const auto& row : cases) {
        SCOPED_TRACE(testing::Message() << row.start << " to " << row.end);
        Call("create_animation", {{"start_frame", double(row.start)}, {"end_frame", double(row.end)}});
        // Must be fetched before the next line, which adds another animation and so changes which
        // one is last.
        IAnimation* created = Animations()->GetAnimation(Animations()->GetAnimationCount() - 1);
        IAnimation* expected = Animations()->CreateAnimation(row.start, row.end);
        const auto frames = [](IAnimation* animation) {
            return NumbersText({animation->GetStartFrameParameter()->GetValue(),
                                animation->GetEndFrameParameter()->GetValue(),
                                animation->GetFrameParameter()->GetValue()});
        };
        EXPECT_EQ(frames(created), frames(expected));
    }
}

// The optional settings reach the new animation, which is the last in the manager's list.
TEST_F(ActionToolsTest, CreateAnimationSettings)
{
    Call("create_animation", {{"name", "Spin"}, {"fps", 30}, {"controls_camera", true}});
    IAnimation* created = Animations()->GetAnimation(Animations()->GetAnimationCount() - 1);
    EXPECT_EQ(created->GetNameParameter()->GetValue(), "Spin");
    EXPECT_EQ(created->GetFpsParameter()->GetValue(), 30.0f);
    EXPECT_TRUE(created->GetControlsCameraParameter()->GetValue());
}

// Without an argument the tool frames the selection if there is one and otherwise the whole scene;
// passing false frames the whole scene even with a selection.
TEST_F(ActionToolsTest, FitToViewKeepsTheToolsStartValues)
{
    // What the framing tool itself does, with just the selection or not; the camera goes back afterwards.
    const auto framed = [&](bool justSelected) {
        std::unique_ptr<IFitToView> fit = Camera()->CreateFitToView();
        fit->GetJustSelectedObjectsParameter()->SetValue(justSelected);
        // Accepting moves the camera as one undo step, which the undo below takes back once the
        // result has been read.
        fit->Accept();
        const QString camera = CameraText();
        Stack()->undo();
        return camera;
    };
    const QString whole = framed(false);
    Scene()->SetSelection({m_pNear}, SelectionReplace);
    const QString selected = framed(true);
    // If both framings were alike, the rows below could not tell them apart. The large, distant
    // "Far" keeps them different.
    ASSERT_NE(whole, selected);

    const struct
    {
        const char* name;
        bool select;
        QJsonObject arguments;
        QString camera;
    } cases[] = {
        {"Selection", true, {}, selected},
        {"NoSelection", false, {}, whole},
        {"WholeDespiteSelection", true, {{"just_selected_objects", false}}, whole},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Set for each row, since the rows disagree about whether anything is selected.
        Scene()->SetSelection(row.select ? std::set<ISceneElement*>{m_pNear} : std::set<ISceneElement*>{},
                              SelectionReplace);
        EXPECT_EQ(Call("fit_to_view", row.arguments), "Successfully adjusted view.");
        EXPECT_EQ(CameraText(), row.camera);
        // Puts the camera back, so that each row is framed from the same start.
        Stack()->undo();
    }
}

// The selection counts only when "nodes" is left out. An empty list, or one with nothing but
// unknown ids or geometries, is an error even though "Plain" is selected here; an unknown id next
// to a valid one is skipped. "Plain" goes from z 2 to 0.
TEST_F(ActionToolsTest, PutOnFloor)
{
    const QString noNodes = QStringLiteral("Error: No nodes specified or selected to put on the floor.");
    Scene()->SetSelection({m_pPlain}, SelectionReplace);
    const struct
    {
        const char* name;
        QJsonObject arguments;
        QString text;
        float plainHeight;
    } cases[] = {
        {"Selection", {}, QStringLiteral("Successfully put nodes on the floor."), 0.0f},
        {"EmptyList", {{"nodes", QJsonArray{}}}, noNodes, 2.0f},
        {"OnlyAGeometry", {{"nodes", QJsonArray{NearGeometry()->GetId()}}}, noNodes, 2.0f},
        {"UnknownId", {{"nodes", QJsonArray{"x"}}}, noNodes, 2.0f},
        {"Listed",
         {{"nodes", QJsonArray{"x", m_pPlain->GetId()}}},
         QStringLiteral("Successfully put nodes on the floor."),
         0.0f},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Call("put_on_floor", row.arguments), row.text);
        EXPECT_EQ(m_pPlain->GetPositionParameter()->GetValue().z, row.plainHeight);
        // "Far" hangs at z 5 and is in no row, so it must never move.
        EXPECT_EQ(m_pFar->GetPositionParameter()->GetValue().z, 5.0f);
        Stack()->undo();
        // The undo lifts the node back to z 2, and clearing then drops the redo entry. The failing
        // rows start with an empty stack, on which undo does nothing.
        Stack()->clear();
    }
}

// Checks the order of refusals: a missing path, a missing editor and a forbidden path all answer
// before a document is opened. An allowed path opens a document if there is none and imports into
// it.
TEST(ActionToolsImportTest, ImportModel)
{
    // Paths inside a root of the path policy: the user's data folder.
    const QString data = StandartDataLocation();
    ASSERT_TRUE(QDir().mkpath(data));
    const QString model = data + "/a.obj";
    const QString notes = data + "/notes.txt";
    const struct
    {
        const char* name;
        bool withEditor;
        // What the access object reports for the import. A failure still counts as an attempt, so
        // the "Failed" row expects one opening and one recorded import.
        bool succeeds;
        QString path;
        QString text;
        int opened;
    } cases[] = {
        {"NoPath", true, true, "", "Error: file_path is required.", 0},
        {"NoMainWidget", false, true, model, "Error: Application is not ready.", 0},
        {"Imported", true, true, model, "Successfully imported model: " + model, 1},
        {"Failed", true, false, notes, "Error: Failed to import model from: " + notes, 1},
        {"Refused", true, true, "/etc/hostname", "Error: Access is not allowed\nFile: /etc/hostname", 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Created even for the row that passes null to the tool, so the counters can be checked in
        // the same way for all rows.
        DocumentOpeningAccess editor(row.succeeds);
        const QJsonObject params{{"name", "import_model"}, {"arguments", QJsonObject{{"file_path", row.path}}}};
        EXPECT_EQ(Text(CallTool(params, row.withEditor ? &editor : nullptr)), row.text);
        EXPECT_EQ(editor.GetOpenCount(), row.opened);
        if (row.opened == 0) {
            EXPECT_TRUE(editor.GetImports().empty());
            continue;
        }
        // The index and the document pointer below are used directly, so both are checked with
        // fatal assertions.
        ASSERT_EQ(editor.GetImports().size(), 1u);
        EXPECT_EQ(editor.GetImports()[0].path, row.path);
        ASSERT_NE(editor.GetCurrentDocument(), nullptr);
        EXPECT_EQ(editor.GetImports()[0].document, editor.GetCurrentDocument()) << "into the document it opened";
        // With a document open, the next import opens none.
        EXPECT_EQ(Text(CallTool(params, &editor)), row.text);
        EXPECT_EQ(editor.GetOpenCount(), 1);
    }
}

// A successful call leaves exactly one undo step however many things it changes, and undoing it
// restores the state. A call that fails while looking up its target leaves none. A failure halfway
// through the keyframes still leaves one step, because the changes made before it stay and must be
// undoable.
TEST_F(ActionToolsTest, OneUndoStepPerCall)
{
    const QString plain = m_pPlain->GetId();
    const struct
    {
        const char* name;
        const char* tool;
        QJsonObject arguments;
        // Zero where the tool gives up before it opens a step. The update with only an id does
        // open one, but puts nothing in it.
        int steps;
        // Whether State differs after the call. In the row that fails in its keyframes it does, as
        // the new name is applied before the bad track type is met.
        bool changes;
        const char* undoText; // null: the scene's own command names it
    } cases[] = {
        {"CreateAnimation",
         "create_animation",
         {{"name", "Spin"}, {"fps", 30}, {"start_frame", 5}},
         1,
         true,
         "Create animation"},
        {"UpdateAnimation",
         "update_animation",
         {{"id", "Walk"},
          {"fps", 30},
          {"keyframes",
           QJsonArray{Keyframes(plain, {Track("rotate_z", {{"0", 10}})}),
                      Keyframes("camera", {Track("camera_xyz_ypr_dist_fov", {{"0", QJsonArray{1, 2, 3}}})})}}},
         1,
         true,
         "Update animation"},
        {"UpdateAnimationFailingInKeyframes",
         "update_animation",
         {{"id", "Walk"},
          {"name", "Run"},
          {"keyframes", QJsonArray{Keyframes(plain, {Track("rotate_z", {{"0", 10}}), Track("x", {})})}}},
         1,
         true,
         "Update animation"},
        {"UpdateAnimationOnlyId", "update_animation", {{"id", "Walk"}}, 1, false, "Update animation"},
        {"FitToView", "fit_to_view", {{"padding", 20}}, 1, true, nullptr},
        {"PutOnFloor", "put_on_floor", {{"nodes", QJsonArray{plain}}}, 1, true, nullptr},
        {"AnimationNotFound", "update_animation", {{"id", "x"}, {"fps", 30}}, 0, false, nullptr},
        {"NothingOnTheFloor", "put_on_floor", {{"nodes", QJsonArray{}}}, 0, false, nullptr},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const QString before = State();
        Call(row.tool, row.arguments);
        // Fatal, because the code below reads command 0 and undoes exactly one step.
        ASSERT_EQ(Stack()->count(), row.steps) << Compact(row.arguments).toStdString();
        EXPECT_EQ(State() != before, row.changes);
        if (row.steps == 0)
            continue;
        if (row.undoText) {
            EXPECT_EQ(Stack()->undoText(), row.undoText);
        }
        if (!row.changes) {
            EXPECT_EQ(Stack()->command(0)->childCount(), 0) << "an empty step";
        }
        Stack()->undo();
        EXPECT_EQ(State(), before);
        // Undone commands stay on the stack for redo and would still be in count() for the next
        // row.
        Stack()->clear();
    }
}

} // namespace
