/*
 * Drives edits of the scene tree (creating, deleting, moving, transforming and hiding nodes)
 * through the scene's undo stack and checks the tree during the edit, after undo and after redo.
 * Trees are compared as one line of text, and states in the middle of an edit are caught by
 * listening to the scene's signals while it runs. Much of the checking is about ownership: an
 * element belongs to the tree while attached and to a command while detached, so dropping a
 * command must free just what it holds. The last test calls the tree methods directly and compares
 * bounding boxes with a full recount.
 */
#include "scene/commands/SceneCommands.h"

#include "scene/Geometry.h"
#include "scene/MeshNode.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/commands/TransformCommands.h"

#include "GlmPrinters.h"
#include "MeshTestScene.h"
#include "QtPrinters.h"
#include "TestDocument.h"

#include <QPointer>
#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Reports the decal kind; its geometries may only go with the node.
class TestDecalNode : public MeshNode
{
public:
    using MeshNode::MeshNode;
    // Only the reported kind differs: the object is still a MeshNode, so the qobject_cast in
    // Outline succeeds and prints brackets, as in "Decal[d]".
    eSceneElementType GetType() override { return SceneElementDecalNode; }
};

class SceneCommandsTest : public ::testing::Test
{
protected:
    SceneCommandsTest() : m_scene(m_document.GetSceneImpl()), m_root(m_scene.GetRoot()) {}

    // Adds the child directly, without a command, so the step counts in the tests cover only the
    // edits under test.
    Node* Group(Node& parent, const char* name)
    {
        return static_cast<Node*>(parent.CreateChildNode(QString::fromLatin1(name), SceneElementNode, true));
    }
    // A geometry is told apart in outlines by its object name.
    Geometry* Quad(MeshNode& node, const char* name)
    {
        Geometry* geometry = AddQuad(node, nullptr, 0.0f, eQuadFacing::FrontTowardsEye);
        geometry->setObjectName(QString::fromLatin1(name));
        return geometry;
    }

    QUndoStack& Stack() { return *m_scene.GetUndoStack(); }

    // Must stay declared before the two references: members are initialised in this order, and
    // both references are taken from the document.
    TestDocument m_document;
    Scene& m_scene;
    Node& m_root;
};

// The tree as text: "Root(N[G H](C D) E)", a mesh node's geometries in brackets, child nodes in parentheses.
QString Outline(Node& node)
{
    // Works depth first and keeps the order of the children, so two outlines are equal only if
    // names, nesting and order all agree.
    QString text = node.GetName();
    if (auto* meshNode = qobject_cast<MeshNode*>(&node)) {
        QStringList geometries;
        for (size_t index = 0; index < meshNode->GetGeometryCount(); ++index)
            geometries << meshNode->GetGeometryImpl(index)->objectName();
        // The brackets are printed even without geometries, so an emptied mesh node reads "M[]"
        // and can't be mistaken for a plain group "M".
        text += QLatin1Char('[') + geometries.join(QLatin1Char(' ')) + QLatin1Char(']');
    }
    QStringList children;
    for (Node* child : node.GetChildren())
        children << Outline(*child);
    if (!children.isEmpty())
        text += QLatin1Char('(') + children.join(QLatin1Char(' ')) + QLatin1Char(')');
    return text;
}

// The outline of the whole tree at every change of children during a call.
QStringList OutlinesDuring(Scene& scene, const std::function<void()>& action)
{
    // The slot runs inside the emitting call, so each entry shows the tree as it stood at that
    // moment, not its final state.
    QStringList outlines;
    const QMetaObject::Connection connection =
        QObject::connect(&scene, &IScene::nodeChanged, [&](const INode*, eNodeChanged what) {
            if (what == NodeChangedChildren)
                outlines << Outline(scene.GetRoot());
        });
    action();
    // The lambda holds a reference to the local list, so it must be disconnected before the
    // function returns; a later signal would write to a dead object.
    QObject::disconnect(connection);
    return outlines;
}

