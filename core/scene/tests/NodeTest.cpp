/*
 * Exercises the behaviour of a scene node in its tree: transforms and their limits, bounding
 * boxes, children and ownership, visibility, saved states, metadata, pasting and destruction.
 * Tests hang nodes under the root of a scene that belongs to a test document, change them through
 * parameters or methods, and compare matrices, boxes, signals, undo commands and log lines.
 * Parameter edits flow into the local matrix, from there into world matrices of the subtree, and
 * corrected values flow back into the parameters. Where boxes or world matrices are updated on
 * request, the test calls the update before reading them.
 */
#include "scene/Node.h"
#include "scene/Scene.h"

#include "FakeSceneReader.h"
#include "GlmPrinters.h"
#include "LogCapture.h"
#include "ProbeNode.h"
#include "QtPrinters.h"
#include "TestDocument.h"

#include "Exceptions.h"
#include "IMaterialManager.h"
#include "IVec3Parameter.h"
#include "ParameterIds.h"

#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace {

// Gives each test its own document, scene and root, so that node counts, undo commands and signals
// start fresh.
class NodeTest : public ::testing::Test
{
protected:
    NodeTest() : m_scene(m_document.GetSceneImpl()), m_root(m_scene.GetRoot()) {}

    // A plain node appended under parent without notification.
    Node* Child(Node& parent, const QString& name)
    {
        return static_cast<Node*>(parent.CreateChildNode(name, SceneElementNode, true));
    }
    // Adds a node whose content box can be set and which counts visibility propagation. The parent
    // takes ownership, so the pointer must not be deleted by the test.
    ProbeNode* Probe(Node& parent, const QString& name)
    {
        auto* probe = new ProbeNode(name, &m_scene);
        parent.AddChild(probe, false);
        return probe;
    }

    // Declared first because the scene reference is taken from it and the root reference from the
    // scene; changing the order would bind references to objects not yet built.
    TestDocument m_document;
    Scene& m_scene;
    Node& m_root;
};

// Checks each axis to within 0.0001. A failure is reported at the line in this helper, so the
// message names the axis; the caller has to be found by the test's name.
void ExpectNear(const glm::vec3& actual, const glm::vec3& expected)
{
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(actual[axis], expected[axis], 1e-4f) << "axis " << axis;
}

} // namespace

// The node has a scene but no parent, so its world matrix equals its local one.
TEST_F(NodeTest, NewNodeIsVisibleAtTheIdentityWithAnEmptyBox)
{
    Node node(QStringLiteral("Chair"), &m_scene);
    // Ids are eight lowercase hexadecimal digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}$")).match(node.GetId()).hasMatch())
        << node.GetId().toStdString();
    EXPECT_EQ(node.GetType(), SceneElementNode);
    EXPECT_EQ(node.GetName(), QStringLiteral("Chair"));
    EXPECT_TRUE(node.GetVisibilityParameter()->GetValue());
    EXPECT_EQ(node.GetPositionParameter()->GetValue(), glm::vec3(0.0f));
    EXPECT_EQ(node.GetRotationParameter()->GetValue(), glm::vec3(0.0f));
    EXPECT_EQ(node.GetScaleParameter()->GetValue(), glm::vec3(1.0f));
    EXPECT_EQ(node.GetPositionParameter()->GetPrecision(), 2);
    EXPECT_EQ(node.GetRotationParameter()->GetPrecision(), 1);
    EXPECT_EQ(node.GetScaleParameter()->GetPrecision(), 3);
    EXPECT_EQ(node.GetLocalMatrix(), glm::mat4(1.0f));
    EXPECT_EQ(node.GetWorldMatrix(), glm::mat4(1.0f));
    EXPECT_EQ(node.GetInverseWorldMatrix(), glm::mat4(1.0f));
    // An empty box is stored inside out, with min above max. Merging by component-wise min and max
    // then takes over the first real box unchanged.
    EXPECT_EQ(node.GetBoundingBox().min, glm::vec3(FLT_MAX));
    EXPECT_EQ(node.GetBoundingBox().max, glm::vec3(-FLT_MAX));
    EXPECT_EQ(node.GetChildCount(SceneElementAll), 0u);
    EXPECT_EQ(node.GetParent(SceneElementAll), nullptr);
}

