/*
 * Checks the scene's ExtractMeshes and MergeMeshes on small documents made of quads, looking at
 * child names, geometry order, vertices, UV sets, selection and what a picked ray hits. The
 * helpers build nodes and turn results into plain lists that compare whole. The fixture holds one
 * document to work in and a second that supplies geometry the calls must leave out. Expected world
 * positions and depths are recorded before the call, because the call changes the very objects
 * they are read from. Many tests then step the undo stack back and forth, and the last one follows
 * which objects die with that stack.
 */
#include "scene/Geometry.h"
#include "scene/MeshNode.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/parameters/SceneLockGuard.h"

#include "GlmPrinters.h"
#include "MeshTestScene.h"
#include "QtPrinters.h"
#include "TestDocument.h"
#include "TestMaterial.h"

#include <QPointer>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace {

const QString ReceiverName = QStringLiteral("Extracted Meshes");

Node* AddGroup(Node& parent, const char* name)
{
    return static_cast<Node*>(parent.CreateChildNode(QString::fromLatin1(name), SceneElementNode, true));
}

// A mesh node holding one quad that faces the eye of MeshTestScene.h, around the centre.
MeshNode* AddQuadNode(Node& parent, const char* name, const glm::vec2& centre, IMaterial* material = nullptr)
{
    // The quad is the node's first geometry, so tests fetch it with GetGeometryImpl(0).
    MeshNode* node = AddMeshNode(parent, name);
    AddQuad(*node, material, 0.0f, eQuadFacing::FrontTowardsEye, centre);
    return node;
}

// A decal node under the mesh node with one geometry of its own.
Geometry* AddDecalGeometry(MeshNode& parent)
{
    // A decal is a MeshNode by class as well, so the class alone does not tell it from a plain
    // mesh node; tests use it where the commands must treat the two differently.
    auto* decal = static_cast<MeshNode*>(parent.CreateChildNode(QStringLiteral("Decal"), SceneElementDecalNode, true));
    return static_cast<Geometry*>(decal->AddGeometry(nullptr));
}

void Place(Scene& scene, Node& node, const glm::vec3& position, const glm::vec3& rotationDeg, const glm::vec3& scale)
{
    // The guard lives until the function returns, so the transform changes while the scene is
    // locked for that kind of modification.
    SceneLockGuard lock(&scene, SceneModificationTransform);
    node.SetTransform(position, rotationDeg, scale);
}

// Keeps the node's own order, so comparing two of these lists checks the position of each geometry
// as well as its presence.
std::vector<Geometry*> Geometries(const MeshNode& node)
{
    std::vector<Geometry*> geometries;
    for (size_t index = 0; index < node.GetGeometryImplCount(); ++index)
        geometries.push_back(node.GetGeometryImpl(index));
    return geometries;
}

// A vector of Geometry pointers does not convert to a vector of IGeometry pointers, so the
// elements are converted one by one. Braced lists in the tests need no such step.
std::vector<IGeometry*> Listed(const std::vector<Geometry*>& geometries)
{
    return std::vector<IGeometry*>(geometries.begin(), geometries.end());
}

QStringList ChildNames(const Node& node)
{
    QStringList names;
    for (Node* child : node.GetChildren())
        names << child->GetName();
    return names;
}

// The world corners of the geometry's triangles, in index order.
std::vector<glm::vec3> WorldCorners(Geometry& geometry)
{
    // Corners are looked up through the indices, so the result depends on the triangles and not on
    // how vertices are numbered or shared. That lets a welded or merged geometry be compared with
    // its sources.
    std::vector<glm::vec3> corners;
    for (uint32_t index : geometry.GetIndices())
        corners.push_back(
            glm::vec3(geometry.GetWorldMatrix() * glm::vec4(geometry.GetVertices()[index].position, 1.0f)));
    return corners;
}

void ExpectNear(const std::vector<glm::vec3>& actual, const std::vector<glm::vec3>& expected, float tolerance)
{
    // A failed ASSERT leaves only this helper, which keeps the loop from indexing past the shorter
    // list; the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t index = 0; index < actual.size(); ++index) {
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(actual[index][axis], expected[index][axis], tolerance) << "entry " << index;
    }
}

