/*
 * Plays mouse drags through MoveCalloutAnchorPointCommand and MoveDecalCommand and compares the
 * scene before, during and after them. A callout drag calls MoveAnchor repeatedly on a command
 * held outside the undo stack and pushes it at the end, while the long decal drag pushes its
 * command after the first step and feeds it the later ones through SetTarget. The StateOf
 * overloads take snapshots, and the matching ExpectState checks them after undo and redo. Other
 * tests delete nodes in mid-drag and go on calling the same command. Picking and projecting rely
 * on matrices and ray casting that were refreshed after the setup.
 */
#include "scene/annotations/MoveDecalCommand.h"
#include "scene/callouts/MoveCalloutAnchorPointCommand.h"

#include "scene/raycast/RayHit.h"
#include "scene/callouts/CalloutNode.h"

#include "DecalTestScene.h"
#include "GlmPrinters.h"
#include "MeshTestScene.h"
#include "TestDocument.h"

#include "IBooleanParameter.h"
#include "IMaterialManager.h"
#include "IScalarParameter.h"
#include "IVec3Parameter.h"

#include <QUndoStack>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Compares the length of the difference, not each component, so errors on several axes add up. A
// NaN makes the comparison false and is therefore reported as a failure, with both vectors
// printed.
testing::AssertionResult Near(const glm::vec3& a, const glm::vec3& b, float tolerance = 1e-4f)
{
    if (glm::length(a - b) <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << testing::PrintToString(a) << " is not " << testing::PrintToString(b);
}

// Where a picking ray met the scene, as the viewport hands it to a drag: the node, the world point and the world
// normal; the root and the end of the ray when nothing is hit.
struct sHit
{
    INode* node;
    glm::vec3 point;
    glm::vec3 normal;
};

sHit Hit(Scene& scene, const glm::vec2& at)
{
    const sRayHit ray = Pick(scene, at);
    const glm::vec3 origin(ray.rayHit.ray.org_x, ray.rayHit.ray.org_y, ray.rayHit.ray.org_z);
    const glm::vec3 direction(ray.rayHit.ray.dir_x, ray.rayHit.ray.dir_y, ray.rayHit.ray.dir_z);
    // The tfar value counts in lengths of the direction vector, so the product is right whether or
    // not the direction is normalized. After a hit it is the hit's distance; after a miss it is
    // still the end of the ray.
    const glm::vec3 point = origin + ray.rayHit.ray.tfar * direction;
    // Either pointer being null counts as a miss, which also keeps the normal lookup below from
    // going through a null geometry.
    if (!ray.hitMeshNode || !ray.hitGeometry)
        return {&scene.GetRoot(), point, glm::vec3(0.0f)};
    const glm::vec3 normal =
        ray.hitGeometry->GetInterpolatedNormal(int(ray.rayHit.hit.primID), ray.rayHit.hit.u, ray.rayHit.hit.v);
    return {ray.hitMeshNode, point, normal};
}

// Everything the callout command changes and restores.
struct sCalloutState
{
    INode* parent;
    // A copy of the parent's child list, callout included, so it records the callout's index as
    // well as its neighbours.
    std::vector<Node*> siblings;
    glm::vec3 position;
    glm::vec3 rotation;
    glm::vec3 scale;
    float visibilityAngle;
    float visibilityDistance;
};

// Copies the list so that a snapshot stays as it was when the tree changes later. A null parent
// gives an empty list.
std::vector<Node*> Children(const Node* parent)
{
    return parent ? std::vector<Node*>(parent->GetChildren().begin(), parent->GetChildren().end())
                  : std::vector<Node*>();
}

sCalloutState StateOf(CalloutNode& callout)
{
    // Going through a Node reference makes the lookup find the plain node's position, rotation and
    // scale getters, whatever the callout class declares under the same names.
    Node& node = callout;
    auto* parent = static_cast<Node*>(node.GetParent(SceneElementAll));
    return {parent,
            Children(parent),
            node.GetPositionParameter()->GetValue(),
            node.GetRotationParameter()->GetValue(),
            node.GetScaleParameter()->GetValue(),
            callout.GetVisibilityAngleParameter()->GetValue(),
            callout.GetVisibilityDistanceParameter()->GetValue()};
}

// Parent and siblings are compared as pointers, so the same nodes have to be there in the same
// order. Position and rotation have passed through matrix arithmetic and get a tolerance, while
// scale has to match exactly.
void ExpectState(CalloutNode& callout, const sCalloutState& expected)
{
    const sCalloutState state = StateOf(callout);
    EXPECT_EQ(state.parent, expected.parent);
    EXPECT_EQ(state.siblings, expected.siblings);
    EXPECT_TRUE(Near(state.position, expected.position));
    EXPECT_TRUE(Near(state.rotation, expected.rotation, 1e-3f));
    EXPECT_EQ(state.scale, expected.scale);
    EXPECT_FLOAT_EQ(state.visibilityAngle, expected.visibilityAngle);
    EXPECT_FLOAT_EQ(state.visibilityDistance, expected.visibilityDistance);
}

// Deletes a node of the tree as a deletion that no undo brings back would.
void DeleteNode(Node* node)
{
    auto* parent = static_cast<Node*>(node->GetParent(SceneElementAll));
    // The node is detached before it is deleted, so the parent keeps no pointer to freed memory.
    // It has to have a parent, which rules out passing the root.
    parent->RemoveChild(node, true);
    delete node;
}

// Gives each test its own document and scene, with helpers to fill the scene and to start it off
// with an empty undo history.
class DragCommandsTest : public ::testing::Test
{
protected:
    DragCommandsTest() : m_scene(m_document.GetSceneImpl()) {}

    CalloutNode* AddCallout(Node& parent)
    {
        // The cast is not checked at run time, so the element type passed here has to be the one
        // that creates a CalloutNode.
        return static_cast<CalloutNode*>(parent.CreateChildNode(QStringLiteral("Callout"), SceneElementCalloutNode,
                                                                true));
    }
    Node* AddNode(Node& parent, const char* name)
    {
        return static_cast<Node*>(parent.CreateChildNode(QString::fromLatin1(name), SceneElementNode, true));
    }
    // The scene's world matrices and ray casting and an empty history, as after a load.
    void Refresh()
    {
        BuildRayCasting(m_scene);
        // Drops what the setup may have pushed, so that a later count of the stack sees the drag
        // alone. It has to come after the nodes and their parameters are set up.
        m_scene.GetUndoStack()->clear();
    }
    QUndoStack& Stack() { return *m_scene.GetUndoStack(); }
    // Three times the point's depth in front of the camera.
    float ThreeTimesDepth(const glm::vec3& point)
    {
        Camera& camera = m_scene.GetCameraImpl();
        // Depth is measured along the view direction, not as the straight distance to the eye. A
        // point 10 units ahead and 2 to the side has depth 10 and gives 30.
        const glm::vec3 forward = glm::normalize(camera.GetTargetParameter()->GetValue() - camera.GetEye());
        return 3.0f * glm::dot(point - camera.GetEye(), forward);
    }

    // The order of these members matters: the scene reference points into the document, and the
    // material is created through the scene, so each needs the ones above it to be constructed
    // first.
    TestDocument m_document;
    Scene& m_scene;
    IMaterial* m_material = m_scene.GetMaterialManager()->CreateMaterial(QStringLiteral("Surface"));
};

// Takes one callout from A to B, off all surfaces and back to A, then checks that the single
// history entry undoes and redoes the whole way.
TEST_F(DragCommandsTest, ACalloutDraggedAwayAndBackIsOneStepThatRestoresItsPlace)
{
    // A at z = 0 around the origin holds the callout between two siblings; B at z = 1 around (4, 0).
    MeshNode* a = AddMeshNode(m_scene.GetRoot(), "A");
    AddQuad(*a, m_material, 0.0f, eQuadFacing::FrontTowardsEye);
    Node* first = AddNode(*a, "first");
    CalloutNode* callout = AddCallout(*a);
    Node* last = AddNode(*a, "last");
    MeshNode* b = AddMeshNode(m_scene.GetRoot(), "B");
    AddQuad(*b, m_material, 1.0f, eQuadFacing::FrontTowardsEye, glm::vec2(4.0f, 0.0f));
    // The angles here and the visibility values below differ from what a drag step writes, such as
    // 70 or 180 for the visibility angle, so an undo that restored nothing could not pass by
    // chance.
    callout->SetTransform(glm::vec3(0.5f, 0.25f, 0.0f), glm::vec3(10.0f, 20.0f, 30.0f), glm::vec3(2.0f));
    callout->GetVisibilityAngleParameter()->SetValueNoUndo(45.0f);
    callout->GetVisibilityDistanceParameter()->SetValueNoUndo(12.0f);
    Refresh();
    // Has to be taken before the first MoveAnchor, because each step changes the scene at once and
    // not only when the command is pushed.
    const sCalloutState before = StateOf(*callout);

    auto command = std::make_unique<MoveCalloutAnchorPointCommand>(&m_scene, callout);
    // Every step picks anew, so the command gets the surface that lies under the cursor at that
    // moment, as in a real drag.
    const auto step = [&](const glm::vec2& at) {
        const sHit hit = Hit(m_scene, at);
        command->MoveAnchor(hit.node, hit.point, hit.normal);
        return hit;
    };

    step(glm::vec2(4.2f, 0.1f));
    EXPECT_EQ(callout->GetParent(SceneElementAll), b);
    // A closes the gap the callout left, and B takes it as its last child. The old index matters
    // again only when the callout returns to A.
    EXPECT_EQ(Children(a), (std::vector<Node*>{first, last}));
    EXPECT_EQ(b->GetChildren().back(), callout);
    EXPECT_TRUE(Near(glm::vec3(callout->GetWorldMatrix()[3]), glm::vec3(4.2f, 0.1f, 1.0f)));
    EXPECT_FLOAT_EQ(callout->GetVisibilityAngleParameter()->GetValue(), 70.0f);

    // This point misses both quads, so Hit hands over the root with a zero normal and the
    // visibility angle opens from 70 to 180.
    step(glm::vec2(9.0f, 9.0f));
    EXPECT_EQ(callout->GetParent(SceneElementAll), &m_scene.GetRoot());
    EXPECT_FLOAT_EQ(callout->GetVisibilityAngleParameter()->GetValue(), 180.0f);

    // Back where it started: among A's children in its old place.
    const sHit end = step(glm::vec2(0.5f, 0.25f));
    const sCalloutState dragged = StateOf(*callout);
    EXPECT_EQ(dragged.parent, a);
    EXPECT_EQ(dragged.siblings, before.siblings);
    EXPECT_TRUE(Near(dragged.position, before.position));
    EXPECT_EQ(dragged.scale, glm::vec3(1.0f));
    EXPECT_FLOAT_EQ(dragged.visibilityAngle, 70.0f);
    // The visibility distance depends on the camera's depth to the last hit point, so it does not
    // return to the 12 of the setup even though the callout is back in its place.
    EXPECT_NEAR(dragged.visibilityDistance, ThreeTimesDepth(end.point), 1e-3f);

    // The stack takes over ownership, hence the release, and a push calls redo straight away
    // although the last step has already been applied.
    m_scene.PushCommand(command.release());
    EXPECT_EQ(Stack().count(), 1);
    ExpectState(*callout, dragged); // the push's redo changed nothing

    Stack().undo();
    // The setup passed a scale of 2, yet 1 is expected after the undo, so scale is the one field
    // not checked against the snapshot.
    sCalloutState restored = before;
    restored.scale = glm::vec3(1.0f);
    ExpectState(*callout, restored);

    Stack().redo();
    ExpectState(*callout, dragged);
}

// Covers the hits that cannot serve as a new parent. Hanging the callout under itself or under a
// descendant would close a loop in the tree, so these cases are treated like a miss.
TEST_F(DragCommandsTest, ACalloutOverNothingOrOverItselfGoesUnderTheRootFacingTheCamera)
{
    sCameraState view = m_scene.GetCameraImpl().GetState();
    // Yaw and pitch are set to different non-zero values so that they can be told apart in the
    // result: the callout's rotation is expected as (0, 20, 30), pitch second and yaw third.
    view.yaw = 30.0f;
    view.pitch = 20.0f;
    m_scene.GetCameraImpl().SetState(view);
    const glm::vec3 target = m_scene.GetCameraImpl().GetTargetParameter()->GetValue();
    // The camera target serves as the hit point below. It lies on the view axis, so its depth is
    // the camera distance and the visibility distance must come out as three times that.
    const float distance = m_scene.GetCameraImpl().GetDistanceParameter()->GetValue();

    Node* holder = AddNode(m_scene.GetRoot(), "holder");
    // With the old parent moved and turned, a callout that kept coordinates relative to it would
    // miss the expected position and rotation under the root.
    holder->SetTransform(glm::vec3(3.0f, 0.0f, 0.0f), glm::vec3(0.0f, 0.0f, 45.0f), glm::vec3(1.0f));
    CalloutNode* callout = AddCallout(*holder);
    Node* child = AddNode(*callout, "child");
    Node* grandchild = AddMeshNode(*child, "grandchild");
    Refresh();

    struct Row
    {
        const char* name;
        INode* hitNode;
    };
    const Row rows[] = {
        {"the root", &m_scene.GetRoot()}, {"no node", nullptr}, {"the callout", callout}, {"its child", child},
        {"its grandchild", grandchild},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MoveCalloutAnchorPointCommand command(&m_scene, callout);
        // A normal along x is passed on purpose: it has to be ignored here, since the callout
        // faces the camera when it is not on a surface.
        command.MoveAnchor(row.hitNode, target, glm::vec3(1.0f, 0.0f, 0.0f));

        EXPECT_EQ(callout->GetParent(SceneElementAll), &m_scene.GetRoot());
        EXPECT_EQ(child->GetParent(SceneElementAll), callout);
        EXPECT_TRUE(Near(callout->GetPositionParameter()->GetValue(), target));
        EXPECT_TRUE(Near(callout->GetRotationParameter()->GetValue(), glm::vec3(0.0f, 20.0f, 30.0f), 1e-3f));
        EXPECT_FLOAT_EQ(callout->GetVisibilityAngleParameter()->GetValue(), 180.0f);
        EXPECT_NEAR(callout->GetVisibilityDistanceParameter()->GetValue(), 3.0f * distance, 1e-3f);

        // The command is never pushed, so undo is called by hand. It puts the callout back under
        // the holder, where the next row starts.
        command.undo();
        EXPECT_EQ(callout->GetParent(SceneElementAll), holder);
        EXPECT_EQ(callout->GetPositionParameter()->GetValue(), glm::vec3(0.0f));
        EXPECT_EQ(callout->GetVisibilityDistanceParameter()->GetValue(), 0.0f);
    }
}

TEST_F(DragCommandsTest, ACalloutOnASurfaceTurnsItsXAxisAlongTheNormal)
{
    struct Row
    {
        const char* name;
        glm::vec3 nodeRotation;
        float nodeScale;
        glm::vec3 worldNormal;
        glm::vec3 rotation; // of the callout, degrees
    };
    // Expected angles follow from the normal in the surface's own coordinates. A node turned 90
    // degrees about z sees world +x as its -y, which takes a yaw of -90. The normal (0, 0.6, 0.8)
    // lies in the plane of y and z, so yaw is 90 and pitch is atan2(0.8, 0.6), about 53.13
    // degrees.
    const Row rows[] = {
        {"+x", glm::vec3(0.0f), 1.0f, glm::vec3(1, 0, 0), glm::vec3(0.0f)},
        {"+z", glm::vec3(0.0f), 1.0f, glm::vec3(0, 0, 1), glm::vec3(0.0f, 90.0f, 0.0f)},
        {"+y", glm::vec3(0.0f), 1.0f, glm::vec3(0, 1, 0), glm::vec3(0.0f, 0.0f, 90.0f)},
        {"node's +x turned to +y", glm::vec3(0, 0, 90), 1.0f, glm::vec3(0, 1, 0), glm::vec3(0.0f)},
        {"+x under a turned node", glm::vec3(0, 0, 90), 1.0f, glm::vec3(1, 0, 0), glm::vec3(0.0f, 0.0f, -90.0f)},
        {"scaled node", glm::vec3(0.0f), 2.0f, glm::vec3(0, 0.6f, 0.8f), glm::vec3(0.0f, 53.130102f, 90.0f)},
    };
    // The node's offset keeps world and local points apart. Under the node scaled by 2, the world
    // point below is (0.5, 1, -1) from the node and so (0.25, 0.5, -0.5) in its coordinates.
    const glm::vec3 nodePosition(1.0f, 2.0f, 3.0f);
    const glm::vec3 worldPoint(1.5f, 3.0f, 2.0f);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a fresh document, so no transform or parent is left over from the row
        // before.
        TestDocument document;
        Scene& scene = document.GetSceneImpl();
        MeshNode* surface = AddMeshNode(scene.GetRoot(), "surface");
        surface->SetTransform(nodePosition, row.nodeRotation, glm::vec3(row.nodeScale));
        CalloutNode* callout = AddCallout(scene.GetRoot());
        BuildRayCasting(scene);

        MoveCalloutAnchorPointCommand command(&scene, callout);
        command.MoveAnchor(surface, worldPoint, row.worldNormal);
        // The callout has just moved in the tree, so the world matrices are brought up to date
        // before they are read below.
        scene.GetRoot().UpdateWorldMatrices();

        EXPECT_EQ(callout->GetParent(SceneElementAll), surface);
        // Compared by matrix: a pitch of 90 degrees decomposes into other angles of the same orientation.
        const glm::mat4& world = callout->GetWorldMatrix();
        // The first column is the callout's x axis in the world. It is normalized because the
        // callout inherits the surface's scale, which gives it length 2 in the last row.
        EXPECT_TRUE(Near(glm::normalize(glm::vec3(world[0])), row.worldNormal));
        EXPECT_TRUE(Near(glm::vec3(world[3]), worldPoint));
        // A free node outside the tree turns the expected angles into a matrix by the same code
        // the callout uses, so no angle convention is repeated here.
        Node probe(QStringLiteral("probe"), &scene);
        probe.SetTransform(glm::vec3(0.0f), row.rotation, glm::vec3(1.0f));
        const glm::mat4& local = callout->GetLocalMatrix();
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_TRUE(Near(glm::vec3(local[axis]), glm::vec3(probe.GetLocalMatrix()[axis]))) << "axis " << axis;
        EXPECT_EQ(callout->Node::GetScaleParameter()->GetValue(), glm::vec3(1.0f));
        EXPECT_FLOAT_EQ(callout->GetVisibilityAngleParameter()->GetValue(), 70.0f);
    }
}