// The kind of the first lock taken during the call; -1 without one. (Unlocks may nest rules of their own.)
int FirstLockKindDuring(Scene& scene, const std::function<void()>& action)
{
    // All kinds are collected but only the first is reported, because an unlock may itself take
    // further locks within the same call.
    std::vector<int> kinds;
    const QMetaObject::Connection connection = QObject::connect(
        &scene, &Scene::sceneLock, [&](eSceneInternalModification kind, int) { kinds.push_back(int(kind)); });
    action();
    QObject::disconnect(connection);
    return kinds.empty() ? -1 : kinds.front();
}

// Compares element by element with an absolute tolerance, since world matrices rebuilt under
// another parent carry rounding errors. glm indexes the column first, then the row.
void ExpectNear(const glm::mat4& actual, const glm::mat4& expected)
{
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row)
            EXPECT_NEAR(actual[column][row], expected[column][row], 1e-5f) << "column " << column << " row " << row;
    }
}

} // namespace

// Runs each command class through push, undo and redo, and checks that each of these takes its
// lock of the expected kind first and leaves none behind.
TEST_F(SceneCommandsTest, EveryTreeAndValueCommandIsOneUnnamedStepUnderItsLockKind)
{
    Node* a = Group(m_root, "A");
    Node* b = Group(m_root, "B");
    struct sRow
    {
        const char* name;
        // A factory rather than a ready command: the stack takes ownership of what is pushed and
        // deletes it when cleared, and each row needs two separate commands.
        std::function<QUndoCommand*()> make;
        int kind;
    };
    const sRow rows[] = {
        {"create",
         [&] {
             return new CommandCreateNode(&m_scene, m_scene.CreateNode(QStringLiteral("new"), SceneElementNode, true),
                                          a);
         },
         SceneModificationGeometry},
        {"delete", [&] { return new CommandDeleteElements(&m_scene, {b}); }, SceneModificationGeometry},
        {"move", [&] { return new CommandMoveNodes(&m_scene, &m_root, 99, QString(), {a}); },
         SceneModificationStructure},
        {"transform", [&] { return new TransformationCommand(&m_scene, {a}, false); }, SceneModificationTransform},
        {"visibility", [&] { return new VisibilityCommand(&m_scene, {a}, false); }, SceneModificationGeometry},
    };
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Resets the count for the next row. After the "delete" row this also frees B, which the
        // done deletion holds, so the rows that follow may use only A.
        Stack().clear();
        // Two of a kind stay two steps: nothing merges.
        for (int push = 1; push <= 2; ++push) {
            QUndoCommand* command = row.make();
            EXPECT_EQ(command->text(), QString());
            // The id -1 tells QUndoStack never to try merging the command with the one before it.
            EXPECT_EQ(command->id(), -1);
            EXPECT_EQ(FirstLockKindDuring(m_scene, [&] { Stack().push(command); }), row.kind)
                << "the push runs the first redo";
            EXPECT_EQ(Stack().count(), push);
        }
        EXPECT_EQ(FirstLockKindDuring(m_scene, [&] { Stack().undo(); }), row.kind);
        EXPECT_EQ(FirstLockKindDuring(m_scene, [&] { Stack().redo(); }), row.kind);
        // Zero means that each lock taken by push, undo and redo was released again.
        EXPECT_EQ(m_scene.GetLockCount(), 0);
    }
}

