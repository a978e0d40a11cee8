/*
 * Exercises the pivot tool of a scene, which moves a node's origin to a chosen place of a bounding
 * box while geometry and child nodes stay put in the world. A test builds nodes with the fixture,
 * records world points or a full snapshot, opens a tool through CreatePivotParameters and compares
 * afterwards. Creating the tool already applies the defaults, and a parameter change places again.
 * Accept keeps the placement; destroying an unaccepted tool puts the found state back, so the
 * lifetime of the tool pointer is part of what is tested.
 */
#include "ToolTestScene.h"

#include "LogCapture.h"

#include "geometry/BoundingBox.h"
#include "scene/parameters/SceneLockGuard.h"

#include "IBooleanParameter.h"
#include "IEnumParameter.h"
#include "IPivotParameters.h"

#include <glm/gtc/matrix_transform.hpp>

#include <functional>
#include <memory>

namespace {

// Passed as plain integers to SetValue of the x, y and z pivot parameters, so the numbers must
// match the order of the tool's choices.
enum eAxis
{
    Minimum = 0,
    Center = 1,
    Maximum = 2,
};

class PivotParametersTest : public ::testing::Test
{
protected:
    // A mesh node placed by local with one geometry spanning low to high, and a plain child node.
    MeshNode* AddContentNode(const char* name, const glm::mat4& local, const glm::vec3& low, const glm::vec3& high,
                             Node* parent = nullptr)
    {
        MeshNode* node = AddMeshNode(parent ? *parent : m_scene.GetRoot(), name);
        auto* geometry = static_cast<Geometry*>(node->AddGeometry(nullptr));
        const glm::vec3 normal(0.0f, 0.0f, 1.0f);
        // Four corners of a slanted quad are enough for a box of exactly low to high: the first
        // and last vertex hold both extremes on every axis.
        geometry->SetVertices({{low, normal},
                               {glm::vec3(high.x, low.y, low.z), normal},
                               {glm::vec3(low.x, high.y, high.z), normal},
                               {high, normal}});
        geometry->SetIndices({0, 1, 2, 1, 3, 2});
        // Added after the geometry, so the geometry is child 0 and this node child 1; the closing
        // test fetches them by these indices.
        INode* child = node->CreateChildNode(QStringLiteral("Child"), SceneElementNode, true);
        child->SetLocalMatrix(glm::translate(glm::mat4(1.0f), glm::vec3(0.5f, -1.0f, 2.0f)));
        Place(node, local);
        return node;
    }
    void Place(INode* node, const glm::mat4& local)
    {
        // Held only for the matrix change and released on return, so the tests open their tools
        // with no transform lock left from here.
        SceneLockGuard lock(&m_scene, SceneModificationTransform);
        node->SetLocalMatrix(local);
    }
    // Every vertex and every child origin of the node in world coordinates.
    static std::vector<glm::vec3> WorldPoints(INode* node)
    {
        std::vector<glm::vec3> points;
        // The count and GetChild must use the same filter, or the index would run over a different
        // list.
        const size_t count = node->GetChildCount(SceneElementAll);
        for (size_t index = 0; index < count; ++index) {
            ISceneElement* element = node->GetChild(index, SceneElementAll);
            // Whatever is not a Geometry is cast to INode unchecked, so this works only for nodes
            // whose children are geometries or nodes. A node from AddContentNode gives five
            // points: four vertices, then the child's origin.
            if (auto* geometry = qobject_cast<Geometry*>(element)) {
                for (const sVertex& vertex : geometry->Vertices())
                    points.push_back(glm::vec3(node->GetWorldMatrix() * glm::vec4(vertex.position, 1.0f)));
            } else {
                points.push_back(glm::vec3(static_cast<INode*>(element)->GetWorldMatrix()[3]));
            }
        }
        return points;
    }
    static void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance)
    {
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(actual[axis], expected[axis], tolerance) << "axis " << axis;
    }
    static void ExpectNear(const std::vector<glm::vec3>& actual, const std::vector<glm::vec3>& expected)
    {
        // A fatal assertion leaves only this helper. It keeps the loop from indexing past the
        // shorter list, while the calling test goes on.
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t index = 0; index < actual.size(); ++index)
            ExpectNear(actual[index], expected[index], 1e-5f);
    }
    static glm::vec3 Origin(INode* node) { return glm::vec3(node->GetWorldMatrix()[3]); }
    // Every local matrix and vertex below the root, in tree order.
    std::vector<float> Snapshot()
    {
        std::vector<float> values;
        // A std::function rather than auto, because the lambda has to call itself through the
        // captured name. The root's own matrix comes first; a node from AddContentNode adds 16 +
        // 12 + 16 = 44 floats.
        std::function<void(INode*)> add = [&](INode* node) {
            const glm::mat4& local = node->GetLocalMatrix();
            values.insert(values.end(), &local[0][0], &local[0][0] + 16);
            const size_t count = node->GetChildCount(SceneElementAll);
            for (size_t index = 0; index < count; ++index) {
                ISceneElement* element = node->GetChild(index, SceneElementAll);
                if (auto* geometry = qobject_cast<Geometry*>(element)) {
                    for (const sVertex& vertex : geometry->Vertices())
                        values.insert(values.end(), {vertex.position.x, vertex.position.y, vertex.position.z});
                } else {
                    add(static_cast<INode*>(element));
                }
            }
        };
        add(&m_scene.GetRoot());
        return values;
    }

    // Must stay declared before m_scene, which is initialised from it and refers into it.
    TestDocument m_document{ToolsApplication()};
    Scene& m_scene = m_document.GetSceneImpl();
};

