/*
 * Builds small scenes, asks the inspection tools about them and compares the JSON answers with
 * literal values or with what the description functions return for the same object. A fixture
 * supplies a fresh document and an access object for each test, and a derived one adds an
 * animation. The last test holds a scene load open with a reader that blocks on the load's worker,
 * to check what the tools answer meanwhile. That reader and the test talk through static state,
 * which must be reset before the load and released before the document is destroyed.
 */
#include "FixedSceneAccess.h"
#include "McpDescriptions.h"
#include "McpToolCall.h"

#include "SceneFixtures.h"

#include "ClassKeys.h"
#include "IAnimation.h"
#include "IAnimationManager.h"
#include "IAnimationTrack.h"
#include "IApplicationContext.h"
#include "IBooleanParameter.h"
#include "ICamera.h"
#include "IColorParameter.h"
#include "ICoreInstance.h"
#include "IDecalNode.h"
#include "IEnumParameter.h"
#include "IGeometry.h"
#include "IMaterial.h"
#include "IMaterialManager.h"
#include "IMeshNode.h"
#include "IModelLoader.h"
#include "IModelLoaderSteps.h"
#include "IModelLoadersRegistry.h"
#include "INode.h"
#include "IScalarParameter.h"
#include "IScene.h"
#include "ISceneProperties.h"
#include "IStringParameter.h"
#include "IVec3Parameter.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace {

// Tests change the scene directly through Scene() and Root() and read it back through the tools,
// so an answer is checked against a state the tools did not produce.
class InspectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pDocument = CreateDocument();
        ASSERT_NE(m_pDocument, nullptr);
        m_pAccess = std::make_unique<FixedSceneAccess>(m_pDocument.get());
    }

    IScene* Scene() const { return m_pDocument->GetScene(); }
    INode* Root() const { return Scene()->GetRootNode(); }

    // The one text item of the tool's answer.
    QString Call(const char* tool, const QJsonObject& arguments) const
    {
        // Errors arrive as ordinary text as well, for instance "Error: Material 'x' not found.",
        // so tests for failures compare this string directly.
        const QJsonObject result = *CallTool(QJsonObject{{"name", tool}, {"arguments", arguments}}, m_pAccess.get());
        return result["content"].toArray()[0].toObject()["text"].toString();
    }

    // The answer read as JSON; a text that is not an object fails the test.
    QJsonObject CallForObject(const char* tool, const QJsonObject& arguments) const
    {
        const QString text = Call(tool, arguments);
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
        // An ASSERT cannot be used in a function that returns a value. After a failure here the
        // test goes on with an empty object, and its later checks fail too.
        EXPECT_TRUE(document.isObject()) << text.toStdString();
        return document.object();
    }

    // A mesh node with one triangle whose box spans from and to.
    INode* AddMeshNode(INode* parent, const QString& name, const glm::vec3& from, const glm::vec3& to) const
    {
        // Returns null if the child is not a mesh node, so callers check the result before they
        // use it.
        INode* node = parent->CreateChildNode(name, SceneElementMeshNode, true);
        auto* mesh = qobject_cast<IMeshNode*>(node);
        if (!mesh)
            return nullptr;
        // The third corner takes its coordinates from the other two and so never widens the box.
        // From (0,0,0) to (2,1,1) it is (2,0,0), and the box stays 0,0,0 to 2,1,1.
        std::vector<sImportVertex> vertices(3);
        vertices[0].position = from;
        vertices[1].position = to;
        vertices[2].position = glm::vec3(to.x, from.y, from.z);
        for (sImportVertex& vertex : vertices)
            vertex.normal = glm::vec3(0.0f, 0.0f, 1.0f);
        mesh->AddGeometryFromVertices(nullptr, vertices, {0, 1, 2});
        return node;
    }

    std::unique_ptr<ICoreInstance> m_pDocument;
    // Declared after the document whose pointer it is given, so it is destroyed before the
    // document.
    std::unique_ptr<FixedSceneAccess> m_pAccess;
};

// Accepts null, because qobject_cast passes null through. A test can therefore nest AddMeshNode in
// the call and check only the final result.
IGeometry* FirstGeometry(INode* node)
{
    auto* mesh = qobject_cast<IMeshNode*>(node);
    return mesh && mesh->GetGeometryCount() > 0 ? mesh->GetGeometry(0) : nullptr;
}