// Compares without a tolerance, unlike ExpectNear: undo has to bring back the stored vertices
// themselves, and a transform there and back would leave rounding differences.
void ExpectEqual(const std::vector<sVertex>& actual, const std::vector<sVertex>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t index = 0; index < actual.size(); ++index) {
        EXPECT_EQ(actual[index].position, expected[index].position) << "vertex " << index;
        EXPECT_EQ(actual[index].normal, expected[index].normal) << "vertex " << index;
    }
}

// Members are initialised in declaration order, so m_document must stand before m_scene, which
// refers into it, and m_scene before m_root. Destruction runs the other way, which leaves the
// materials for last.
class ExtractMergeTest : public ::testing::Test
{
protected:
    ExtractMergeTest() : m_scene(m_document.GetSceneImpl()), m_root(m_scene.GetRoot()) {}

    // Each call adds another node "F" to the second document, whose scene is not the one the calls
    // under test run on.
    Geometry* ForeignGeometry()
    {
        return AddQuadNode(m_other.GetSceneImpl().GetRoot(), "F", glm::vec2(0.0f))->GetGeometryImpl(0);
    }
    QUndoStack& Stack() { return *m_scene.GetUndoStack(); }

    // Declared before the documents: geometries point at their materials until they die.
    TestMaterial m_firstMaterial{false, true};
    TestMaterial m_secondMaterial{false, true};
    TestDocument m_document;
    TestDocument m_other;
    Scene& m_scene;
    Node& m_root;
};

} // namespace

TEST_F(ExtractMergeTest, ExtractIntoAMeshNodeMakesNoNodeIntoAnyOtherAppendsOneThatRaysFindAfterUndoAndRedo)
{
    enum class eTarget
    {
        Root,
        Group,
        MeshNode,
    };
    struct sRow
    {
        const char* name;
        eTarget target;
    };
    const sRow rows[] = {
        {"NullIsTheRoot", eTarget::Root}, {"PlainNode", eTarget::Group}, {"MeshNode", eTarget::MeshNode}};
    // Each row gets a document of its own, so the undo count of 1 and the child names owe nothing
    // to the row before.
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        TestDocument document;
        Scene& scene = document.GetSceneImpl();
        Node& root = scene.GetRoot();
        // The quads stand five units apart along x, so a ray at (0, 0) or (5, 0) tells A's quad
        // from B's, with M's out of the way at -5.
        MeshNode* a = AddQuadNode(root, "A", glm::vec2(0.0f, 0.0f));
        MeshNode* b = AddQuadNode(root, "B", glm::vec2(5.0f, 0.0f));
        Node* group = AddGroup(root, "G");
        AddGroup(*group, "Child");
        MeshNode* mesh = AddQuadNode(root, "M", glm::vec2(-5.0f, 0.0f));
        // Built once, before the extraction. The test calls for no further build, so the later
        // picks have to find the geometries under their new owner after the command, its undo and
        // its redo.
        BuildRayCasting(scene);
        Geometry* quadA = a->GetGeometryImpl(0);
        Geometry* quadB = b->GetGeometryImpl(0);
        Geometry* own = mesh->GetGeometryImpl(0);
        // A null target stands for the root, so parent below is the node whose child list is
        // watched in each row.
        Node* target = row.target == eTarget::Root ? nullptr : row.target == eTarget::Group ? group : mesh;
        Node& parent = target ? *target : root;
        // Taken before the call; the receiver's name is then expected after these, and undo must
        // bring back exactly this list.
        const QStringList namesBefore = ChildNames(parent);

        auto* receiver = qobject_cast<MeshNode*>(scene.ExtractMeshes({quadA, quadB}, false, target));

        ASSERT_NE(receiver, nullptr);
        EXPECT_EQ(scene.GetUndoStack()->count(), 1);
        if (row.target == eTarget::MeshNode) {
            EXPECT_EQ(receiver, mesh);
            EXPECT_EQ(ChildNames(root), QStringList({"A", "B", "G", "M"}));
            // The moved quads come after the one the mesh node already had, in the order they were
            // passed.
            EXPECT_EQ(Geometries(*mesh), std::vector<Geometry*>({own, quadA, quadB}));
        } else {
            EXPECT_EQ(ChildNames(parent), namesBefore + QStringList(ReceiverName));
            EXPECT_EQ(parent.GetChildren().back(), receiver);
            EXPECT_EQ(Geometries(*receiver), std::vector<Geometry*>({quadA, quadB}));
        }
        // The geometry hit stays the same object throughout; only the mesh node reported with it
        // changes, from a and b to the receiver and back.
        const auto expectPicked = [&](MeshNode* atA, MeshNode* atB) {
            const sRayHit hitA = Pick(scene, glm::vec2(0.0f, 0.0f));
            const sRayHit hitB = Pick(scene, glm::vec2(5.0f, 0.0f));
            EXPECT_EQ(hitA.hitMeshNode, atA);
            EXPECT_EQ(hitA.hitGeometry, quadA);
            EXPECT_EQ(hitB.hitMeshNode, atB);
            EXPECT_EQ(hitB.hitGeometry, quadB);
        };
        expectPicked(receiver, receiver);

        scene.GetUndoStack()->undo();
        EXPECT_EQ(ChildNames(parent), namesBefore);
        EXPECT_EQ(Geometries(*a), std::vector<Geometry*>({quadA}));
        EXPECT_EQ(Geometries(*b), std::vector<Geometry*>({quadB}));
        expectPicked(a, b);

        scene.GetUndoStack()->redo();
        // Compares pointers, not names: redo has to put back the same receiver node that the first
        // run made, since receiver is still used afterwards.
        EXPECT_EQ(row.target == eTarget::MeshNode ? mesh : parent.GetChildren().back(), receiver);
        expectPicked(receiver, receiver);
    }
}