// The nested calls multiply to translation * rotation * scale, so a point is scaled first, then
// turned, then moved. The uneven scale exposes code that treats the matrix as a pure rotation and
// offset.
const glm::mat4 Turned = glm::scale(glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(4.0f, -2.0f, 1.0f)), 0.7f,
                                                glm::vec3(0.3f, 1.0f, 0.2f)),
                                    glm::vec3(2.0f, 0.5f, 1.5f));

} // namespace

// With the defaults a mesh node's origin moves to its geometries' box centre, also when the node is turned and
// scaled, while its vertices and child nodes keep their world place.
TEST_F(PivotParametersTest, TheDefaultsPutTheOriginAtTheBoxCentreAndKeepTheWorld)
{
    for (const glm::mat4& local : {glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, 2.0f, 3.0f)), Turned}) {
        MeshNode* node = AddContentNode("Node", local, glm::vec3(1.0f, -2.0f, 0.5f), glm::vec3(3.0f, 4.0f, 1.5f));
        const std::vector<glm::vec3> before = WorldPoints(node);
        // The box spans 1 to 3, -2 to 4 and 0.5 to 1.5, so its local centre is (2, 1, 1). With the
        // first matrix that lands on (3, 3, 4).
        const glm::vec3 centre = glm::vec3(local * glm::vec4(2.0f, 1.0f, 1.0f, 1.0f));

        // No parameter is set before the checks, so they see what creation alone did.
        const std::unique_ptr<IPivotParameters> tool = m_scene.CreatePivotParameters({node});

        ExpectNear(Origin(node), centre, 1e-5f);
        ExpectNear(WorldPoints(node), before);
        // Keeps the placement; without it the tool would move the node back at the end of the
        // pass.
        tool->Accept();
    }
}

TEST_F(PivotParametersTest, MinimumLandsTheMarginBelowTheLowestCoordinate)
{
    MeshNode* node = AddContentNode("Node", glm::mat4(1.0f), glm::vec3(1.0f, -2.0f, 0.5f), glm::vec3(3.0f, 4.0f, 1.5f));
    const std::unique_ptr<IPivotParameters> tool = m_scene.CreatePivotParameters({node});

    // Each SetValue places the node again, so the origin is at the minimum on all three axes only
    // after the last one.
    for (IEnumParameter* axis : {tool->GetPivotXParameter(), tool->GetPivotYParameter(), tool->GetPivotZParameter()})
        axis->SetValue(Minimum);

    // Compared exactly: the 1e-5 tolerance used elsewhere would hide a missing margin of 1e-6. A
    // float step at 2 is about 2.4e-7, so the margin survives the subtraction there.
    EXPECT_EQ(Origin(node), glm::vec3(1.0f, -2.0f, 0.5f) - glm::vec3(1e-6f));
}