// Scale keeps its sign while its magnitude is held between 0.00001 and 100000, and positions stay
// within plus or minus 1000000. The limited values also replace what was typed into the
// parameters.
TEST_F(NodeTest, TransformEditsAreClampedInTheMatrixAndWrittenBack)
{
    struct Row
    {
        const char* name;
        glm::vec3 position;
        glm::vec3 scale;
        glm::vec3 expectedPosition;
        glm::vec3 expectedScale;
    };
    // Zero has no sign to keep and becomes +0.00001, while -0.000001 becomes -0.00001. In the last
    // row 2500000 is cut to 1000000 and -3e7 to -1000000, while 5 passes unchanged.
    const Row rows[] = {
        {"ZeroAndTinyScale", glm::vec3(0.0f), glm::vec3(0.0f, 2.0f, -0.000001f), glm::vec3(0.0f),
         glm::vec3(0.00001f, 2.0f, -0.00001f)},
        {"HugeScale", glm::vec3(0.0f), glm::vec3(1e9f, 1.0f, -1e9f), glm::vec3(0.0f),
         glm::vec3(100000.0f, 1.0f, -100000.0f)},
        {"FarPosition", glm::vec3(2500000.0f, -3e7f, 5.0f), glm::vec3(1.0f), glm::vec3(1000000.0f, -1000000.0f, 5.0f),
         glm::vec3(1.0f)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Node* node = Child(m_root, QStringLiteral("n"));
        // Scale is set first, so the position edit that follows also shows that rebuilding the
        // matrix does not disturb the limited scale.
        node->GetScaleParameter()->SetValue(row.scale);
        node->GetPositionParameter()->SetValue(row.position);

        const glm::mat4& local = node->GetLocalMatrix();
        for (int axis = 0; axis < 3; ++axis) {
            // Without rotation, the diagonal of the matrix is the scale itself, so no
            // decomposition is needed to read it.
            EXPECT_FLOAT_EQ(local[axis][axis], row.expectedScale[axis]);
            EXPECT_FLOAT_EQ(node->GetScaleParameter()->GetValue()[axis], row.expectedScale[axis]);
        }
        EXPECT_EQ(glm::vec3(local[3]), row.expectedPosition);
        EXPECT_EQ(node->GetPositionParameter()->GetValue(), row.expectedPosition);
    }
}

// Pins the turning direction per axis, and that angles read back stay near the previous ones
// instead of wrapping.
TEST_F(NodeTest, RotationFollowsTheSceneConventionAndStaysContinuous)
{
    Node* node = Child(m_root, QStringLiteral("n"));
    node->GetRotationParameter()->SetValue(glm::vec3(0.0f, 0.0f, 90.0f));
    ExpectNear(glm::vec3(node->GetLocalMatrix() * glm::vec4(1.0f, 0.0f, 0.0f, 0.0f)), glm::vec3(0.0f, 1.0f, 0.0f));

    // A positive turn of 30 degrees about y takes the x axis to (0.866, 0, +0.5). The sign of z is
    // opposite to the right-hand rule, so a standard rotation matrix cannot simply be substituted.
    node->GetRotationParameter()->SetValue(glm::vec3(0.0f, 30.0f, 0.0f));
    ExpectNear(glm::vec3(node->GetLocalMatrix()[0]), glm::vec3(std::cos(0.5235988f), 0.0f, std::sin(0.5235988f)));

    // A matrix cannot tell 190 degrees from -170. Stepping over 170 first gives the node a nearby
    // earlier angle, and the result has to continue from there.
    node->GetRotationParameter()->SetValue(glm::vec3(0.0f, 0.0f, 170.0f));
    node->GetRotationParameter()->SetValue(glm::vec3(0.0f, 0.0f, 190.0f));
    EXPECT_NEAR(node->GetRotationParameter()->GetValue().z, 190.0f, 1e-3f);
}

// Adding a child enlarges the boxes above it without recounting the tree. That shortcut must give
// exactly what UpdateBoundingBoxes computes.
TEST_F(NodeTest, AddingAChildGivesTheBoxesAFullRecountGives)
{
    Node* turned = Child(m_root, QStringLiteral("turned"));
    turned->SetTransform(glm::vec3(3.0f, -2.0f, 1.0f), glm::vec3(10.0f, 20.0f, 30.0f), glm::vec3(2.0f, 1.0f, 0.5f));
    ProbeNode* first = Probe(*turned, QStringLiteral("first"));
    first->SetContent(glm::vec3(-1.0f), glm::vec3(1.0f));
    // Establishes correct boxes first, because growth is applied to whatever the ancestors
    // currently hold.
    m_root.UpdateBoundingBoxes();

    // Detached with content and a transform of its own, then added: once inside the box, once beyond it.
    for (const glm::vec3& at : {glm::vec3(0.25f), glm::vec3(40.0f, -7.0f, 3.0f)}) {
        SCOPED_TRACE(testing::PrintToString(at));
        auto* added = new ProbeNode(QStringLiteral("added"), &m_scene);
        // Content and transform are set before the child is attached, since AddChild is the step
        // that has to take them into account.
        added->SetContent(glm::vec3(-0.5f, 0.0f, -2.0f), glm::vec3(0.5f, 1.0f, 2.0f));
        added->SetTransform(at, glm::vec3(0.0f, 0.0f, 45.0f), glm::vec3(1.5f));
        turned->AddChild(added, false);
        // Copies are needed: the recount below updates the nodes' boxes, and a reference would
        // compare the new result with itself.
        const sBoundingBox grown = m_root.GetBoundingBox();
        const sBoundingBox grownTurned = turned->GetBoundingBox();

        m_root.UpdateBoundingBoxes();
        // Equality is exact, so growing and recounting have to transform corners with the same
        // arithmetic.
        EXPECT_EQ(grownTurned.min, turned->GetBoundingBox().min);
        EXPECT_EQ(grownTurned.max, turned->GetBoundingBox().max);
        EXPECT_EQ(grown.min, m_root.GetBoundingBox().min);
        EXPECT_EQ(grown.max, m_root.GetBoundingBox().max);
    }
}

// Here the content changes after the node is in the tree, so the new box has to be carried upwards
// by UpdateAncestorBoundingBoxes.
TEST_F(NodeTest, ContentGivenToAnEmptyChildGivesTheBoxesAFullRecountGives)
{
    Node* group = Child(m_root, QStringLiteral("group"));
    group->SetTransform(glm::vec3(1.0f, 2.0f, 3.0f), glm::vec3(30.0f, 0.0f, 60.0f), glm::vec3(0.5f));
    // This sibling keeps the group's box filled, so the first pass has to merge into an existing
    // box and not merely replace an empty one.
    ProbeNode* filled = Probe(*group, QStringLiteral("filled"));
    filled->SetContent(glm::vec3(-1.0f), glm::vec3(1.0f));
    ProbeNode* empty = Probe(*group, QStringLiteral("empty"));
    empty->SetTransform(glm::vec3(5.0f, 0.0f, 0.0f), glm::vec3(0.0f, 45.0f, 0.0f), glm::vec3(2.0f));
    m_root.UpdateBoundingBoxes();

    // Once from empty (the parent grows), once more (the parent is recounted).
    for (const glm::vec3& corner : {glm::vec3(3.0f, 1.0f, 0.5f), glm::vec3(9.0f, 0.5f, 4.0f)}) {
        SCOPED_TRACE(testing::PrintToString(corner));
        empty->SetContent(-corner, corner);
        empty->UpdateAncestorBoundingBoxes();
        const sBoundingBox grown = m_root.GetBoundingBox();
        const sBoundingBox grownGroup = group->GetBoundingBox();

        m_root.UpdateBoundingBoxes();
        EXPECT_EQ(grownGroup.min, group->GetBoundingBox().min);
        EXPECT_EQ(grownGroup.max, group->GetBoundingBox().max);
        EXPECT_EQ(grown.min, m_root.GetBoundingBox().min);
        EXPECT_EQ(grown.max, m_root.GetBoundingBox().max);
    }
}

// A child's box enters its parent's after being transformed and fitted to the axes again, which
// can make it larger than the content.
TEST_F(NodeTest, RotatedChildBoxWidensItsParentsBox)
{
    Node* parent = Child(m_root, QStringLiteral("parent"));
    ProbeNode* child = Probe(*parent, QStringLiteral("child"));
    child->SetContent(glm::vec3(-1.0f), glm::vec3(1.0f));
    child->SetTransform(glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, 45.0f), glm::vec3(1.0f));
    child->UpdateAncestorBoundingBoxes();

    // A cube of half size 1 turned by 45 degrees about z reaches cos 45 + sin 45 = 1.4142 along x
    // and y, while z stays at 1.
    ExpectNear(parent->GetBoundingBox().min, glm::vec3(-1.4142f, -1.4142f, -1.0f));
    ExpectNear(parent->GetBoundingBox().max, glm::vec3(1.4142f, 1.4142f, 1.0f));

    // Empty children must be left out of the merge. Transforming the corners of an inside-out box
    // like real ones would turn it into a huge valid box.
    Node* empty = Child(m_root, QStringLiteral("empty"));
    Child(*empty, QStringLiteral("a"));
    Child(*empty, QStringLiteral("b"));
    empty->UpdateBoundingBoxes();
    EXPECT_GT(empty->GetBoundingBox().min.x, empty->GetBoundingBox().max.x);
}