TEST_F(ExtractMergeTest, ExtractedVerticesKeepTheirWorldPlaceUnderATurnedAndScaledReceiverAndUndoRestoresThemExactly)
{
    Node* from = AddGroup(m_root, "From");
    MeshNode* owner = AddQuadNode(*from, "Owner", glm::vec2(1.0f, 2.0f));
    Node* to = AddGroup(m_root, "To");
    // Turns and uneven scales sit on both sides of the move, so vertices copied unchanged, or
    // normals carried over like positions, would end up visibly wrong.
    Place(m_scene, *from, glm::vec3(3.0f, -1.0f, 0.5f), glm::vec3(0.0f, 0.0f, 30.0f), glm::vec3(1.5f));
    Place(m_scene, *owner, glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(25.0f, 0.0f, -45.0f), glm::vec3(1.0f, 2.0f, 1.0f));
    Place(m_scene, *to, glm::vec3(-2.0f, 4.0f, 1.0f), glm::vec3(10.0f, 0.0f, 90.0f), glm::vec3(2.0f, 0.5f, 3.0f));
    BuildRayCasting(m_scene);
    Geometry* quad = owner->GetGeometryImpl(0);
    const std::vector<sVertex> former = quad->GetVertices();
    const std::vector<glm::vec3> corners = WorldCorners(*quad);
    std::vector<glm::vec3> normals;
    for (int vertex = 0; vertex < 4; ++vertex)
        normals.push_back(quad->GetVertexNormal(vertex));
    // The midpoint of two corners of one triangle lies on that triangle however the quad is
    // turned, so a ray there has something to hit. The conversion to vec2 drops z, as Pick aims by
    // x and y.
    const glm::vec2 centre((corners[0] + corners[2]) * 0.5f);
    // The distance to the hit shows a shift along the ray, which hitting the right geometry alone
    // would not reveal.
    const float depth = Pick(m_scene, centre).rayHit.ray.tfar;

    // Used after the first run and again after redo. It allows small tolerances because the
    // vertices pass through matrices on their way into the receiver's space.
    const auto expectInWorldPlace = [&] {
        ExpectNear(WorldCorners(*quad), corners, 1e-4f);
        for (int vertex = 0; vertex < 4; ++vertex)
            ExpectNear({quad->GetVertexNormal(vertex)}, {normals[size_t(vertex)]}, 1e-5f);
        const sRayHit hit = Pick(m_scene, centre);
        EXPECT_EQ(hit.hitGeometry, quad);
        EXPECT_NEAR(hit.rayHit.ray.tfar, depth, 1e-4f);
    };
    auto* receiver = qobject_cast<MeshNode*>(m_scene.ExtractMeshes({quad}, false, to));
    ASSERT_NE(receiver, nullptr);
    ASSERT_EQ(quad->GetOwner(), receiver);
    expectInWorldPlace();

    Stack().undo();
    ASSERT_EQ(quad->GetOwner(), owner);
    ExpectEqual(quad->GetVertices(), former);
    EXPECT_EQ(Pick(m_scene, centre).hitGeometry, quad);

    Stack().redo();
    ASSERT_EQ(quad->GetOwner(), receiver);
    expectInWorldPlace();
}