// The request names N, its child C and its geometry G in mixed order. The outlines show that G
// goes first, then D, K, C and N, each node after its own children and the last sibling first. C
// is named and is also inside N, yet is taken only once.
TEST_F(SceneCommandsTest, DeleteTakesGeometriesFirstThenNodesBottomUpAndUndoPutsEachBackInPlace)
{
    MeshNode* n = AddMeshNode(m_root, "N");
    Geometry* g = Quad(*n, "G");
    Quad(*n, "H");
    Node* c = Group(*n, "C");
    Group(*c, "K");
    Group(*n, "D");
    Node* e = Group(m_root, "E");
    // E is selected but not deleted, so the empty selection checked later shows that the deletion
    // clears the whole selection, not just the elements it takes.
    m_scene.SetSelection({e}, SelectionReplace);
    ASSERT_EQ(Outline(m_root), QStringLiteral("Root(N[G H](C(K) D) E)"));

    const QStringList deleting = OutlinesDuring(m_scene, [&] { m_scene.DeleteElements({n, c, g}); });
    EXPECT_EQ(deleting, QStringList({"Root(N[H](C(K) D) E)", "Root(N[H](C(K)) E)", "Root(N[H](C) E)", "Root(N[H] E)",
                                     "Root(E)"}));
    EXPECT_TRUE(m_scene.GetSelection().empty());
    EXPECT_EQ(Stack().count(), 1);

    // Undo walks the same five steps backwards: parents return before their children, and G comes
    // last, in front of H where it was.
    const QStringList undoing = OutlinesDuring(m_scene, [&] { Stack().undo(); });
    EXPECT_EQ(undoing, QStringList({"Root(N[H] E)", "Root(N[H](C) E)", "Root(N[H](C(K)) E)", "Root(N[H](C(K) D) E)",
                                    "Root(N[G H](C(K) D) E)"}));
    // Undo selects the elements that were asked for, not E, which was selected before the
    // deletion.
    EXPECT_EQ(m_scene.GetSelection(), std::set<ISceneElement*>({n, c, g}));

    Stack().redo();
    EXPECT_EQ(Outline(m_root), QStringLiteral("Root(E)"));
    Stack().undo();
    // An outline can't tell a copy from the original, so the pointers are compared as well.
    EXPECT_EQ(n->GetGeometryImpl(0), g) << "the same objects come back";
    EXPECT_EQ(g->GetOwner(), n);
    EXPECT_EQ(n->GetParent(SceneElementAll), &m_root);
}

TEST_F(SceneCommandsTest, DeleteIgnoresWhatItMustNotOrCannotTake)
{
    TestDocument other;
    Node* foreign = Group(other.GetSceneImpl().GetRoot(), "foreign");
    auto* decal = new TestDecalNode(QStringLiteral("Decal"), &m_scene);
    m_root.AddChild(decal, false);
    Geometry* decalGeometry = Quad(*decal, "d");
    Node* gone = Group(m_root, "Gone");
    Group(m_root, "Kept");
    // The node leaves the tree but stays alive in the command on the stack, so its pointer can
    // still be passed in a row below.
    m_scene.DeleteElements({gone});
    const QString outline = Outline(m_root);
    ASSERT_EQ(outline, QStringLiteral("Root(Decal[d] Kept)"));

    const struct
    {
        const char* name;
        ISceneElement* element;
    } rows[] = {
        {"the root", &m_root},
        {"the camera's node", &m_scene.GetCameraImpl().GetNodeImpl()},
        {"a node of another scene", foreign},
        {"a decal node's geometry", decalGeometry},
        {"a node a done deletion holds", gone},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const int steps = Stack().count();
        m_scene.DeleteElements({row.element});
        // A step is pushed even if nothing in the request can be taken; its undo and redo then
        // leave the tree as it is.
        EXPECT_EQ(Stack().count(), steps + 1);
        EXPECT_EQ(Outline(m_root), outline);
        Stack().undo();
        EXPECT_EQ(Outline(m_root), outline);
        // Keeps the step done for the next row. If it stayed undone, the next push would drop it:
        // with a count of 2, the push would leave 2 instead of the expected 3.
        Stack().redo();
    }

    m_scene.DeleteElements({decal});
    EXPECT_EQ(Outline(m_root), QStringLiteral("Root(Kept)")) << "the decal node itself goes, with its geometry";
    Stack().clear();
    EXPECT_EQ(Outline(other.GetSceneImpl().GetRoot()), QStringLiteral("Root(foreign)"));
}