// Compares any flat list of numbers, not just boxes: tests also pass positions, rotations and
// 16-entry matrices. The size is asserted first so the loop cannot run past the expected values; a
// null box reads as size 0 and fails there. The tolerance absorbs float rounding.
void ExpectBox(const QJsonValue& value, const std::vector<double>& expected)
{
    const QJsonArray box = value.toArray();
    ASSERT_EQ(box.size(), int(expected.size())) << "box";
    for (int index = 0; index < box.size(); ++index)
        EXPECT_NEAR(box[index].toDouble(), expected[size_t(index)], 1e-5) << "entry " << index;
}

// A stepwise reader of "*.mcpsteps" files that adds the node "Loaded" in its first step and waits there until the
// test releases it. Runs on the load's worker.
class WaitingStepsReader : public IModelLoader, public IModelLoaderSteps
{
    Q_OBJECT
    Q_INTERFACES(IModelLoaderSteps)

public:
    // Atomic because the test polls it without taking the mutex while the worker sets it.
    static inline std::atomic<bool> waiting{false};

    // Static state outlives a test run. Without a reset, a released flag left over from an earlier
    // run would let the next load pass its step without waiting.
    static void Reset()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        waiting = false;
        released = false;
    }
    // Sets the flag under the mutex, so the worker cannot miss the change between checking it and
    // going to sleep. A second call has no further effect, which the loading test relies on: it
    // releases once itself and once at the end of its scope.
    static void Release()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            released = true;
        }
        releasedChanged.notify_all();
    }

    // Decides by the name alone and compares the case exactly, so an empty file with this suffix
    // is enough to start a load.
    bool CanLoad(const sModelLoadingContext& context) override
    {
        return QFileInfo(context.fileName).suffix() == QLatin1String("mcpsteps");
    }
    bool NeedsCameraFit() override { return false; }
    // Keeps the scene for DoStep, which does not receive it as an argument.
    void Open(sModelLoadingContext&, IScene* scene) override { m_pScene = scene; }
    int GetStepsCount() override { return 1; }
    void DoStep(sModelLoadingContext&, int, IMaterialCreator*) override
    {
        // The node is added before waiting is set, so once the test sees the flag, the step's work
        // is done and only the load's end is outstanding.
        m_pScene->GetRootNode()->CreateChildNode(QStringLiteral("Loaded"), SceneElementNode, true);
        std::unique_lock<std::mutex> lock(mutex);
        waiting = true;
        // The predicate covers both a wake-up without a release and a release that came before the
        // wait. The mutex is given up while waiting, so Release can take it.
        releasedChanged.wait(lock, [] { return released; });
    }
    void LoadNodesFromData(INode*, IScene*, const QByteArray&) override {}

private:
    // Shared by all instances, since the test registers the class and never holds the reader that
    // the load creates. The mutex guards released.
    static inline std::mutex mutex;
    static inline std::condition_variable releasedChanged;
    static inline bool released = false;

    // Not owned; set in Open and used by the step that follows.
    IScene* m_pScene = nullptr;
};

} // namespace

// Covers how the "fields" argument selects members: one name can stand for several members, and an
// unknown name adds none.
TEST_F(InspectionTest, SceneInfoAddsTheSectionsTheFieldsName)
{
    const QStringList allKeys{"back",        "background", "callout_styles", "camera",         "down",
                              "environment", "floor",      "floor_level",    "front",          "geometry_selection",
                              "glow",        "left",       "materials",      "node_selection", "right",
                              "shadow",      "snapshots",  "animations",     "tree",           "units",
                              "up",          "up_axis"};
    // QJsonObject returns its keys in sorted order, so the expected list has to be sorted the same
    // way.
    QStringList sortedAllKeys = allKeys;
    sortedAllKeys.sort();

    // Leaving out "fields" and passing an empty list both mean the full answer.
    for (const QJsonObject& arguments : {QJsonObject(), QJsonObject{{"fields", QJsonArray()}}}) {
        const QJsonObject info = CallForObject("get_scene_info", arguments);
        EXPECT_EQ(info.keys(), sortedAllKeys);
    }

    // The single field "basic" expands to nine members: the axis, the floor level, the units and
    // the six directions.
    const QJsonObject basic = CallForObject("get_scene_info", {{"fields", QJsonArray{"basic"}}});
    EXPECT_EQ(basic, (QJsonObject{{"up_axis", "Z"},
                                  {"floor_level", "z=0"},
                                  {"units", "cm"},
                                  {"up", "+Z"},
                                  {"down", "-Z"},
                                  {"right", "+Y"},
                                  {"left", "-Y"},
                                  {"front", "+X"},
                                  {"back", "-X"}}));

    const QJsonObject glow = CallForObject("get_scene_info", {{"fields", QJsonArray{"glow"}}});
    EXPECT_EQ(glow.keys(), QStringList{"glow"});
    EXPECT_EQ(glow["glow"].toObject().keys(), (QStringList{"enabled", "level", "threshold"}));

    // Field names are matched with their case. "Glow" is unknown and gives an empty object rather
    // than an error.
    EXPECT_EQ(Call("get_scene_info", {{"fields", QJsonArray{"Glow"}}}), "{}");

    const QJsonObject selection = CallForObject("get_scene_info", {{"fields", QJsonArray{"selection"}}});
    EXPECT_EQ(selection, (QJsonObject{{"node_selection", QJsonArray()}, {"geometry_selection", QJsonArray()}}));
}