// The type argument filters children, so counts and indices refer to matching children. Removal
// detaches a node without deleting it.
TEST_F(NodeTest, ChildrenAreCountedByTheNodeBitAndRemovalReturnsTheFollowingSibling)
{
    Node* parent = Child(m_root, QStringLiteral("parent"));
    Node* a = Child(*parent, QStringLiteral("a"));
    Node* b = Child(*parent, QStringLiteral("b"));
    EXPECT_EQ(parent->GetChildCount(SceneElementNode), 2u);
    EXPECT_EQ(parent->GetChildCount(SceneElementMeshNode), 0u);
    EXPECT_EQ(parent->GetChild(1, SceneElementAllNodes), b);
    EXPECT_EQ(parent->GetChild(1, SceneElementMeshNode), nullptr);

    QSignalSpy changes(&m_scene, &IScene::nodeChanged);
    // Returning the next sibling lets a caller go on iterating while it removes children.
    EXPECT_EQ(parent->RemoveChild(a, true), b);
    EXPECT_EQ(a->GetParent(SceneElementAll), parent) << "the removed child keeps its parent link";
    // The cast selects the overload taking a general scene element. Null here means that no
    // sibling follows.
    EXPECT_EQ(parent->RemoveChild(static_cast<ISceneElement*>(b)), nullptr);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(parent->GetChildCount(SceneElementNode), 0u);
    // The node's parent link still names this parent, so membership has to be decided by the child
    // list. Null therefore also stands for a node that is not a child.
    EXPECT_EQ(parent->RemoveChild(a, false), nullptr) << "no longer a child";
    // After removal the test owns both nodes, because the parent's destructor no longer reaches
    // them.
    delete a;
    delete b;
}