TEST_F(ExtractMergeTest, WithEveryGeometrySkippedTheReceiverIsStillMadeAndSelected)
{
    MeshNode* mesh = AddQuadNode(m_root, "M", glm::vec2(0.0f));
    Geometry* own = mesh->GetGeometryImpl(0);
    Geometry* decalGeometry = AddDecalGeometry(*mesh);
    Node* group = AddGroup(m_root, "G");
    Geometry* foreign = ForeignGeometry();
    // Gives undo a selection to restore that differs from the receiver, which the extraction
    // selects.
    m_scene.SetSelection({own}, SelectionReplace);

    // None of the three may move: one belongs to a decal node, one to another scene, and one is
    // null. The receiver is made all the same.
    INode* receiver = m_scene.ExtractMeshes({decalGeometry, foreign, nullptr}, false, group);

    ASSERT_NE(receiver, nullptr);
    EXPECT_EQ(receiver->GetName(), ReceiverName);
    EXPECT_EQ(ChildNames(*group), QStringList(ReceiverName));
    EXPECT_EQ(m_scene.GetSelection(), std::set<ISceneElement*>({receiver}));
    // Two steps up from the geometry: its parent is the decal node, and that node's parent is the
    // mesh node, so the decal has stayed where it was.
    EXPECT_EQ(decalGeometry->GetParent(SceneElementAll)->GetParent(SceneElementAll), mesh);
    EXPECT_EQ(foreign->GetOwner()->GetScene(), &m_other.GetSceneImpl());
    Stack().undo();
    EXPECT_TRUE(group->GetChildren().isEmpty());
    EXPECT_EQ(m_scene.GetSelection(), std::set<ISceneElement*>({own}));

    // Into the mesh node that already holds it: nothing moves and no node is made.
    EXPECT_EQ(m_scene.ExtractMeshes({own}, false, mesh), mesh);
    EXPECT_EQ(Geometries(*mesh), std::vector<Geometry*>({own}));
    EXPECT_EQ(ChildNames(m_root), QStringList({"M", "G"}));
    EXPECT_EQ(m_scene.GetSelection(), std::set<ISceneElement*>({mesh}));
}

TEST_F(ExtractMergeTest, RemoveEmptiedTakesOutEmptiedOwnersWithTheirChildrenButNeverOneAboveTheReceiver)
{
    MeshNode* a = AddQuadNode(m_root, "A", glm::vec2(0.0f));
    Node* child = AddGroup(*a, "C");
    MeshNode* b = AddQuadNode(m_root, "B", glm::vec2(5.0f, 0.0f));
    // B gets a second quad, so taking its first leaves it one and it must stay, while A loses its
    // only quad and is taken out.
    AddQuad(*b, nullptr, 0.0f, eQuadFacing::FrontTowardsEye, glm::vec2(10.0f, 0.0f));
    AddGroup(m_root, "X");
    BuildRayCasting(m_scene);
    Geometry* quadA = a->GetGeometryImpl(0);
    const std::vector<Geometry*> quadsB = Geometries(*b);

    INode* receiver = m_scene.ExtractMeshes({quadA, quadsB[0]}, true, nullptr);

    // X was never a mesh node and so cannot be emptied by the move; it stays although it holds no
    // geometry.
    const QStringList after({"B", "X", ReceiverName});
    EXPECT_EQ(ChildNames(m_root), after);
    // A is out of the tree but still alive in the command, with its child attached. Undo can
    // therefore put both back by returning A alone.
    EXPECT_EQ(a->GetChildren(), Node::ChildList({child}));
    EXPECT_EQ(Pick(m_scene, glm::vec2(0.0f)).hitMeshNode, receiver);
    Stack().undo();
    EXPECT_EQ(ChildNames(m_root), QStringList({"A", "B", "X"}));
    EXPECT_EQ(Geometries(*a), std::vector<Geometry*>({quadA}));
    EXPECT_EQ(Geometries(*b), quadsB);
    EXPECT_EQ(Pick(m_scene, glm::vec2(0.0f)).hitMeshNode, a);
    Stack().redo();
    EXPECT_EQ(ChildNames(m_root), after);

    // The geometries go below their emptied owner: taking it out would take them too.
    const std::vector<Geometry*> rest = Geometries(*b);
    // B has one quad left here. The target is a plain group, so the receiver is made below it and
    // the chain becomes B, Below, receiver. B ends with no geometry yet stays, because it stands
    // above the receiver.
    auto* below = qobject_cast<MeshNode*>(m_scene.ExtractMeshes(Listed(rest), true, AddGroup(*b, "Below")));
    ASSERT_NE(below, nullptr);
    EXPECT_EQ(b->GetGeometryCount(), 0u);
    EXPECT_EQ(ChildNames(m_root), after);
    EXPECT_EQ(Geometries(*below), rest);
}