TEST_F(PivotParametersTest, APlainNodeAloneMovesNothing)
{
    INode* node = m_scene.GetRoot().CreateChildNode(QStringLiteral("Plain"), SceneElementNode, true);
    Place(node, Turned);
    // Gives the plain node a child that does have a box. Nothing may move even so, because
    // including the children is not switched on here.
    AddContentNode("Inside", glm::translate(glm::mat4(1.0f), glm::vec3(3.0f)), glm::vec3(1.0f), glm::vec3(2.0f),
                   static_cast<Node*>(node));
    const std::vector<float> before = Snapshot();

    const std::unique_ptr<IPivotParameters> tool = m_scene.CreatePivotParameters({node});

    EXPECT_EQ(Snapshot(), before);
}

// By all the selected nodes and by the whole scene, both nodes' origins land on one world point: the centre of the
// box around both nodes' world boxes, or of the scene's box (here widened by a node that is not selected).
TEST_F(PivotParametersTest, SharedModesPutBothOriginsOnOneWorldPoint)
{
    MeshNode* first = AddContentNode("First", Turned, glm::vec3(-1.0f), glm::vec3(1.0f, 2.0f, 3.0f));
    MeshNode* second = AddContentNode("Second", glm::translate(glm::mat4(1.0f), glm::vec3(-6.0f, 1.0f, 0.0f)),
                                      glm::vec3(0.0f), glm::vec3(2.0f));
    AddContentNode("Far", glm::translate(glm::mat4(1.0f), glm::vec3(40.0f)), glm::vec3(0.0f), glm::vec3(1.0f));
    {
        // Taken and released with nothing in between, after the nodes are added and before the
        // scene's box is read.
        SceneLockGuard refresh(&m_scene, SceneModificationStructure);
    }
    sBoundingBox selected;
    // Each local box is carried to world space before merging, since boxes from two differently
    // placed nodes cannot be joined in their own coordinates.
    for (MeshNode* node : {first, second})
        Include(selected, Carry(node->GetGeometryImpl(0)->GetBoundingBox(), node->GetWorldMatrix()));
    const sBoundingBox& scene = m_scene.GetRoot().GetBoundingBox();
    const std::vector<glm::vec3> before[] = {WorldPoints(first), WorldPoints(second)};

    // Both centres are computed while this list is built, before the first tool moves anything.
    // The number in a pair is the value for the calculate parameter: 1 for the selected nodes, 2
    // for the whole scene.
    for (const auto& row :
         {std::make_pair(1, (selected.min + selected.max) / 2.0f), std::make_pair(2, (scene.min + scene.max) / 2.0f)}) {
        SCOPED_TRACE(row.first);
        // Never accepted, so the end of a pass takes its placement back and the next mode starts
        // from the original nodes.
        const std::unique_ptr<IPivotParameters> tool = m_scene.CreatePivotParameters({first, second});
        tool->GetCalculatePivotParameter()->SetValue(row.first);

        ExpectNear(Origin(first), row.second, 1e-4f);
        ExpectNear(Origin(second), row.second, 1e-4f);
        ExpectNear(WorldPoints(first), before[0]);
        ExpectNear(WorldPoints(second), before[1]);
    }
}

TEST_F(PivotParametersTest, IncludingChildrenIsDisabledOnlyForTheWholeScene)
{
    const std::unique_ptr<IPivotParameters> tool = m_scene.CreatePivotParameters({});
    IEnumParameter* calculate = tool->GetCalculatePivotParameter();
    IBooleanParameter* includingChildren = tool->GetIncludingChildrenNodesParameter();

    // The order enters the disabled state twice and leaves it once to 1 and once to 0, so both
    // switching off and switching on again are checked.
    for (const auto& row :
         {std::make_pair(2, false), std::make_pair(1, true), std::make_pair(2, false), std::make_pair(0, true)}) {
        calculate->SetValue(row.first);
        EXPECT_EQ(includingChildren->IsEnabled(), row.second) << row.first;
    }
}