// Effective visibility depends on the ancestors and is kept apart from each node's own parameter,
// so showing the parent again can restore what its children had.
TEST_F(NodeTest, HidingAParentHidesTheSubtreeWithoutTouchingItsParameters)
{
    Node* parent = Child(m_root, QStringLiteral("parent"));
    Node* child = Child(*parent, QStringLiteral("child"));
    Node* grandchild = Child(*child, QStringLiteral("grandchild"));
    QSignalSpy changes(&m_scene, &IScene::nodeChanged);

    parent->GetVisibilityParameter()->SetValue(false);

    EXPECT_TRUE(child->GetVisibilityParameter()->GetValue());
    EXPECT_TRUE(grandchild->GetVisibilityParameter()->GetValue());
    EXPECT_FALSE(child->IsVisibleInTree());
    EXPECT_FALSE(grandchild->IsVisibleInTree());
    // One notification for the parent covers the subtree; the two hidden descendants send none of
    // their own.
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(1).value<eNodeChanged>(), NodeChangedVisibility);
    EXPECT_TRUE(parent->IsAncestorOf(grandchild));
    EXPECT_TRUE(grandchild->IsDescendantOf(parent));
    EXPECT_FALSE(parent->IsAncestorOf(parent));
}

// The two ways of attaching differ: AddChild leaves the new node uninformed about its hidden
// parent, while InsertChild passes the state on.
TEST_F(NodeTest, AddingPropagatesNoVisibilityButInsertingDoes)
{
    Node* hidden = Child(m_root, QStringLiteral("hidden"));
    hidden->SetVisible(false);
    auto* added = new ProbeNode(QStringLiteral("added"), &m_scene);
    hidden->AddChild(added, false);
    EXPECT_EQ(added->propagatedVisible + added->propagatedHidden, 0);

    auto* inserted = new ProbeNode(QStringLiteral("inserted"), &m_scene);
    QSignalSpy changes(&m_scene, &IScene::nodeChanged);
    // The new node goes in front of the given sibling, so it takes index 0 and the earlier one
    // moves to index 1.
    hidden->InsertChild(inserted, added);
    EXPECT_EQ(inserted->propagatedHidden, 1);
    EXPECT_EQ(hidden->GetChild(0, SceneElementNode), inserted);
    EXPECT_EQ(changes.count(), 1);
}