TEST_F(ExtractMergeTest, ExtractRefusesATargetOutsideTheTreeAndMovesARepeatedGeometryOnce)
{
    MeshNode* a = AddQuadNode(m_root, "A", glm::vec2(0.0f));
    AddQuad(*a, nullptr, 0.0f, eQuadFacing::FrontTowardsEye, glm::vec2(3.0f, 0.0f));
    AddQuad(*a, nullptr, 0.0f, eQuadFacing::FrontTowardsEye, glm::vec2(6.0f, 0.0f));
    const std::vector<Geometry*> quads = Geometries(*a);
    Node* removed = AddGroup(m_root, "Removed");
    // The deletion itself is one entry on the undo stack, so the count after the refused calls is
    // compared with 1 and not with 0.
    m_scene.DeleteElements({removed});
    ASSERT_EQ(Stack().count(), 1);

    // Two ways of being outside the tree: a node deleted from this scene, and the root of another
    // document, which is in a tree but not in this scene's.
    for (INode* target : {static_cast<INode*>(removed), m_other.GetScene()->GetRootNode()})
        EXPECT_EQ(m_scene.ExtractMeshes({quads[0]}, false, target), nullptr);
    EXPECT_EQ(Stack().count(), 1);
    EXPECT_EQ(quads[0]->GetOwner(), a);

    auto* receiver = qobject_cast<MeshNode*>(m_scene.ExtractMeshes({quads[1], quads[1], quads[0]}, false, nullptr));
    ASSERT_NE(receiver, nullptr);
    // The receiver follows the order of the list, 1 then 0, not the order in the old owner, and
    // the second mention of quads[1] adds nothing.
    EXPECT_EQ(Geometries(*receiver), std::vector<Geometry*>({quads[1], quads[0]}));
    Stack().undo();
    // The quads left in the order 1, 0, so undo cannot simply append them: the owner must read 0,
    // 1, 2 again.
    EXPECT_EQ(Geometries(*a), quads);

    // A decal node shows only its own projection: it gets a receiver of its own.
    Geometry* decalGeometry = AddDecalGeometry(*a);
    auto* decal = static_cast<Node*>(decalGeometry->GetParent(SceneElementAll));
    INode* underDecal = m_scene.ExtractMeshes({quads[2]}, false, decal);
    EXPECT_EQ(ChildNames(*decal), QStringList(ReceiverName));
    EXPECT_EQ(quads[2]->GetOwner(), underDecal);
}