// Uses QPointer, which turns null when its object is destroyed, to see who owns the elements: the
// command while the deletion is done, the tree once it is undone.
TEST_F(SceneCommandsTest, DroppingADoneDeletionFreesItsElementsAndAnUndoneOneFreesNothing)
{
    MeshNode* m = AddMeshNode(m_root, "M");
    QPointer<Geometry> g = Quad(*m, "G");
    QPointer<Node> n = Group(m_root, "N");
    QPointer<Node> c = Group(*n, "C");

    m_scene.DeleteElements({n, g});
    ASSERT_TRUE(n && c && g) << "held while the deletion is on the stack";
    Stack().undo();
    // Pushing any new step makes the stack delete the undone ones. The elements are back in the
    // tree by then, so that command must not free them.
    m_scene.SetNodesVisibility({m}, false);
    ASSERT_EQ(Stack().count(), 1) << "the undone deletion was dropped";
    EXPECT_TRUE(n && c && g);
    EXPECT_EQ(Outline(m_root), QStringLiteral("Root(M[G] N(C))"));

    m_scene.DeleteElements({n, g});
    // The deletion is done this time, so its command still holds N and G and frees them. C goes
    // too although it wasn't named, being a child of N.
    Stack().clear();
    EXPECT_FALSE(n);
    EXPECT_FALSE(c);
    EXPECT_FALSE(g);
    EXPECT_EQ(Outline(m_root), QStringLiteral("Root(M[])"));
}

// Creation owns the other way round from deletion: the command holds the node while undone, and
// the tree holds it while done.
TEST_F(SceneCommandsTest, CreationAttachesAndSelectsAndAnUndoneOneFreesItsNodeWhenDropped)
{
    Node* parent = Group(m_root, "P");
    m_scene.SetSelection({parent}, SelectionReplace);
    // The node is made detached and filled before the push, so the command attaches it with its
    // geometry already in place.
    auto* created = static_cast<MeshNode*>(m_scene.CreateNode(QStringLiteral("New"), SceneElementMeshNode, true));
    Geometry* geometry = Quad(*created, "G");
    QPointer<Node> node = created;

    Stack().push(new CommandCreateNode(&m_scene, created, parent));
    EXPECT_EQ(Outline(m_root), QStringLiteral("Root(P(New[G]))"));
    // The new node's geometries are selected along with it.
    EXPECT_EQ(m_scene.GetSelection(), std::set<ISceneElement*>({created, geometry}));

    Stack().undo();
    EXPECT_EQ(Outline(m_root), QStringLiteral("Root(P)"));
    // Undo brings back the selection from before the creation, unlike the undo of a deletion.
    EXPECT_EQ(m_scene.GetSelection(), std::set<ISceneElement*>({parent}));
    Stack().redo();
    Stack().clear();
    EXPECT_TRUE(node) << "a done creation leaves its node to the tree";

    created = static_cast<MeshNode*>(m_scene.CreateNode(QStringLiteral("Undone"), SceneElementMeshNode, true));
    node = created;
    Stack().push(new CommandCreateNode(&m_scene, created, nullptr));
    EXPECT_EQ(Outline(m_root), QStringLiteral("Root(P(New[G]) Undone[])")) << "null means the root";
    Stack().undo();
    // This edit serves only to push a new step, which drops the undone creation and frees the node
    // it held.
    m_scene.SetNodesVisibility({parent}, false);
    EXPECT_FALSE(node);
}

TEST_F(SceneCommandsTest, MoveIntoAGroupMakesOneGroupAtTheIndexAndUndoTakesItAway)
{
    Group(m_root, "A");
    Node* b = Group(m_root, "B");
    Group(m_root, "C");
    Node* d = Group(m_root, "D");

    // The group lands at index 1, right after A, although B, which stood there, moves into it.
    // Inside the group the order is that of the list, D then B, not that of the tree.
    m_scene.MoveNodes({d, b}, nullptr, 1, QStringLiteral("Group"));
    ASSERT_EQ(Outline(m_root), QStringLiteral("Root(A Group(D B) C)"));
    QPointer<Node> group = m_root.GetChildren()[1];
    // With an identity matrix the group leaves its children's world places alone.
    EXPECT_EQ(group->GetLocalMatrix(), glm::mat4(1.0f));
    m_scene.SetSelection({group, d}, SelectionReplace);

    // Created after the selection is set, so the single signal counted below comes from the undo.
    QSignalSpy selectionChanges(&m_scene, &IScene::selectionChanged);
    Stack().undo();
    EXPECT_EQ(Outline(m_root), QStringLiteral("Root(A B C D)"));
    EXPECT_EQ(m_scene.GetSelection(), std::set<ISceneElement*>({d})) << "the detached group leaves the selection";
    EXPECT_EQ(selectionChanges.count(), 1);

    Stack().redo();
    EXPECT_EQ(m_root.GetChildren()[1], group.data()) << "the same group comes back";
    Stack().undo();
    // The step is undone here, so the group is outside the tree and goes with its command.
    Stack().clear();
    EXPECT_FALSE(group) << "the command held the undone group";
}