// Fixes the order of signals for one edit: the undo lock opens first, the transform lock nests
// inside it, and the change is announced while both are held.
TEST_F(NodeTest, PositionEditRefreshesTheSubtreeInsideTwoLocks)
{
    Node* node = Child(m_root, QStringLiteral("node"));
    Node* child = Child(*node, QStringLiteral("child"));
    child->SetTransform(glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(0.0f), glm::vec3(1.0f));
    QStringList events;
    // The second argument is the lock depth after the step, so it runs 1, 2 while locking and 1, 0
    // while unlocking.
    QObject::connect(&m_scene, &Scene::sceneLock, [&](eSceneInternalModification kind, int count) {
        events << QStringLiteral("sceneLock(%1, %2)").arg(int(kind)).arg(count);
    });
    QObject::connect(&m_scene, &Scene::sceneUnlock, [&](eSceneInternalModification kind, int count) {
        events << QStringLiteral("sceneUnlock(%1, %2)").arg(int(kind)).arg(count);
    });
    QObject::connect(&m_scene, &IScene::nodeChanged, [&](const INode* changed, eNodeChanged what) {
        // The name getter is not const, while the signal hands out a const pointer, hence the
        // cast.
        events << QStringLiteral("nodeChanged(%1, %2)").arg(const_cast<INode*>(changed)->GetName()).arg(int(what));
    });

    node->GetPositionParameter()->SetValue(glm::vec3(5.0f, 0.0f, 0.0f));

    const QString undo = QString::number(SceneModificationParameterUndo);
    const QString transform = QString::number(SceneModificationTransform);
    EXPECT_EQ(events, (QStringList{QStringLiteral("sceneLock(%1, 1)").arg(undo),
                                   QStringLiteral("sceneLock(%1, 2)").arg(transform),
                                   QStringLiteral("nodeChanged(node, %1)").arg(NodeChangedTransform),
                                   QStringLiteral("sceneUnlock(%1, 1)").arg(transform),
                                   QStringLiteral("sceneUnlock(%1, 0)").arg(undo)}));
    // The child's world position follows as (5, 0, 0) + (0, 1, 0) with no notification of its own,
    // so listeners have to treat a moved node as a moved subtree.
    EXPECT_EQ(glm::vec3(child->GetWorldMatrix()[3]), glm::vec3(5.0f, 1.0f, 0.0f));
    EXPECT_EQ(glm::vec3(child->GetInverseWorldMatrix() * glm::vec4(5.0f, 1.0f, 0.0f, 1.0f)), glm::vec3(0.0f));

    // Undo has to take the same route as the edit, refreshing the child's world matrix as well as
    // the parameter.
    m_scene.GetUndoStack()->undo();
    EXPECT_EQ(node->GetPositionParameter()->GetValue(), glm::vec3(0.0f));
    EXPECT_EQ(glm::vec3(child->GetWorldMatrix()[3]), glm::vec3(0.0f, 1.0f, 0.0f));
}

// Maps parameter ids to kinds of change. Shadow casting also triggers updateShadow, while metadata
// triggers neither signal.
TEST_F(NodeTest, NameAndShadowCastingNotifyTheirKinds)
{
    Node* node = Child(m_root, QStringLiteral("node"));
    QSignalSpy changes(&m_scene, &IScene::nodeChanged);
    node->GetNameParameter()->SetValue(QStringLiteral("renamed"));
    QSignalSpy shadow(&m_scene, &Scene::updateShadow);
    // Ids are passed in directly, so the reaction is tested without editing a value.
    node->OnParameterChanged(ParameterIds::MeshNodeCastsShadows);
    node->OnParameterChanged(ParameterIds::NodeMetadata);
    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(changes.at(0).at(1).value<eNodeChanged>(), NodeChangedName);
    EXPECT_EQ(changes.at(1).at(1).value<eNodeChanged>(), NodeChangedShadowCasting);
    EXPECT_EQ(shadow.count(), 1);
}