TEST_F(ExtractMergeTest, MergeKeepsEveryUvSetOfAnySourcePaddedWithZeros)
{
    MeshNode* node = AddQuadNode(m_scene.GetRoot(), "A", glm::vec2(0.0f));
    Geometry* first = node->GetGeometryImpl(0);
    Geometry* second = AddQuad(*node, nullptr, 0.0f, eQuadFacing::FrontTowardsEye, glm::vec2(3.0f, 0.0f));
    // The two sources overlap only in set 0. Set 1 exists on the first alone, and set 2 only in a
    // form that does not fit its vertices, so each case of the merge shows up in one set.
    const std::vector<glm::vec2> set0a{{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    const std::vector<glm::vec2> set1a{{0.5f, 0.5f}, {0.6f, 0.5f}, {0.6f, 0.6f}, {0.5f, 0.6f}};
    const std::vector<glm::vec2> set0b{{2.0f, 0.0f}, {3.0f, 0.0f}, {3.0f, 1.0f}, {2.0f, 1.0f}};
    first->SetUVSet(0, set0a);
    first->SetUVSet(1, set1a);
    second->SetUVSet(0, set0b);
    // One entry short of the vertices: it belongs to no vertex.
    second->SetUVSet(2, {{0.1f, 0.1f}, {0.2f, 0.2f}, {0.3f, 0.3f}});

    auto* merged = static_cast<Geometry*>(m_scene.MergeMeshes({first, second}));

    ASSERT_NE(merged, nullptr);
    std::vector<glm::vec2> set0 = set0a;
    set0.insert(set0.end(), set0b.begin(), set0b.end());
    std::vector<glm::vec2> set1 = set1a;
    // Four vertices come from each source, so entries 0 to 3 are the first's and 4 to 7 are the
    // zeros that stand in for the second.
    set1.resize(8, glm::vec2(0.0f));
    EXPECT_EQ(merged->UvSet(0), set0);
    EXPECT_EQ(merged->UvSet(1), set1);
    // The short set counts as absent, and with no other source giving set 2 it stays empty instead
    // of being filled with eight zeros. Set 3 was never given.
    EXPECT_TRUE(merged->UvSet(2).empty());
    EXPECT_TRUE(merged->UvSet(3).empty());
}

TEST_F(ExtractMergeTest, MergeInTheFirstMeshNodeKeepsTrianglesInPlaceWeldsAndTakesOnlyTheFirstMaterial)
{
    MeshNode* a = AddMeshNode(m_root, "A");
    auto* first = static_cast<Geometry*>(a->AddGeometry(&m_firstMaterial));
    // Two triangles of a quad, each with vertices of its own: the shared corners weld.
    std::vector<sVertex> corners;
    for (const glm::vec2 corner :
         {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)})
        corners.push_back({glm::vec3(corner, 0.0f), glm::vec3(0.0f, 0.0f, -1.0f)});
    first->SetVertices(corners);
    first->SetIndices({0, 1, 2, 3, 4, 5});
    Node* turned = AddGroup(m_root, "Turned");
    MeshNode* b = AddQuadNode(*turned, "B", glm::vec2(0.5f, 0.0f), &m_secondMaterial);
    Geometry* second = b->GetGeometryImpl(0);
    // Only the second source carries skin data, so the checks below show that none of it reaches
    // the merged geometry.
    second->SetSkin(std::vector<sVertexSkinning>(4), glm::mat4(1.0f), static_cast<ISkeleton*>(nullptr));
    Place(m_scene, *turned, glm::vec3(5.0f, 0.0f, 0.5f), glm::vec3(0.0f, 0.0f, 90.0f), glm::vec3(1.0f, 2.0f, 1.0f));
    BuildRayCasting(m_scene);
    // Listed first source first, as the merge is expected to lay out its triangles; ExpectNear
    // compares entry by entry, so the order counts.
    std::vector<glm::vec3> triangles = WorldCorners(*first);
    const std::vector<glm::vec3> secondTriangles = WorldCorners(*second);
    triangles.insert(triangles.end(), secondTriangles.begin(), secondTriangles.end());
    // The centre of B's quad in the world: (0.5, 0) turned by 90 degrees becomes (0, 0.5), and the
    // group's position moves it to (5, 0.5). The scale acts on y, which is 0 there.
    const glm::vec2 inSecond(5.0f, 0.5f);
    const float depth = Pick(m_scene, inSecond).rayHit.ray.tfar;

    auto* merged = static_cast<Geometry*>(m_scene.MergeMeshes({first, second}));

    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(Geometries(*a), std::vector<Geometry*>({merged}));
    EXPECT_TRUE(Geometries(*b).empty());
    // Six vertices of the first source weld to four, since entries 0 and 3 are the same corner and
    // so are 2 and 4; the second source adds its four.
    EXPECT_EQ(merged->GetVertexCount(), 8u);
    ExpectNear(WorldCorners(*merged), triangles, 1e-5f);
    EXPECT_EQ(merged->GetMaterial(), &m_firstMaterial);
    EXPECT_TRUE(merged->GetSkinWeights().empty());
    EXPECT_FALSE(merged->IsSkinned());
    // Takes one geometry for each place because the merged one answers at both, while after undo
    // the two sources answer separately again.
    const auto expectPicked = [&](Geometry* atFirst, Geometry* atSecond) {
        EXPECT_EQ(Pick(m_scene, glm::vec2(0.0f)).hitGeometry, atFirst);
        const sRayHit hit = Pick(m_scene, inSecond);
        EXPECT_EQ(hit.hitGeometry, atSecond);
        EXPECT_NEAR(hit.rayHit.ray.tfar, depth, 1e-4f);
    };
    expectPicked(merged, merged);
    Stack().undo();
    expectPicked(first, second);
    Stack().redo();
    expectPicked(merged, merged);
}

TEST_F(ExtractMergeTest, MergeSelectsTheMergedGeometryAndUndoRestoresSourcesAndSelection)
{
    MeshNode* a = AddQuadNode(m_root, "A", glm::vec2(0.0f));
    AddQuad(*a, nullptr, 0.0f, eQuadFacing::FrontTowardsEye, glm::vec2(3.0f, 0.0f));
    AddQuad(*a, nullptr, 0.0f, eQuadFacing::FrontTowardsEye, glm::vec2(6.0f, 0.0f));
    MeshNode* b = AddQuadNode(m_root, "B", glm::vec2(9.0f, 0.0f));
    const std::vector<Geometry*> quadsA = Geometries(*a);
    Geometry* quadB = b->GetGeometryImpl(0);
    // Mixes a geometry with a mesh node, and neither is a source as listed, so undo is seen to
    // restore the earlier selection rather than select the sources.
    const std::set<ISceneElement*> selection{quadsA[0], b};
    m_scene.SetSelection(selection, SelectionReplace);

    auto* merged = static_cast<Geometry*>(m_scene.MergeMeshes({quadsA[1], quadB}));

    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(Stack().count(), 1);
    // The source was the middle of three, and the merged geometry goes to the end of the list
    // instead of its place. Undo has to put the source back between the other two.
    const std::vector<Geometry*> mergedList{quadsA[0], quadsA[2], merged};
    EXPECT_EQ(Geometries(*a), mergedList);
    EXPECT_TRUE(Geometries(*b).empty());
    EXPECT_EQ(m_scene.GetSelection(), std::set<ISceneElement*>({merged}));
    Stack().undo();
    EXPECT_EQ(Geometries(*a), quadsA);
    EXPECT_EQ(Geometries(*b), std::vector<Geometry*>({quadB}));
    EXPECT_EQ(m_scene.GetSelection(), selection);
    Stack().redo();
    EXPECT_EQ(Geometries(*a), mergedList);
    EXPECT_EQ(m_scene.GetSelection(), std::set<ISceneElement*>({merged}));
}

TEST_F(ExtractMergeTest, MergeOfNothingMergeableReturnsNullAndPushesNothing)
{
    MeshNode* mesh = AddQuadNode(m_scene.GetRoot(), "M", glm::vec2(0.0f));
    Geometry* decalGeometry = AddDecalGeometry(*mesh);
    Geometry* foreign = ForeignGeometry();
    struct sRow
    {
        const char* name;
        std::vector<IGeometry*> geometries;
    };
    const sRow rows[] = {
        {"EmptyList", {}},
        {"NullDecalAndForeign", {nullptr, decalGeometry, foreign}},
    };
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(m_scene.MergeMeshes(row.geometries), nullptr);
        // Building the quad and the decal pushes no command, so a count of 0 means that the merge
        // pushed none either.
        EXPECT_EQ(Stack().count(), 0);
        EXPECT_EQ(mesh->GetGeometryImplCount(), 1u);
    }
}