// A node keeps its world place under a new parent only if its local matrix changes. X's scale of
// (1, 2, 0.5), for instance, goes from a parent scaled by 2 to one scaled by 0.5, so it has to
// become (4, 8, 2).
TEST_F(SceneCommandsTest, MovedNodesKeepTheirWorldPlaceAndUndoGivesBackExactLocals)
{
    Node* from = Group(m_root, "From");
    from->SetTransform(glm::vec3(1.0f, 2.0f, 3.0f), glm::vec3(10.0f, 20.0f, 30.0f), glm::vec3(2.0f));
    Node* x = Group(*from, "X");
    x->SetTransform(glm::vec3(-1.0f, 0.5f, 2.0f), glm::vec3(0.0f, 45.0f, 0.0f), glm::vec3(1.0f, 2.0f, 0.5f));
    Node* y = Group(*from, "Y");
    y->SetTransform(glm::vec3(3.0f, 0.0f, 0.0f), glm::vec3(90.0f, 0.0f, 0.0f), glm::vec3(1.0f));
    Node* z = Group(*y, "Z");
    z->SetTransform(glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(0.0f, 0.0f, 60.0f), glm::vec3(3.0f));
    Group(*from, "W");
    Node* to = Group(m_root, "To");
    to->SetTransform(glm::vec3(-4.0f, 1.0f, 0.0f), glm::vec3(0.0f, 0.0f, 90.0f), glm::vec3(0.5f));
    m_root.UpdateWorldMatrices();
    const std::vector<Node*> moved = {y, z, x};
    std::vector<glm::mat4> worlds;
    std::vector<glm::mat4> locals;
    for (Node* node : moved) {
        worlds.push_back(node->GetWorldMatrix());
        locals.push_back(node->GetLocalMatrix());
    }

    // Z is listed after its parent, which moves first: it must keep its own place too.
    m_scene.MoveNodes({y, z, x}, to, 99, QString());
    // Z ends up beside Y instead of under it: each listed node becomes a direct child of the
    // target, in list order.
    EXPECT_EQ(Outline(m_root), QStringLiteral("Root(From(W) To(Y Z X))"));
    for (size_t index = 0; index < moved.size(); ++index) {
        SCOPED_TRACE(moved[index]->GetName().toStdString());
        ExpectNear(moved[index]->GetWorldMatrix(), worlds[index]);
    }

    Stack().undo();
    EXPECT_EQ(Outline(m_root), QStringLiteral("Root(From(X Y(Z) W) To)"));
    for (size_t index = 0; index < moved.size(); ++index) {
        SCOPED_TRACE(moved[index]->GetName().toStdString());
        // Compared exactly, unlike the world matrices: undo has to put back the recorded matrix,
        // since calculating it back would bring rounding errors.
        EXPECT_EQ(moved[index]->GetLocalMatrix(), locals[index]);
    }
}