// One NaN component spoils the whole matrix: nothing of it is taken over, and both matrix and
// parameters keep their earlier values.
TEST_F(NodeTest, NonFiniteLocalMatrixIsRefusedWithAWarning)
{
    Node* node = Child(m_root, QStringLiteral("node"));
    node->SetTransform(glm::vec3(1.0f, 2.0f, 3.0f), glm::vec3(0.0f), glm::vec3(1.0f));
    const glm::mat4 before = node->GetLocalMatrix();
    glm::mat4 poisoned(1.0f);
    poisoned[3][0] = std::numeric_limits<float>::quiet_NaN();

    LogCapture log;
    node->SetLocalMatrix(poisoned);
    EXPECT_EQ(node->GetLocalMatrix(), before);
    EXPECT_EQ(node->GetPositionParameter()->GetValue(), glm::vec3(1.0f, 2.0f, 3.0f));
    ASSERT_EQ(log.Captured().size(), 1);
    EXPECT_TRUE(log.Captured().first().startsWith(QStringLiteral("WARNING ")));
}

// Setting a world matrix stores the local one relative to the parent, that is the parent's inverse
// world matrix times the requested matrix.
TEST_F(NodeTest, WorldMatrixIsSetThroughTheParent)
{
    Node* parent = Child(m_root, QStringLiteral("parent"));
    Node* child = Child(*parent, QStringLiteral("child"));
    parent->SetTransform(glm::vec3(10.0f, 0.0f, 0.0f), glm::vec3(0.0f), glm::vec3(2.0f));
    // Brings the parent's world matrix up to date before the child is placed relative to it.
    m_root.UpdateWorldMatrices();
    glm::mat4 world(1.0f);
    world[3] = glm::vec4(12.0f, 4.0f, 0.0f, 1.0f);
    child->SetWorldMatrix(world);
    // The parent is moved by 10 and scaled by 2, so x is (12 - 10) / 2 = 1, y is 4 / 2 = 2, and an
    // unscaled world size needs a local scale of 0.5.
    ExpectNear(child->GetPositionParameter()->GetValue(), glm::vec3(1.0f, 2.0f, 0.0f));
    ExpectNear(child->GetScaleParameter()->GetValue(), glm::vec3(0.5f));
}

// A state taken from a node, then applied after the node was changed, has to bring back its
// transform and visibility.
TEST_F(NodeTest, StateMapsCarryVisibilityMirroringAndTransform)
{
    Node* node = Child(m_root, QStringLiteral("node"));
    node->SetTransform(glm::vec3(1.0f, 2.0f, 3.0f), glm::vec3(10.0f, 20.0f, 30.0f), glm::vec3(1.0f, 1.0f, -2.0f));
    m_root.UpdateWorldMatrices();
    const QVariantMap state = node->GetState(false);
    // One negative scale factor makes the node mirrored, which adds a bit beside the visible one.
    EXPECT_EQ(state.value(QStringLiteral("f")).toInt(), NodeStateVisible | NodeStateMirrored);

    node->SetTransform(glm::vec3(0.0f), glm::vec3(0.0f), glm::vec3(1.0f));
    node->SetVisible(false);
    node->SetState(state, NodeStateApplyTransforms | NodeStateApplyVisibility);
    ExpectNear(node->GetPositionParameter()->GetValue(), glm::vec3(1.0f, 2.0f, 3.0f));
    ExpectNear(node->GetRotationParameter()->GetValue(), glm::vec3(10.0f, 20.0f, 30.0f));
    // The minus sign has to return on z. A mirrored matrix alone could also be read as a flip of
    // another axis combined with a different rotation.
    ExpectNear(node->GetScaleParameter()->GetValue(), glm::vec3(1.0f, 1.0f, -2.0f));
    EXPECT_TRUE(node->GetVisibilityParameter()->GetValue());
}

// Entries are judged one by one: the position with two numbers is ignored while rotation and scale
// from the same map are applied.
TEST_F(NodeTest, SetStateKeepsAPositionWithoutThreeNumbersAndNotifiesTheTransformTwice)
{
    Node* node = Child(m_root, QStringLiteral("node"));
    node->SetTransform(glm::vec3(1.0f, 2.0f, 3.0f), glm::vec3(0.0f), glm::vec3(1.0f));
    QVariantMap state;
    state.insert(QStringLiteral("p"), QVariantList{7.0f, 8.0f});
    state.insert(QStringLiteral("r"), QVariantList{0.0f, 0.0f, 90.0f});
    state.insert(QStringLiteral("s"), QVariantList{2.0f, 2.0f, 2.0f});
    // Flags of zero lack the visible bit, yet the node stays visible because the call asks for
    // transforms only.
    state.insert(QStringLiteral("f"), 0);
    QSignalSpy changes(&m_scene, &IScene::nodeChanged);

    node->SetState(state, NodeStateApplyTransforms);

    EXPECT_EQ(node->GetPositionParameter()->GetValue(), glm::vec3(1.0f, 2.0f, 3.0f));
    ExpectNear(node->GetRotationParameter()->GetValue(), glm::vec3(0.0f, 0.0f, 90.0f));
    ExpectNear(node->GetScaleParameter()->GetValue(), glm::vec3(2.0f));
    EXPECT_TRUE(node->GetVisibilityParameter()->GetValue()) << "without NodeStateApplyVisibility";
    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(changes.at(0).at(1).value<eNodeChanged>(), NodeChangedTransform);
    EXPECT_EQ(changes.at(1).at(1).value<eNodeChanged>(), NodeChangedTransform);
}