// A drag keeps working, and undo, redo and the end of the command touch nothing, when a node it names has died.
TEST_F(DragCommandsTest, ACalloutDragSkipsNodesThatDied)
{
    struct Row
    {
        const char* name;
        // Kills something after the drag went from A over B back to the root.
        std::function<void(Scene&, CalloutNode*, Node* a, Node* next, Node* b)> kill;
        // Tells whether the callout outlives the kill. It hangs under the root by then, so
        // deleting A or B does not take it along, while clearing the scene does.
        bool calloutLives;
    };
    const Row rows[] = {
        {"the callout", [](Scene&, CalloutNode* callout, Node*, Node*, Node*) { DeleteNode(callout); }, false},
        {"its old parent", [](Scene&, CalloutNode*, Node* a, Node*, Node*) { DeleteNode(a); }, true},
        {"its old next sibling", [](Scene&, CalloutNode*, Node*, Node* next, Node*) { DeleteNode(next); }, true},
        {"the node it passed", [](Scene&, CalloutNode*, Node*, Node*, Node* b) { DeleteNode(b); }, true},
        {"the whole scene", [](Scene& scene, CalloutNode*, Node*, Node*, Node*) { scene.Clear(); }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestDocument document;
        Scene& scene = document.GetSceneImpl();
        Node* a = AddNode(scene.GetRoot(), "A");
        CalloutNode* callout = AddCallout(*a);
        Node* next = AddNode(*a, "next");
        Node* b = AddNode(scene.GetRoot(), "B");
        // A QPointer becomes null when its object is destroyed, so the checks below can ask about
        // the callout without touching the raw pointer, which may dangle after the kill.
        QPointer<CalloutNode> watch(callout);

        // Held outside the stack, as during a drag, then pushed.
        auto command = std::make_unique<MoveCalloutAnchorPointCommand>(&scene, callout);
        command->MoveAnchor(b, glm::vec3(1.0f), glm::vec3(0.0f, 0.0f, 1.0f));
        // A null node sends the callout to the root, so the command has now dealt with A, B and
        // the root before one of the nodes goes.
        command->MoveAnchor(nullptr, glm::vec3(2.0f), glm::vec3(0.0f));
        row.kill(scene, callout, a, next, b);
        command->MoveAnchor(&scene.GetRoot(), glm::vec3(3.0f), glm::vec3(0.0f));
        command->undo();
        command->redo(); // skipped
        // The command lets its first redo pass, the one a push would make, so only this second
        // call really applies the drag again.
        command->redo();
        command->undo();
        EXPECT_EQ(!watch.isNull(), row.calloutLives);
        if (watch) {
            const std::vector<Node*> siblings = Children(static_cast<Node*>(watch->GetParent(SceneElementAll)));
            // The callout must be listed exactly once under its parent: not lost because its old
            // parent or sibling is gone, and not inserted twice by the repeated undo and redo.
            EXPECT_EQ(std::count(siblings.begin(), siblings.end(), watch.data()), 1);
        }
        scene.PushCommand(command.release());
        scene.GetUndoStack()->undo();
        scene.GetUndoStack()->redo();
        // Clearing the stack destroys the command, so its destructor also runs after the node has
        // died.
        scene.GetUndoStack()->clear();
    }
}

// The front and back surfaces of a decal and its projection, as a drag changes them.
struct sDecalState
{
    glm::vec3 point;
    glm::vec3 direction;
    std::vector<sGeometryData> surfaces;
};

// The surfaces are recorded in the order of the decal's geometries: index 0 is the front and index
// 1, where it exists, the back.
sDecalState StateOf(DecalNode& decal)
{
    sDecalState state{decal.GetWorldPosition(), decal.GetWorldDirection(), {}};
    for (size_t index = 0; index < decal.GetGeometryImplCount(); ++index)
        state.surfaces.push_back(Surface(*decal.GetGeometryImpl(index)));
    return state;
}

void ExpectState(DecalNode& decal, const sDecalState& expected)
{
    const sDecalState state = StateOf(decal);
    EXPECT_TRUE(Near(state.point, expected.point));
    EXPECT_TRUE(Near(state.direction, expected.direction));
    // The sizes have to agree before the loop indexes both lists. A failed ASSERT leaves only this
    // helper, and the calling test runs on.
    ASSERT_EQ(state.surfaces.size(), expected.surfaces.size());
    for (size_t index = 0; index < state.surfaces.size(); ++index)
        EXPECT_TRUE(SameSurface(state.surfaces[index], expected.surfaces[index])) << "surface " << index;
}

sDecalShape DragShape()
{
    sDecalShape shape;
    shape.size = glm::vec2(4.0f);
    return shape;
}

// Above and Below are the two ends of a line parallel to z, from 10 down to -10, along which the
// decal is projected onto the target.
glm::vec3 Above(const glm::vec2& at)
{
    return glm::vec3(at, 10.0f);
}

glm::vec3 Below(const glm::vec2& at)
{
    return glm::vec3(at, -10.0f);
}

// One drag step as the viewport takes it: the decal projected where the vertical line through (x, y) meets the
// target.
struct sDecalStep
{
    glm::vec3 point{0.0f};
    glm::vec3 direction{0.0f};
    MoveDecalCommand::Buffers buffers;
};

sDecalStep Project(MeshNode& target, const glm::vec2& at)
{
    sDecalStep step;
    const sDecalShape shape = DragShape();
    // This is an EXPECT because an ASSERT returns without a value and does not compile in a
    // function that returns one. After a failure the step is still handed back.
    EXPECT_TRUE(DecalNode::BuildDecalMesh(step.buffers.data(), step.point, step.direction, &target, Above(at),
                                          Below(at), shape.offset, shape.size, 0.0f, shape.levelOfDetail));
    return step;
}

class DecalDragTest : public DragCommandsTest
{
protected:
    // A slanted, twisted target moved away from the origin, so that world and target coordinates differ, with a
    // decal on it.
    DecalDragTest()
    {
        m_target = AddMeshNode(m_scene.GetRoot(), "target");
        // The second term gives the twist. At x = 12 the height is 1.8 for y = 12 but only 0.6 for
        // y = -12, so no two places on the target give the decal quite the same shape.
        SetHeightField(*static_cast<Geometry*>(m_target->AddGeometry(m_material)), 24.0f, 12,
                       [](float x, float y) { return 0.1f * x + 0.05f * x * y / 12.0f; });
        m_target->SetTransform(glm::vec3(1.0f, -2.0f, 0.5f), glm::vec3(0.0f, 0.0f, 30.0f), glm::vec3(1.0f));
        // The target's shape and transform have to be final before this, and the decal comes after
        // it, because the projection works on the refreshed scene.
        RefreshScene(m_scene);
        // The result is tested at the start of the test body, where an ASSERT can stop the test; a
        // constructor cannot contain one.
        m_decal = AddDecal(*m_target, m_material, Above(glm::vec2(0.0f)), Below(glm::vec2(0.0f)), DragShape());
    }

    MeshNode* m_target = nullptr;
    DecalNode* m_decal = nullptr;
};

TEST_F(DecalDragTest, ADragOfManyStepsIsOneEntryWhoseUndoRestoresEverySurface)
{
    ASSERT_TRUE(m_decal);
    struct Row
    {
        const char* name;
        bool doubleSided;
        bool dropBack; // the decal holds its front alone
    };
    // The front-only row has to stay last: it removes the back surface from the shared decal, and
    // nothing puts it back.
    const Row rows[] = {{"single-sided", false, false}, {"double-sided", true, false}, {"front only", false, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Stack().clear();
        m_decal->GetDoubleSidedParameter()->SetValueNoUndo(row.doubleSided);
        if (row.dropBack && m_decal->GetGeometryImplCount() > 1)
            m_decal->RemoveGeometry(m_decal->GetGeometryImpl(1), true);
        const sDecalState before = StateOf(*m_decal);
        ASSERT_EQ(before.surfaces.size(), row.dropBack ? 1u : 2u);

        // Does not own the command. The stack does from the push on, and it deletes the command
        // when the next row clears the history.
        MoveDecalCommand* command = nullptr;
        for (const glm::vec2& at : {glm::vec2(1.0f, 0.5f), glm::vec2(2.0f, 1.0f), glm::vec2(-1.5f, 2.5f)}) {
            const sDecalStep step = Project(*m_target, at);
            // The buffers are moved into the command, so it gets a copy and the original stays
            // intact for the comparison below.
            sDecalStep copy = step;
            if (!command) {
                command = new MoveDecalCommand(&m_scene, m_decal, step.point, step.direction, std::move(copy.buffers));
                m_scene.PushCommand(command);
            } else {
                command->SetTarget(step.point, step.direction, std::move(copy.buffers));
            }
            EXPECT_TRUE(Near(m_decal->GetWorldPosition(), step.point));
            // Goes by the surfaces the decal had before the drag, so the front-only row compares
            // index 0 and leaves the projected back surface aside.
            for (size_t index = 0; index < before.surfaces.size(); ++index)
                EXPECT_TRUE(SameSurface(Surface(*m_decal->GetGeometryImpl(index)), step.buffers[index]));
        }
        EXPECT_EQ(Stack().count(), 1);
        const sDecalState dragged = StateOf(*m_decal);
        // Makes sure the drag really changed the front; otherwise the undo check below would prove
        // nothing.
        EXPECT_FALSE(SameSurface(dragged.surfaces[0], before.surfaces[0]));

        Stack().undo();
        ExpectState(*m_decal, before);
        Stack().redo();
        ExpectState(*m_decal, dragged);
        // Leaves the decal in its starting state for the next row.
        Stack().undo();
    }
}

TEST_F(DragCommandsTest, ADecalDragSkipsADecalThatDied)
{
    struct Row
    {
        const char* name;
        std::function<void(Scene&, DecalNode*)> kill;
    };
    const Row rows[] = {
        {"the decal", [](Scene&, DecalNode* decal) { DeleteNode(decal); }},
        {"the whole scene", [](Scene& scene, DecalNode*) { scene.Clear(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestDocument document;
        Scene& scene = document.GetSceneImpl();
        MeshNode* target = AddMeshNode(scene.GetRoot(), "target");
        IMaterial* material = scene.GetMaterialManager()->CreateMaterial(QStringLiteral("Surface"));
        SetHeightField(*static_cast<Geometry*>(target->AddGeometry(material)), 24.0f, 1);
        RefreshScene(scene);
        DecalNode* decal = AddDecal(*target, material, Above(glm::vec2(0.0f)), Below(glm::vec2(0.0f)), DragShape());
        ASSERT_TRUE(decal);
        // Both steps are projected before the kill, because clearing the scene also destroys the
        // target they are projected on.
        sDecalStep first = Project(*target, glm::vec2(1.0f));
        sDecalStep second = Project(*target, glm::vec2(2.0f));

        // Held outside the stack, then pushed.
        auto command =
            std::make_unique<MoveDecalCommand>(&scene, decal, first.point, first.direction, std::move(first.buffers));
        // Called by hand in place of the push, so the decal is meant to carry the first step by
        // the time it dies.
        command->redo();
        row.kill(scene, decal);
        // From here on the decal is gone, and a further step, undo, redo, the push and the
        // command's destruction all have to get by without it.
        command->SetTarget(second.point, second.direction, std::move(second.buffers));
        command->undo();
        command->redo();
        scene.PushCommand(command.release());
        scene.GetUndoStack()->undo();
        scene.GetUndoStack()->clear();
    }
}

} // namespace