// Every placement starts from the state the tool found and measures its boxes: "Minimum" then "Maximum" on x gives
// what "Maximum" gives at once, for a mesh node by its own box and for a plain node by its children's.
TEST_F(PivotParametersTest, ChoosingTwiceEqualsChoosingTheFinalValueFirst)
{
    MeshNode* mesh = AddContentNode("Mesh", Turned, glm::vec3(-1.0f), glm::vec3(1.0f, 2.0f, 3.0f));
    INode* plain = m_scene.GetRoot().CreateChildNode(QStringLiteral("Plain"), SceneElementNode, true);
    Place(plain, Turned);
    AddContentNode("Inside", glm::translate(glm::mat4(1.0f), glm::vec3(3.0f)), glm::vec3(1.0f), glm::vec3(2.0f),
                   static_cast<Node*>(plain));
    // The flag is also the value for including children: the plain node has no geometry of its own
    // to measure and would not move without it.
    for (const auto& row : {std::make_pair(static_cast<INode*>(mesh), false), std::make_pair(plain, true)}) {
        SCOPED_TRACE(row.second ? "plain node with children" : "mesh node");
        const auto place = [&](std::initializer_list<int> choices) {
            const std::unique_ptr<IPivotParameters> tool = m_scene.CreatePivotParameters({row.first});
            tool->GetIncludingChildrenNodesParameter()->SetValue(row.second);
            for (const int choice : choices)
                tool->GetPivotXParameter()->SetValue(choice);
            // Read while the tool is open. The tool is then destroyed unaccepted as the lambda
            // returns, which puts the scene back for the next call.
            const std::vector<float> placed = Snapshot();
            return placed;
        };
        const std::vector<float> untouched = Snapshot();
        const std::vector<float> twice = place({Minimum, Maximum});
        EXPECT_EQ(Snapshot(), untouched);
        const std::vector<float> once = place({Maximum});
        // Rules out that the two results agree merely because neither run moved anything.
        EXPECT_NE(once, untouched);
        // Exact equality, because a Maximum computed on top of the Minimum placement could differ
        // by rounding.
        EXPECT_EQ(twice, once);
    }
}

// A node deleted while the tool is open is skipped with a warning; a node another tool moved and accepted keeps that
// move when the first closes, while the rest goes back.
TEST_F(PivotParametersTest, ClosingRestoresOnlyWhatStillHoldsTheToolsLastPlacement)
{
    MeshNode* deleted = AddContentNode("Deleted", glm::mat4(1.0f), glm::vec3(1.0f), glm::vec3(2.0f));
    MeshNode* moved = AddContentNode("Moved", glm::mat4(1.0f), glm::vec3(1.0f), glm::vec3(2.0f));
    MeshNode* kept = AddContentNode("Kept", Turned, glm::vec3(1.0f), glm::vec3(2.0f));
    const glm::mat4 keptLocal = kept->GetLocalMatrix();
    auto tool = m_scene.CreatePivotParameters({deleted, moved, kept});
    // Read before the deletion, because the expected warning names a node that can no longer be
    // asked afterwards.
    const QString deletedId = deleted->GetId();
    m_scene.DeleteElements({deleted});
    {
        // Opened while the first tool is still open, so it starts from that tool's placement.
        // Maximum on z differs from the default centre, so the node no longer holds what the first
        // tool wrote.
        const std::unique_ptr<IPivotParameters> other = m_scene.CreatePivotParameters({moved});
        other->GetPivotZParameter()->SetValue(Maximum);
        other->Accept();
    }
    const glm::mat4 movedLocal = moved->GetLocalMatrix();

    LogCapture log;
    tool.reset();

    // The moved node's child, geometry and the node itself each changed elsewhere.
    QStringList expected{QStringLiteral("WARNING Tool: node %1 is no longer in the scene").arg(deletedId)};
    // Moving an origin also rewrites the vertices and the child's matrix to keep their world
    // place, hence three warnings for one moved node. The list follows the order in which they are
    // logged: child, geometry, node.
    for (const auto& element : {std::make_pair("node", moved->GetChild(1, SceneElementAll)),
                                std::make_pair("geometry", moved->GetChild(0, SceneElementAll)),
                                std::make_pair("node", static_cast<ISceneElement*>(moved))}) {
        expected.append(QStringLiteral("WARNING Tool: %1 %2 was changed elsewhere and is not restored")
                            .arg(QLatin1String(element.first), element.second->GetId()));
    }
    // Joined into one string, so a missing, extra or reordered warning fails as well.
    EXPECT_EQ(log.Captured().filter("Tool: ").join('\n').toStdString(), expected.join('\n').toStdString());
    EXPECT_EQ(moved->GetLocalMatrix(), movedLocal);
    EXPECT_EQ(kept->GetLocalMatrix(), keptLocal);
}
