/*
 * Tests the undoable scene edits: moving nodes by a matrix, putting them on the floor and
 * switching their visibility. A typical test builds nodes under the root, brings the scene up to
 * date, runs the edit, then steps back and forth on the undo stack and compares parameters, world
 * matrices and signal counts. Parameter values after an undo are compared exactly, computed world
 * matrices within a tolerance.
 */
#include "scene/commands/TransformCommands.h"

#include "scene/Geometry.h"
#include "scene/MeshNode.h"
#include "scene/Node.h"
#include "scene/Scene.h"

#include "GlmPrinters.h"
#include "MeshTestScene.h"
#include "TestDocument.h"

#include "IBooleanParameter.h"
#include "IVec3Parameter.h"

#include <QSignalSpy>

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

class TransformCommandsTest : public ::testing::Test
{
protected:
    TransformCommandsTest() : m_scene(m_document.GetSceneImpl()), m_root(m_scene.GetRoot()) {}

    Node* Group(Node& parent, const char* name, const glm::vec3& position = glm::vec3(0.0f))
    {
        auto* node = static_cast<Node*>(parent.CreateChildNode(QString::fromLatin1(name), SceneElementNode, true));
        node->SetTransform(position, glm::vec3(0.0f), glm::vec3(1.0f));
        return node;
    }
    // A mesh node at the position with a flat 2 x 2 quad at the given height in its own coordinates.
    MeshNode* FlatMesh(const char* name, const glm::vec3& position, float quadHeight)
    {
        MeshNode* node = AddMeshNode(m_root, name);
        AddQuad(*node, nullptr, quadHeight, eQuadFacing::FrontTowardsEye);
        node->SetTransform(position, glm::vec3(0.0f), glm::vec3(1.0f));
        return node;
    }
    // Brings world matrices and boxes up to date, as the unlock after an edit does.
    void Refresh()
    {
        m_scene.LockScene(SceneModificationTransform);
        m_scene.UnlockScene(SceneModificationTransform);
    }

    QUndoStack& Stack() { return *m_scene.GetUndoStack(); }

    // Declared ahead of m_scene and m_root, whose initialisers reach into the document.
    TestDocument m_document;
    Scene& m_scene;
    Node& m_root;
};

void ExpectNear(const glm::mat4& actual, const glm::mat4& expected)
{
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row)
            EXPECT_NEAR(actual[column][row], expected[column][row], 1e-4f) << "column " << column << " row " << row;
    }
}

int ChangesOf(const QSignalSpy& spy, const INode* node, eNodeChanged what)
{
    int count = 0;
    // The signal carries the node first and the kind of change second. The comparison yields 0 or
    // 1, so adding it counts the matches.
    for (const QList<QVariant>& change : spy)
        count += change[0].value<const INode*>() == node && change[1].value<eNodeChanged>() == what;
    return count;
}

} // namespace

TEST_F(TransformCommandsTest, MovingANodeWithItsChildRecordsTheNodeAndUndoRestoresItsExactValues)
{
    Node* node = Group(m_root, "Node");
    // A rotation of 370 could not be got back from a matrix, which would yield an angle within one
    // turn. The exact comparison after the undo thus shows that the old parameters themselves are
    // restored.
    node->SetTransform(glm::vec3(1.0f, 2.0f, 3.0f), glm::vec3(10.0f, 20.0f, 370.0f), glm::vec3(1.0f, 2.0f, 0.5f));
    Node* child = Group(*node, "Child", glm::vec3(0.0f, 1.0f, 0.0f));
    Refresh();
    const glm::mat4 startWorld = node->GetWorldMatrix();
    const glm::mat4 childLocal = child->GetLocalMatrix();
    QSignalSpy changes(&m_scene, &IScene::nodeChanged);

    // Both parent and child are listed, but the child must not get the matrix a second time: its
    // expected world matrix below contains delta once.
    auto* command = new TransformationCommand(&m_scene, {child, node}, true);
    // The product rotates by 0.5 radians about z first and then shifts by 5 along x. It multiplies
    // the world matrix from the left, so it acts in world coordinates.
    const glm::mat4 delta =
        glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(5.0f, 0.0f, 0.0f)), 0.5f, glm::vec3(0.0f, 0.0f, 1.0f));
    command->ApplyMatrix(delta);
    ExpectNear(node->GetWorldMatrix(), delta * startWorld);
    ExpectNear(child->GetWorldMatrix(), delta * startWorld * childLocal);
    const glm::mat4 moved = node->GetLocalMatrix();

    // The push hands the command to the stack, which calls redo at once. The matrix has been
    // applied already, so this first redo must not apply it again; the redo after the undo does
    // the real work.
    Stack().push(command);
    EXPECT_EQ(node->GetLocalMatrix(), moved) << "the first redo only clears the skip flag";

    Stack().undo();
    EXPECT_EQ(node->GetPositionParameter()->GetValue(), glm::vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(node->GetRotationParameter()->GetValue(), glm::vec3(10.0f, 20.0f, 370.0f));
    EXPECT_EQ(node->GetScaleParameter()->GetValue(), glm::vec3(1.0f, 2.0f, 0.5f));
    ExpectNear(node->GetWorldMatrix(), startWorld);

    Stack().redo();
    EXPECT_EQ(node->GetLocalMatrix(), moved);
    EXPECT_EQ(child->GetLocalMatrix(), childLocal);
    EXPECT_EQ(ChangesOf(changes, child, NodeChangedTransform), 0) << "the child only follows its parent";
}