TEST_F(ExtractMergeTest, MergeTakesARepeatedSourceOnceAndNoBrokenIndexReachesAnotherSource)
{
    MeshNode* node = AddQuadNode(m_scene.GetRoot(), "A", glm::vec2(0.0f));
    Geometry* whole = node->GetGeometryImpl(0);
    Geometry* other = AddQuad(*node, nullptr, 0.0f, eQuadFacing::FrontTowardsEye, glm::vec2(3.0f, 0.0f));
    // Index 6 lies past its own four vertices but within the next source's.
    Geometry* broken = AddQuad(*node, nullptr, 0.0f, eQuadFacing::FrontTowardsEye, glm::vec2(6.0f, 0.0f));
    // Broken is passed first, so its vertices would be 0 to 3 and the next source's 4 to 7. Taken
    // over unchecked, its index 6 would point at that source's third vertex.
    broken->SetIndices({0, 1, 6});
    const std::vector<Geometry*> sources = Geometries(*node);
    // Broken is left out of the expected triangles: its one triangle must vanish, and WorldCorners
    // would read past its four vertices.
    std::vector<glm::vec3> triangles = WorldCorners(*whole);
    const std::vector<glm::vec3> otherTriangles = WorldCorners(*other);
    triangles.insert(triangles.end(), otherTriangles.begin(), otherTriangles.end());

    auto* merged = static_cast<Geometry*>(m_scene.MergeMeshes({broken, whole, whole, other}));

    ASSERT_NE(merged, nullptr);
    // The tolerance is zero because the sources share one node, so no change of space is needed.
    ExpectNear(WorldCorners(*merged), triangles, 0.0f);
    // Four vertices each from whole and other: the repeated source counts once and broken leaves
    // no unused vertices behind.
    EXPECT_EQ(merged->GetVertexCount(), 8u);
    Stack().undo();
    EXPECT_EQ(Geometries(*node), sources);
}