TEST_F(SceneCommandsTest, MoveSkipsNodesItCannotMoveAndEmptiesOnForeignOrDetachedPlaces)
{
    TestDocument other;
    Node* foreign = Group(other.GetSceneImpl().GetRoot(), "foreign");
    Node* a = Group(m_root, "A");
    Node* inner = Group(*a, "Inner");
    Node* b = Group(m_root, "B");
    auto* decal = new TestDecalNode(QStringLiteral("Decal"), &m_scene);
    m_root.AddChild(decal, false);
    // Belongs to no tree, so the test itself has to free it.
    const std::unique_ptr<Node> detached(m_scene.CreateNode(QStringLiteral("Detached"), SceneElementNode, true));
    const QString outline = Outline(m_root);
    ASSERT_EQ(outline, QStringLiteral("Root(A(Inner) B Decal[])"));

    // In the first six rows the node can't move and is skipped. In the last three a foreign node
    // or an unusable target empties the whole command, so B stays as well and no group is made.
    // Index 1 under the root is B's own place, as A stands at 0.
    const struct
    {
        const char* name;
        std::vector<INode*> nodes;
        INode* target;
        size_t index;
        const char* groupName;
    } rows[] = {
        {"under its own descendant", {a}, inner, 0, ""},
        {"the target itself", {a}, a, 0, ""},
        {"the node at the insertion place", {b}, &m_root, 1, ""},
        {"a decal node", {decal}, a, 0, ""},
        {"the root", {&m_root}, a, 0, ""},
        {"the camera's node", {&m_scene.GetCameraImpl().GetNodeImpl()}, a, 0, ""},
        {"a node of another scene among them", {b, foreign}, a, 0, "Group"},
        {"a target of another scene", {b}, foreign, 0, "Group"},
        {"a target outside the tree", {b}, detached.get(), 0, "Group"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const int steps = Stack().count();
        m_scene.MoveNodes(row.nodes, row.target, row.index, QString::fromLatin1(row.groupName));
        EXPECT_EQ(Stack().count(), steps + 1);
        EXPECT_EQ(Outline(m_root), outline);
        Stack().undo();
        EXPECT_EQ(Outline(m_root), outline);
        // Leaves the step done, so that the next push adds to the count instead of replacing this
        // step.
        Stack().redo();
    }
    EXPECT_EQ(Outline(other.GetSceneImpl().GetRoot()), QStringLiteral("Root(foreign)"));
    EXPECT_EQ(detached->GetChildCount(SceneElementAll), 0u);
}

// Edits outside a lock keep every box exact at once; inside one the unlock recounts them.
TEST_F(SceneCommandsTest, TreeEditsLeaveTheBoxesAFullRecountGives)
{
    Node* group = Group(m_root, "Group");
    group->SetTransform(glm::vec3(1.0f, 0.0f, 2.0f), glm::vec3(0.0f, 30.0f, 0.0f), glm::vec3(2.0f));
    MeshNode* left = AddMeshNode(*group, "Left");
    Quad(*left, "L");
    left->SetTransform(glm::vec3(-3.0f, 0.0f, 0.0f), glm::vec3(0.0f), glm::vec3(1.0f));
    MeshNode* right = AddMeshNode(*group, "Right");
    Geometry* geometry = Quad(*right, "R");
    right->SetTransform(glm::vec3(4.0f, 1.0f, 0.0f), glm::vec3(0.0f), glm::vec3(1.0f));
    // Brings matrices and boxes up to date once, so that each edit starts from exact values.
    m_root.UpdateWorldMatrices();
    m_root.UpdateBoundingBoxes();

    // The rows depend on their order: each insertion puts back what the row before it removed, so
    // the second pass starts with the same elements in the tree.
    const struct
    {
        const char* name;
        std::function<void()> edit;
    } rows[] = {
        {"remove a child", [&] { group->RemoveChild(right, true); }},
        {"insert it back", [&] { group->InsertChild(right, left); }},
        {"remove a geometry", [&] { right->RemoveGeometry(geometry, false); }},
        {"insert it back", [&] { right->InsertGeometry(geometry, nullptr); }},
    };
    for (bool locked : {false, true}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (locked ? " inside a lock" : " outside a lock"));
            if (locked)
                m_scene.LockScene(SceneModificationGeometry);
            row.edit();
            if (locked)
                m_scene.UnlockScene(SceneModificationGeometry);
            // Read after the unlock, because boxes may be out of date inside a lock, and copied
            // before the full recount overwrites them.
            const sBoundingBox groupBox = group->GetBoundingBox();
            const sBoundingBox rootBox = m_root.GetBoundingBox();
            m_root.UpdateBoundingBoxes();
            EXPECT_EQ(group->GetBoundingBox().min, groupBox.min);
            EXPECT_EQ(group->GetBoundingBox().max, groupBox.max);
            EXPECT_EQ(m_root.GetBoundingBox().min, rootBox.min);
            EXPECT_EQ(m_root.GetBoundingBox().max, rootBox.max);
        }
    }
}