TEST_F(InspectionTest, SceneInfoListsTheSelectionAndTheCameraAsDescribed)
{
    INode* node = AddMeshNode(Root(), "Mesh", glm::vec3(0.0f), glm::vec3(1.0f));
    ASSERT_NE(node, nullptr);
    IGeometry* geometry = FirstGeometry(node);
    ASSERT_NE(geometry, nullptr);
    // Nodes and geometries are selected in one mixed list; the answer separates them into two
    // lists of ids.
    Scene()->SetSelection({node, geometry}, SelectionReplace);

    const QJsonObject info =
        CallForObject("get_scene_info", {{"fields", QJsonArray{"selection", "camera", "unknown"}}});
    EXPECT_EQ(info["node_selection"], QJsonArray({node->GetId()}));
    EXPECT_EQ(info["geometry_selection"], QJsonArray({geometry->GetId()}));
    EXPECT_EQ(info["camera"], CameraToJson(Scene()->GetCamera()));
    // Three members: two from "selection" and one from "camera". The field "unknown" adds nothing.
    EXPECT_EQ(info.size(), 3);
}

TEST_F(InspectionTest, SceneWideSectionsReadTheSceneProperties)
{
    ISceneProperties* properties = Scene()->GetProperties();
    IEnumParameter* mode = properties->GetBackgroundModeParameter();
    // The position of the mode is looked up by its text, so the test does not depend on the order
    // of the items. It stays -1 if the text is absent, which the assertion below catches.
    int gradient = -1;
    for (int index = 0; index < mode->GetCount(); ++index) {
        if (mode->GetItemText(index) == "Vertical gradient")
            gradient = index;
    }
    ASSERT_GE(gradient, 0);
    mode->SetValueNoUndo(gradient);
    properties->GetBackgroundColorParameter()->SetValueNoUndo(glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
    properties->GetBackgroundColor2Parameter()->SetValueNoUndo(glm::vec4(0.0f, 0.0f, 1.0f, 0.5f));
    properties->GetBackgroundFloorEnabledParameter()->SetValueNoUndo(true);
    properties->GetBackgroundFloorScaleParameter()->SetValueNoUndo(3.0f);
    properties->GetFloorEnabledParameter()->SetValueNoUndo(false);

    const QJsonObject info =
        CallForObject("get_scene_info", {{"fields", QJsonArray{"background", "environment", "floor", "shadow"}}});
    const QJsonObject background = info["background"].toObject();
    EXPECT_EQ(background.keys(), (QStringList{"blur", "color", "color2", "filename", "image_enabled", "mode"}));
    EXPECT_EQ(background["mode"], "Vertical gradient");
    // A colour with alpha 1 is written with six digits. Any transparency adds two more: 0.5 times
    // 255 is 127.5, rounded to 128, which is 80 in hexadecimal.
    EXPECT_EQ(background["color"], "#FF0000");
    EXPECT_EQ(background["color2"], "#0000FF80");
    // The environment's size is not reported.
    EXPECT_EQ(info["environment"].toObject().keys(),
              (QStringList{"blur", "color", "filename", "horizontal_rotation", "image_enabled", "intensity",
                           "vertical_offset", "vertical_rotation"}));
    // The test set three of these values itself: the floor is off, the environment texture is on
    // and its scale is 3. The camera stop was not set, so its expected value is read from the
    // scene.
    EXPECT_EQ(info["floor"], (QJsonObject{{"enabled", false},
                                          {"stops_camera", properties->GetFloorObstacleParameter()->GetValue()},
                                          {"use_environment_texture", true},
                                          {"environment_texture_scale",
                                           double(properties->GetBackgroundFloorScaleParameter()->GetValue())}}));
    EXPECT_EQ(info["shadow"].toObject().keys(), (QStringList{"level", "lightmap_enabled"}));
}

// The word "camera" serves as an id in place of the camera node's own, and its case does not
// matter here, unlike the field names of get_scene_info.
TEST_F(InspectionTest, ObjectInfoDescribesTheCameraInAnyCase)
{
    const QJsonObject camera = CameraToJson(Scene()->GetCamera());
    for (const char* id : {"camera", "Camera", "CAMERA"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(CallForObject("get_object_info", {{"id", id}}), camera);
    }
}

// Compares the whole key list, so a member added to the answer makes this test fail as well as one
// that is lost.
TEST_F(InspectionTest, ObjectInfoOfAGeometryHasExactlyItsFourMembers)
{
    IGeometry* geometry = FirstGeometry(AddMeshNode(Root(), "Mesh", glm::vec3(0.0f), glm::vec3(2.0f, 1.0f, 1.0f)));
    ASSERT_NE(geometry, nullptr);

    const QJsonObject info = CallForObject("get_object_info", {{"id", geometry->GetId()}});
    EXPECT_EQ(info.keys(), (QStringList{"bounding_box", "material", "name", "type"}));
    EXPECT_EQ(info["type"], "geometry");
    EXPECT_EQ(info["name"], geometry->GetName());
    EXPECT_EQ(info["material"], geometry->GetMaterial() ? geometry->GetMaterial()->GetName() : QString());
    // Six numbers, the lowest corner first and then the highest: 0,0,0 and 2,1,1.
    ExpectBox(info["bounding_box"], {0, 0, 0, 2, 1, 1});
}

// The local box must ignore the node's own rotation, and the world box must include it.
TEST_F(InspectionTest, ObjectInfoCarriesTheBoxOfARotatedNodeToTheWorld)
{
    INode* node = AddMeshNode(Root(), "Turned", glm::vec3(0.0f), glm::vec3(2.0f, 1.0f, 1.0f));
    ASSERT_NE(node, nullptr);
    // As the panel turns it, so the edit's scene lock refreshes the world matrices and boxes.
    node->GetRotationParameter()->SetValue(glm::vec3(0.0f, 0.0f, 90.0f));

    const QJsonObject info = CallForObject("get_object_info", QJsonObject{{"id", node->GetId()}});
    EXPECT_EQ(info["type"], "mesh_node");
    ExpectBox(info["local_bounding_box"], {0, 0, 0, 2, 1, 1});
    // A quarter turn about z takes (x, y) to (-y, x). The corner (2, 1) lands on (-1, 2), so x now
    // runs from -1 to 0 and y from 0 to 2, while z keeps 0 to 1.
    ExpectBox(info["world_bounding_box"], {-1, 0, 0, 0, 2, 1});
    ExpectBox(info["rotation"], {0, 0, 90});
    ExpectBox(info["position"], {0, 0, 0});
    ExpectBox(info["scale"], {1, 1, 1});
    EXPECT_EQ(info["local_matrix"].toArray().size(), 16);
    // Column after column: x turns to y, y to -x.
    ExpectBox(info["global_matrix"], {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    EXPECT_EQ(info["geometries"], QJsonArray({FirstGeometry(node)->GetId()}));
    EXPECT_TRUE(info["uses_lightmap"].isBool());
    EXPECT_TRUE(info["casts_shadow"].isBool());
    EXPECT_TRUE(info["metadata"].isObject());
}

// A box around nothing is reported as JSON null under its usual key. It is neither left out nor
// written as zeros, so a reader can tell it from a real box at the origin.
TEST_F(InspectionTest, ObjectInfoOfEmptyContentHasNullBoxes)
{
    INode* node = Root()->CreateChildNode("Empty", SceneElementNode, true);
    ASSERT_NE(node, nullptr);
    // Metadata set as a variant map has to come back as the same JSON object.
    node->SetMetadata(QVariantMap{{"note", "kept"}});

    const QJsonObject info = CallForObject("get_object_info", QJsonObject{{"id", node->GetId()}});
    EXPECT_TRUE(info.contains("local_bounding_box"));
    EXPECT_TRUE(info["local_bounding_box"].isNull());
    EXPECT_TRUE(info.contains("world_bounding_box"));
    EXPECT_TRUE(info["world_bounding_box"].isNull());
    EXPECT_EQ(info["type"], "node");
    EXPECT_EQ(info["metadata"], (QJsonObject{{"note", "kept"}}));
    // Mesh members belong to mesh and decal nodes only.
    EXPECT_FALSE(info.contains("geometries"));
    EXPECT_FALSE(info.contains("casts_shadow"));

    auto* mesh = qobject_cast<IMeshNode*>(node->CreateChildNode("Mesh", SceneElementMeshNode, true));
    ASSERT_NE(mesh, nullptr);
    // The same rule holds one level down: a geometry that has no vertices reports a null box of
    // its own.
    IGeometry* vertexless = mesh->AddGeometry(nullptr);
    ASSERT_NE(vertexless, nullptr);
    const QJsonObject geometryInfo = CallForObject("get_object_info", QJsonObject{{"id", vertexless->GetId()}});
    EXPECT_TRUE(geometryInfo.contains("bounding_box"));
    EXPECT_TRUE(geometryInfo["bounding_box"].isNull());
}

// The listed geometries have to follow the decal's double-sided flag, because the mesh interface
// itself counts fewer geometries while the flag is off.
TEST_F(InspectionTest, ObjectInfoOfADecalCountsItsBackSurfaceOnlyWhileDoubleSided)
{
    INode* target = AddMeshNode(Root(), "Target", glm::vec3(0.0f), glm::vec3(2.0f, 1.0f, 1.0f));
    ASSERT_NE(target, nullptr);
    INode* created = target->CreateChildNode("Decal", SceneElementDecalNode, true);
    auto* decalMesh = qobject_cast<IMeshNode*>(created);
    auto* decal = qobject_cast<IDecalNode*>(created);
    ASSERT_TRUE(decalMesh && decal);
    // Both surfaces are added once, before the loop. The second pass finds two without adding any,
    // so turning the flag off hides a surface rather than deleting it.
    IGeometry* front = decalMesh->AddGeometry(nullptr);
    IGeometry* back = decalMesh->AddGeometry(nullptr);
    ASSERT_TRUE(front && back);

    for (const bool doubleSided : {false, true}) {
        SCOPED_TRACE(doubleSided);
        decal->GetDoubleSidedParameter()->SetValueNoUndo(doubleSided);
        // Counted anew in each pass, since the flag set just above changes the result.
        const size_t count = decalMesh->GetGeometryCount();
        ASSERT_EQ(count, doubleSided ? 2u : 1u);
        QJsonArray ids;
        for (size_t index = 0; index < count; ++index)
            ids.append(decalMesh->GetGeometry(index)->GetId());

        const QJsonObject info = CallForObject("get_object_info", QJsonObject{{"id", created->GetId()}});
        EXPECT_EQ(info["type"], "decal_node");
        EXPECT_EQ(info["geometries"], ids);
        EXPECT_TRUE(info["uses_lightmap"].isBool());
        EXPECT_TRUE(info["casts_shadow"].isBool());
    }
}

// Objects are found by id only: a node's name is rejected here, whereas materials and animations
// also answer to their names. The error repeats the id as it was given, even when it is empty.
TEST_F(InspectionTest, ObjectInfoNamesTheIdItDoesNotFind)
{
    INode* node = Root()->CreateChildNode("Named", SceneElementNode, true);
    ASSERT_NE(node, nullptr);
    for (const QString& id : {QString("x"), QString(""), node->GetName(), node->GetId().toUpper() + "x"}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(Call("get_object_info", {{"id", id}}), QString("Error: Object '%1' not found.").arg(id));
    }
}

TEST_F(InspectionTest, MaterialInfoFindsByNameAndGuid)
{
    // Another material is created first, so that a lookup that simply took the earlier one would
    // give the wrong answer.
    Scene()->GetMaterialManager()->CreateMaterial("First");
    IMaterial* material = Scene()->GetMaterialManager()->CreateMaterial("Paint");
    ASSERT_NE(material, nullptr);
    const QJsonObject expected = MaterialToJson(material, false);
    EXPECT_EQ(CallForObject("get_material_info", QJsonObject{{"id", material->GetName()}}), expected);
    EXPECT_EQ(CallForObject("get_material_info", QJsonObject{{"id", material->GetGuid()}}), expected);
    EXPECT_EQ(Call("get_material_info", {{"id", "x"}}), "Error: Material 'x' not found.");
}

// Adds one animation without tracks to the scene. Each test inserts the tracks it needs through
// the nodes, not through the animation.
class AnimationInfoTest : public InspectionTest
{
protected:
    void SetUp() override
    {
        // The base has to run first, because it creates the document whose animation manager is
        // used next.
        InspectionTest::SetUp();
        m_pAnimation = Scene()->GetAnimationManager()->CreateAnimation(0.0f, 240.0f);
        ASSERT_NE(m_pAnimation, nullptr);
    }

    // A missing "keyframes" member reads as an empty array too, so an empty result does not tell
    // the two apart.
    QJsonArray Keyframes(const QString& key) const
    {
        return CallForObject("get_animation_info", {{"id", key}})["keyframes"].toArray();
    }

    // Created by the scene's animation manager in SetUp and only referred to here.
    IAnimation* m_pAnimation = nullptr;
};

// Checks the order of the nodes, the order of the tracks within a node, the text of the time keys
// and the shape of the values in one comparison.
TEST_F(AnimationInfoTest, KeysAreNamedAsPrintfWritesThemAndNodesFollowInPreOrder)
{
    // Root - Parent (no tracks) - First - Inner; Parent - Second; Root - Last.
    INode* parent = Root()->CreateChildNode("Parent", SceneElementNode, true);
    INode* first = parent->CreateChildNode("First", SceneElementNode, true);
    INode* inner = first->CreateChildNode("Inner", SceneElementNode, true);
    INode* second = parent->CreateChildNode("Second", SceneElementNode, true);
    INode* last = Root()->CreateChildNode("Last", SceneElementNode, true);
    ASSERT_TRUE(parent && first && inner && second && last);

    // Four times with three values each, so the first key takes 1, 2, 3 and the last 10, 11, 12.
    // The times become object keys: 24.0 is written "24", 12.5 keeps its fraction, and 1e6 exceeds
    // six digits and turns into "1e+06".
    first->InsertAnimationTrack(m_pAnimation, AnimationTrackTranslate, false, {0.0f, 12.5f, 24.0f, 1e6f},
                                {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    // A track without keys writes nothing, so its node adds no entry.
    parent->InsertAnimationTrack(m_pAnimation, AnimationTrackScale, false, {}, {});
    inner->InsertAnimationTrack(m_pAnimation, AnimationTrackRotateX, false, {0.0f, 24.0f}, {30.0f, 60.0f});
    // The third argument marks the track as inverted. Only such tracks carry an "inverted" member
    // in the answer; the others leave it out.
    second->InsertAnimationTrack(m_pAnimation, AnimationTrackRotateZ, true, {5.0f}, {45.0f});
    // Y is inserted before X, and the answer must keep that order. Both tracks share one entry,
    // since they belong to the same node.
    last->InsertAnimationTrack(m_pAnimation, AnimationTrackRotateY, false, {1.0f}, {10.0f});
    last->InsertAnimationTrack(m_pAnimation, AnimationTrackRotateX, true, {2.0f}, {20.0f});

    const QJsonObject info = CallForObject("get_animation_info", {{"id", m_pAnimation->GetId()}});
    // With the keyframes taken out, the rest must equal the plain description of the animation, so
    // this tool adds exactly one member to it.
    QJsonObject withoutKeys = info;
    withoutKeys.remove("keyframes");
    EXPECT_EQ(withoutKeys, AnimationToJson(m_pAnimation));

    // A parent comes before its children and siblings keep their order: First, Inner, Second,
    // Last. Parent has no entry, yet the nodes below it are still visited. A translation sample is
    // an array of three, a rotation about one axis a single number.
    const QJsonArray expected{
        QJsonObject{
            {"node_id", first->GetId()},
            {"tracks", QJsonArray{QJsonObject{{"type", "translate"},
                                              {"time_samples", QJsonObject{{"0", QJsonArray{1, 2, 3}},
                                                                           {"12.5", QJsonArray{4, 5, 6}},
                                                                           {"24", QJsonArray{7, 8, 9}},
                                                                           {"1e+06", QJsonArray{10, 11, 12}}}}}}}},
        QJsonObject{{"node_id", inner->GetId()},
                    {"tracks", QJsonArray{QJsonObject{{"type", "rotate_x"},
                                                      {"time_samples", QJsonObject{{"0", 30}, {"24", 60}}}}}}},
        QJsonObject{
            {"node_id", second->GetId()},
            {"tracks", QJsonArray{QJsonObject{
                           {"type", "rotate_z"}, {"inverted", true}, {"time_samples", QJsonObject{{"5", 45}}}}}}},
        QJsonObject{{"node_id", last->GetId()},
                    {"tracks", QJsonArray{QJsonObject{{"type", "rotate_y"}, {"time_samples", QJsonObject{{"1", 10}}}},
                                          QJsonObject{{"type", "rotate_x"},
                                                      {"inverted", true},
                                                      {"time_samples", QJsonObject{{"2", 20}}}}}}},
    };
    EXPECT_EQ(info["keyframes"].toArray(), expected);
}

// An id and a name are equally good keys, and the earliest animation that matches either one wins.
TEST_F(AnimationInfoTest, FindsTheFirstByIdOrNameAndAKeylessOneHasNoKeyframes)
{
    m_pAnimation->GetNameParameter()->SetValueNoUndo("Spin");
    IAnimation* named = Scene()->GetAnimationManager()->CreateAnimation(0.0f, 10.0f);
    ASSERT_NE(named, nullptr);
    // Named as the first one's id: the first one still answers to its id, since it comes first.
    named->GetNameParameter()->SetValueNoUndo(m_pAnimation->GetId());

    EXPECT_EQ(CallForObject("get_animation_info", {{"id", "Spin"}})["id"], m_pAnimation->GetId());
    EXPECT_EQ(CallForObject("get_animation_info", {{"id", m_pAnimation->GetId()}})["id"], m_pAnimation->GetId());
    // The second animation remains reachable by its own id, although its name now equals the id of
    // the first.
    EXPECT_EQ(CallForObject("get_animation_info", {{"id", named->GetId()}})["id"], named->GetId());
    EXPECT_EQ(Keyframes("Spin"), QJsonArray());
    // Names are compared with their case, so "spin" does not find "Spin".
    EXPECT_EQ(Call("get_animation_info", {{"id", "spin"}}), "Error: Animation 'spin' not found.");
}

// Tests the two conditions one at a time, first the flag without keys and then keys without the
// flag, before it checks the entry that appears when both hold.
TEST_F(AnimationInfoTest, TheCameraEntryNeedsControlsCameraAndKeysOnTheCamerasNode)
{
    ICamera* camera = Scene()->GetCamera();
    INode* cameraNode = camera->GetNode();
    ASSERT_NE(cameraNode, nullptr);

    m_pAnimation->GetControlsCameraParameter()->SetValueNoUndo(true);
    EXPECT_EQ(Keyframes(m_pAnimation->GetId()), QJsonArray()) << "no keys on the camera's node";

    // The tracks have different key times, 0 and 10 for the translation, 5 and 10 for the
    // rotation. The camera entry must sample at the union 0, 5, 10, with the shared 10 appearing
    // once.
    cameraNode->InsertAnimationTrack(m_pAnimation, AnimationTrackTranslate, false, {0.0f, 10.0f}, {1, 2, 3, 4, 5, 6});
    cameraNode->InsertAnimationTrack(m_pAnimation, AnimationTrackRotateZ, false, {5.0f, 10.0f}, {30.0f, 90.0f});
    m_pAnimation->GetControlsCameraParameter()->SetValueNoUndo(false);
    EXPECT_EQ(Keyframes(m_pAnimation->GetId()), QJsonArray()) << "not controlling the camera";

    m_pAnimation->GetControlsCameraParameter()->SetValueNoUndo(true);
    QJsonObject samples;
    for (const float time : {0.0f, 5.0f, 10.0f}) {
        glm::vec3 target(0.0f);
        glm::vec3 yawPitchRoll(0.0f);
        float distance = 0.0f;
        float fov = 0.0f;
        // The expected sample comes from the node's animated matrix at that time, so a track
        // without a key there still contributes. At 5 the translation has no key of its own.
        camera->DecomposeStateMatrix(cameraNode->GetAnimatedLocalMatrix(m_pAnimation, time), target, yawPitchRoll,
                                     distance, fov);
        // Eight numbers in the order the track type names them: three for the target, three for
        // yaw, pitch and roll, then the distance and the field of view.
        samples.insert(QString::number(double(time)),
                       QJsonArray{double(target.x), double(target.y), double(target.z), double(yawPitchRoll.x),
                                  double(yawPitchRoll.y), double(yawPitchRoll.z), double(distance), double(fov)});
    }
    // The entry goes under the fixed id "camera" instead of the id of the camera's node, and the
    // separate tracks are merged into one.
    const QJsonArray expected{QJsonObject{
        {"node_id", "camera"},
        {"tracks", QJsonArray{QJsonObject{{"type", "camera_xyz_ypr_dist_fov"}, {"time_samples", samples}}}}}};
    EXPECT_EQ(Keyframes(m_pAnimation->GetId()), expected);
}

// Asks for each kind of object once and then compares the full scene description and the number of
// undo steps with those from before.
TEST_F(InspectionTest, InspectionChangesNothing)
{
    INode* node = AddMeshNode(Root(), "Mesh", glm::vec3(0.0f), glm::vec3(1.0f));
    ASSERT_NE(node, nullptr);
    IAnimation* animation = Scene()->GetAnimationManager()->CreateAnimation(0.0f, 240.0f);
    ASSERT_NE(animation, nullptr);
    // Counted after the scene is built, so steps that come from the setup do not matter.
    const int undoCount = Scene()->GetUndoStack()->count();
    const QString before = Call("get_scene_info", {});

    Call("get_object_info", QJsonObject{{"id", node->GetId()}});
    Call("get_object_info", QJsonObject{{"id", FirstGeometry(node)->GetId()}});
    Call("get_object_info", QJsonObject{{"id", "camera"}});
    Call("get_material_info", QJsonObject{{"id", FirstGeometry(node)->GetMaterial()->GetGuid()}});
    Call("get_animation_info", QJsonObject{{"id", animation->GetId()}});

    EXPECT_EQ(Call("get_scene_info", {}), before);
    EXPECT_EQ(Scene()->GetUndoStack()->count(), undoCount);
}

// Holds a load in the middle of its only step, checks the answers meanwhile, then lets the load
// finish and checks that the tools see its result.
TEST(InspectionLoadingTest, DocumentToolsWaitForTheLoadToEnd)
{
    const std::unique_ptr<ICoreInstance> document = CreateDocument();
    ASSERT_NE(document, nullptr);
    // A function-local static runs its initialiser once per process, so the reader is registered a
    // single time even if the test is repeated.
    static const bool registered = [] {
        RegisterClassKey<WaitingStepsReader>("models.loading.mcpTestSteps");
        RunningApplicationContext()->GetModelLoadersRegistry()->RegisterLoader(
            {"models.loading.mcpTestSteps", "MCP test steps", {"mcpsteps"}});
        return true;
    }();
    ASSERT_TRUE(registered);
    // Must come before LoadScene, since the worker may reach the step at once.
    WaitingStepsReader::Reset();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("waiting.mcpsteps");
    // Opening for writing creates an empty file, and the temporary QFile closes it again right
    // away. The reader never looks at the contents.
    ASSERT_TRUE(QFile(path).open(QIODevice::WriteOnly));

    FixedSceneAccess access(document.get());
    const QJsonObject sceneInfo{{"name", "get_scene_info"}};
    const QJsonObject loading{
        {"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", "Error: Scene is loading."}}}}};
    // Taken while the scene is still idle, so that the answer after the load can be shown to
    // differ.
    const std::optional<QJsonObject> before = CallTool(sceneInfo, &access);

    ASSERT_TRUE(document->LoadScene(path, sLoadingOptions{false, true}));
    // Declared after the document and the access object, so its destructor runs before theirs,
    // also when a failed ASSERT leaves the test early. Otherwise the worker would remain blocked
    // in its step.
    struct ReleaseAtEnd
    {
        // A load the test left waiting ends before its document goes.
        ~ReleaseAtEnd() { WaitingStepsReader::Release(); }
    } release;
    // qWaitFor keeps handling events while it polls, so a load that needs this thread's event loop
    // can go on. Once the flag is set, the worker stays in the step until Release.
    ASSERT_TRUE(QTest::qWaitFor([] { return WaitingStepsReader::waiting.load(); }, 60000));
    EXPECT_TRUE(document->IsLoading());
    const int askedBefore = access.GetCallCount();
    EXPECT_EQ(CallTool(sceneInfo, &access), loading);
    for (const char* tool : {"get_object_info", "get_material_info", "get_animation_info", "update_node",
                             "put_on_floor", "set_selection", "create_animation"}) {
        SCOPED_TRACE(tool);
        // The same arguments go to each tool, whether it takes an id or not. The loading answer
        // has to come first, ahead of any complaint about the arguments or the unknown id "x".
        EXPECT_EQ(CallTool(QJsonObject{{"name", tool}, {"arguments", QJsonObject{{"id", "x"}}}}, &access), loading);
    }
    // Answered before the scene was even asked for.
    EXPECT_EQ(access.GetCallCount(), askedBefore);
    // Tools on files, pictures and imports are no document tools: they answer as they would.
    for (const char* tool : {"read_file", "list_library_files", "take_screenshot", "import_model"}) {
        SCOPED_TRACE(tool);
        // Called without arguments, these tools may well answer with an error of their own; what
        // counts is that it is not the loading message.
        EXPECT_NE(CallTool(QJsonObject{{"name", tool}}, &access), loading);
    }

    WaitingStepsReader::Release();
    // Releasing the worker does not end the load at once, so the test waits until the document
    // reports it as finished before asking again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !document->IsLoading(); }, 60000));
    const std::optional<QJsonObject> after = CallTool(sceneInfo, &access);
    ASSERT_TRUE(after);
    EXPECT_NE(after, before);
    EXPECT_NE(after, loading);
    // The node was created in the reader's step, so finding its name in the answer shows that the
    // loaded content has reached the document.
    EXPECT_TRUE(after->value("content").toArray()[0].toObject()["text"].toString().contains("\"Loaded\""));
}

#include "McpInspectionToolsTest.moc"