// Each command frees what it holds once the stack lets it go, done or undone, and nothing else; the rest is
// for the sanitizer build, with the stack cleared or the document deleted around the commands.
TEST_F(ExtractMergeTest, CommandsFreeWhatTheyHoldAndOnlyThatWhenTheStackGoes)
{
    // A QPointer turns null when its object is destroyed, so after the stack is cleared the two
    // lists tell freed objects from surviving ones without touching freed memory.
    struct sHandles
    {
        std::vector<QPointer<QObject>> held;
        std::vector<QPointer<QObject>> kept;
    };
    struct sRow
    {
        const char* name;
        bool undone;
        std::function<sHandles(Scene&)> act;
    };
    const auto extract = [](Scene& scene, bool removeEmptied) {
        MeshNode* a = AddQuadNode(scene.GetRoot(), "A", glm::vec2(0.0f));
        Node* child = AddGroup(*a, "C");
        Geometry* quad = a->GetGeometryImpl(0);
        BuildRayCasting(scene);
        INode* receiver = scene.ExtractMeshes({quad}, removeEmptied, nullptr);
        // The rows address these by position: 0 is the owner, 1 its child, 2 the quad and 3 the
        // receiver.
        return std::vector<QPointer<QObject>>{a, child, quad, receiver};
    };
    const auto merge = [](Scene& scene) {
        MeshNode* a = AddQuadNode(scene.GetRoot(), "A", glm::vec2(0.0f));
        MeshNode* b = AddQuadNode(scene.GetRoot(), "B", glm::vec2(3.0f, 0.0f));
        Geometry* first = a->GetGeometryImpl(0);
        Geometry* second = b->GetGeometryImpl(0);
        BuildRayCasting(scene);
        IGeometry* merged = scene.MergeMeshes({first, second});
        // By position: 0 and 1 are the mesh nodes, 2 and 3 the sources, 4 the merged geometry.
        return std::vector<QPointer<QObject>>{a, b, first, second, merged};
    };
    const sRow rows[] = {
        {"ExtractUndoneHoldsTheReceiver", true,
         [&](Scene& scene) {
             const auto h = extract(scene, false);
             return sHandles{{h[3]}, {h[0], h[1], h[2]}};
         }},
        {"ExtractDoneHoldsTheEmptiedOwner", false,
         [&](Scene& scene) {
             const auto h = extract(scene, true);
             // The quad is among the kept ones although its old owner dies, because it belongs to
             // the receiver by then.
             return sHandles{{h[0], h[1]}, {h[2], h[3]}};
         }},
        {"MergeUndoneHoldsTheMerged", true,
         [&](Scene& scene) {
             const auto h = merge(scene);
             return sHandles{{h[4]}, {h[0], h[1], h[2], h[3]}};
         }},
        {"MergeDoneHoldsTheSources", false,
         [&](Scene& scene) {
             const auto h = merge(scene);
             return sHandles{{h[2], h[3]}, {h[0], h[1], h[4]}};
         }},
    };
    for (const sRow& row : rows) {
        for (const bool clearStack : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (clearStack ? " cleared" : " deleted"));
            auto document = std::make_unique<TestDocument>();
            Scene& scene = document->GetSceneImpl();
            const sHandles handles = row.act(scene);
            QUndoStack& stack = *scene.GetUndoStack();
            ASSERT_EQ(stack.count(), 1);
            // Through a full cycle first: what the command holds changes hands each time.
            stack.undo();
            stack.redo();
            if (row.undone)
                stack.undo();
            // Ends this round with the command still on the stack; leaving the loop body deletes
            // the document together with it.
            if (!clearStack)
                continue;
            stack.clear();
            for (const QPointer<QObject>& held : handles.held)
                EXPECT_TRUE(held.isNull());
            for (const QPointer<QObject>& kept : handles.kept)
                EXPECT_FALSE(kept.isNull());
        }
    }
}