TEST_F(TransformCommandsTest, PutOnFloorBringsTheLowestPointOrFlatContentsLowestOriginToZero)
{
    const struct
    {
        const char* name;
        std::function<std::vector<Node*>()> make;
        std::vector<float> heights; // the listed nodes' z afterwards
    } rows[] = {
        // Both quads lie in the plane z = 3: the content has no height, the origins decide.
        {"flat content above the origins",
         [&] {
             // The origins lie at 2 and 1, so the lower one, B, goes to 0 and both nodes sink by
             // 1, which leaves A at 1.
             return std::vector<Node*>{FlatMesh("A", glm::vec3(0.0f, 0.0f, 2.0f), 1.0f),
                                       FlatMesh("B", glm::vec3(5.0f, 0.0f, 1.0f), 2.0f)};
         },
         {1.0f, 0.0f}},
        {"content with height",
         [&] {
             // Quads at 2 - 0.5 = 1.5 and 2 + 0.5 = 2.5 give the content a height. Its lowest
             // point sinks by 1.5 to 0, taking the origin from 2 to 0.5.
             MeshNode* node = FlatMesh("C", glm::vec3(0.0f, 0.0f, 2.0f), -0.5f);
             AddQuad(*node, nullptr, 0.5f, eQuadFacing::FrontTowardsEye);
             return std::vector<Node*>{node};
         },
         {0.5f}},
        {"no content",
         [&] {
             // With nothing to measure, the origins count again: E rises from -1 to 0, and D goes
             // along from 2 to 3.
             return std::vector<Node*>{Group(m_root, "D", glm::vec3(0.0f, 0.0f, 2.0f)),
                                       Group(m_root, "E", glm::vec3(1.0f, 0.0f, -1.0f))};
         },
         {3.0f, 0.0f}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Nodes of earlier rows stay in the scene, but only this row's nodes are passed on and
        // checked.
        const std::vector<Node*> nodes = row.make();
        Refresh();
        std::vector<glm::vec3> before;
        for (Node* node : nodes)
            before.push_back(node->GetPositionParameter()->GetValue());

        m_scene.PutOnFloor(std::vector<INode*>(nodes.begin(), nodes.end()));
        Refresh();
        for (size_t index = 0; index < nodes.size(); ++index) {
            const glm::vec3 expected(before[index].x, before[index].y, row.heights[index]);
            EXPECT_NEAR(glm::distance(glm::vec3(nodes[index]->GetWorldMatrix()[3]), expected), 0.0f, 1e-5f)
                << "node " << index;
        }
        Stack().undo();
        for (size_t index = 0; index < nodes.size(); ++index)
            EXPECT_EQ(nodes[index]->GetPositionParameter()->GetValue(), before[index]) << "node " << index;
        Stack().redo();
        Refresh();
        for (size_t index = 0; index < nodes.size(); ++index)
            EXPECT_NEAR(nodes[index]->GetWorldMatrix()[3].z, row.heights[index], 1e-5f) << "node " << index;
    }
}

TEST_F(TransformCommandsTest, PutOnFloorWithoutNodesOfTheSceneIsNoStep)
{
    TestDocument other;
    Node* foreign = Group(other.GetSceneImpl().GetRoot(), "foreign", glm::vec3(0.0f, 0.0f, 4.0f));
    // An empty list, a null entry and a node of another scene: none of them may leave an empty
    // step on the undo stack.
    for (const std::vector<INode*>& nodes : {std::vector<INode*>{}, {nullptr}, {foreign}}) {
        m_scene.PutOnFloor(nodes);
        EXPECT_EQ(Stack().count(), 0);
    }
    EXPECT_EQ(foreign->GetPositionParameter()->GetValue(), glm::vec3(0.0f, 0.0f, 4.0f));
}

TEST_F(TransformCommandsTest, VisibilityIsOneStepEvenWhenUnchangedAndUndoGivesEachItsOwnValue)
{
    Node* shown = Group(m_root, "Shown");
    Node* child = Group(*shown, "Child");
    Node* hidden = Group(m_root, "Hidden");
    hidden->SetVisible(false);

    m_scene.SetNodesVisibility({shown, hidden}, false);
    EXPECT_EQ(Stack().count(), 1);
    EXPECT_FALSE(shown->GetVisibilityParameter()->GetValue());
    EXPECT_FALSE(child->IsVisibleInTree());

    // Created after the first change, so it counts what the undo sends. That includes a signal for
    // hidden, whose value is false before and after.
    QSignalSpy changes(&m_scene, &IScene::nodeChanged);
    Stack().undo();
    EXPECT_TRUE(shown->GetVisibilityParameter()->GetValue());
    EXPECT_TRUE(child->IsVisibleInTree());
    EXPECT_FALSE(hidden->GetVisibilityParameter()->GetValue());
    EXPECT_EQ(ChangesOf(changes, shown, NodeChangedVisibility), 1);
    EXPECT_EQ(ChangesOf(changes, hidden, NodeChangedVisibility), 1);

    // Without this redo the next push would discard the undone step, and the count would be 1
    // instead of 2.
    Stack().redo();
    m_scene.SetNodesVisibility({hidden}, false);
    EXPECT_EQ(Stack().count(), 2) << "a node that has the value already still makes a step";
}