// Applying states to a tree changes each node's own visibility quietly and propagates the outcome
// a single time, from the node on which the call was made.
TEST_F(NodeTest, AppliedStatesPropagateVisibilityOnceFromTheTop)
{
    // Lives on the stack without a parent; its children are deleted with it at the end of the
    // test, before the fixture's scene goes away.
    ProbeNode top(QStringLiteral("top"), &m_scene);
    Node* a = Child(top, QStringLiteral("a"));
    Node* b = Child(*a, QStringLiteral("b"));
    b->SetTransform(glm::vec3(4.0f, 5.0f, 6.0f), glm::vec3(0.0f, 0.0f, 45.0f), glm::vec3(3.0f));
    QVariantMap nodes;
    QVariantMap geometries;
    top.CollectStates(nodes, geometries, false);
    EXPECT_EQ(nodes.size(), 2) << "the node without parent stores nothing";

    a->SetVisible(false);
    b->SetTransform(glm::vec3(0.0f), glm::vec3(0.0f), glm::vec3(1.0f));
    // Clears the counters so that the next check covers ApplyStates alone.
    top.ResetCounts();
    top.ApplyStates(nodes, geometries, NodeStateApplyTransforms | NodeStateApplyVisibility, nullptr);

    EXPECT_EQ(top.propagatedVisible, 1);
    EXPECT_TRUE(a->GetVisibilityParameter()->GetValue());
    ExpectNear(b->GetPositionParameter()->GetValue(), glm::vec3(4.0f, 5.0f, 6.0f));
    ExpectNear(b->GetRotationParameter()->GetValue(), glm::vec3(0.0f, 0.0f, 45.0f));
    ExpectNear(b->GetScaleParameter()->GetValue(), glm::vec3(3.0f));

    // The set limits which nodes are restored. The first child is not in it and stays hidden,
    // although its stored state says visible.
    const std::set<ISceneElement*> onlyB{b};
    a->SetVisible(false);
    top.ApplyStates(nodes, geometries, NodeStateApplyVisibility, &onlyB);
    EXPECT_FALSE(a->GetVisibilityParameter()->GetValue());
}

// Successive edits of one node's metadata collapse into one command, while an edit of another node
// starts a new one.
TEST_F(NodeTest, MetadataEditsMergePerNode)
{
    Node* a = Child(m_root, QStringLiteral("a"));
    Node* b = Child(m_root, QStringLiteral("b"));
    a->SetMetadata({{QStringLiteral("k"), 1}});
    a->SetMetadata({{QStringLiteral("k"), 2}});
    ASSERT_EQ(m_scene.GetUndoStack()->count(), 1);
    EXPECT_EQ(m_scene.GetUndoStack()->text(0), QStringLiteral("Set parameter %1").arg(ParameterIds::NodeMetadata));
    b->SetMetadata({{QStringLiteral("k"), 3}});
    EXPECT_EQ(m_scene.GetUndoStack()->count(), 2);

    // The first undo takes back the edit of b. The second takes back both edits of a at once, to
    // the empty map and not to the value 1.
    m_scene.GetUndoStack()->undo();
    m_scene.GetUndoStack()->undo();
    EXPECT_TRUE(a->GetMetadata().isEmpty());
    // Redo goes straight to 2, because a merged command keeps the last value.
    m_scene.GetUndoStack()->redo();
    EXPECT_EQ(a->GetMetadata().value(QStringLiteral("k")).toInt(), 2);
}

// The nodes read from the clipboard data become children of the target, and listeners are told
// once about the children, the materials and the scene as a whole.
TEST_F(NodeTest, PasteHangsTheReadNodesUnderTheNodeAndAnnouncesThem)
{
    Node* target = Child(m_root, QStringLiteral("target"));
    // The script takes the place of real parsing: it creates one child named after the data. The
    // child is created quietly, so the counted notification comes from the paste itself.
    FakeSceneReader::SetScript([](INode* parent, IScene*, const QByteArray& data) {
        parent->CreateChildNode(QString::fromUtf8(data), SceneElementNode, true);
    });
    QSignalSpy changes(&m_scene, &IScene::nodeChanged);
    QSignalSpy materials(m_scene.GetMaterialManager(), &IMaterialManager::materialsListChanged);
    QSignalSpy whole(&m_scene, &IScene::completelyChanged);

    target->PasteNodes(QByteArray("pasted"));

    ASSERT_EQ(target->GetChildCount(SceneElementNode), 1u);
    EXPECT_EQ(target->GetChild(0, SceneElementNode)->GetName(), QStringLiteral("pasted"));
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).value<const INode*>(), target);
    EXPECT_EQ(changes.at(0).at(1).value<eNodeChanged>(), NodeChangedChildren);
    EXPECT_EQ(materials.count(), 1);
    EXPECT_EQ(whole.count(), 1);
    EXPECT_EQ(m_scene.GetLockCount(), 0);
    // The script is set through a static call and would otherwise carry over into later tests.
    FakeSceneReader::SetScript(nullptr);
}

// If reading fails, the exception reaches the caller, while the lock count, the undo stack and the
// mutex end up as if nothing had been pasted.
TEST_F(NodeTest, PasteLetsTheReadersExceptionThroughAndLeavesNoLock)
{
    Node* target = Child(m_root, QStringLiteral("target"));
    FakeSceneReader::SetScript([](INode*, IScene*, const QByteArray&) { throw LoadingException("bad", "clip"); });
    EXPECT_THROW(target->PasteNodes(QByteArray("x")), LoadingException);
    EXPECT_EQ(m_scene.GetLockCount(), 0);
    EXPECT_EQ(m_scene.GetUndoStack()->count(), 0);
    // Acquiring the mutex shows that the failed paste released it. It is unlocked at once so that
    // later use of the scene does not block.
    EXPECT_TRUE(m_scene.GetSceneMutex().try_lock());
    m_scene.GetSceneMutex().unlock();
    FakeSceneReader::SetScript(nullptr);
}

// Nodes can be created down to depth MaxTreeDepth, counting the root as 0. One level further,
// creation returns null, attaches nothing and logs one warning.
TEST_F(NodeTest, TreeDepthIsCappedBelowTheRoot)
{
    Node* deepest = &m_root;
    for (int level = 0; level < Node::MaxTreeDepth; ++level)
        deepest = Child(*deepest, QStringLiteral("level"));
    ASSERT_TRUE(deepest);
    EXPECT_EQ(deepest->GetDepth(), Node::MaxTreeDepth);

    LogCapture log;
    EXPECT_EQ(deepest->CreateChildNode(QStringLiteral("too deep"), SceneElementNode, true), nullptr);
    EXPECT_EQ(deepest->GetChildCount(SceneElementNode), 0u);
    ASSERT_EQ(log.Captured().size(), 1);
    EXPECT_TRUE(log.Captured().first().startsWith(QStringLiteral("WARNING ")));
}

// Children are destroyed from the end of the list, so a later sibling goes before an earlier one.
TEST_F(NodeTest, DestructionDeletesChildrenLastFirst)
{
    // Created without a parent, so the test itself may delete it and trigger the destruction of
    // both children.
    auto* parent = new Node(QStringLiteral("parent"), &m_scene);
    Node* a = Child(*parent, QStringLiteral("a"));
    Node* b = Child(*parent, QStringLiteral("b"));
    QStringList order;
    QObject::connect(a, &QObject::destroyed, [&] { order << QStringLiteral("a"); });
    QObject::connect(b, &QObject::destroyed, [&] { order << QStringLiteral("b"); });
    delete parent;
    EXPECT_EQ(order, (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
}

// The search descends below direct children, ignores ids that match nothing, and adds only the
// matching node without its ancestors.
TEST_F(NodeTest, ElementsAreCollectedById)
{
    Node* a = Child(m_root, QStringLiteral("a"));
    Node* b = Child(*a, QStringLiteral("b"));
    Child(m_root, QStringLiteral("c"));
    std::set<ISceneElement*> found;
    m_root.CollectElementsById(found, QSet<QString>{b->GetId(), QStringLiteral("nothing")});
    EXPECT_EQ(found, (std::set<ISceneElement*>{b}));
}
