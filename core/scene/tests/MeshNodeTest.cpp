/*
 * Checks a mesh node as an element of the scene: the order and ownership of its geometries, the
 * nodeChanged signals it causes, its materials and saved states, and its bounding box and ray
 * casting after skinning or new data. The fixture gives each test a fresh document with one empty
 * mesh node under the root, and the tests add what they need. Changes to geometry that rays must
 * see are made between LockScene and UnlockScene, and Pick then shows where the triangles ended
 * up. The last test covers the bitwise comparison of a geometry with a copy of its data.
 */
#include "scene/Geometry.h"
#include "scene/GeometryDataTransfer.h"
#include "scene/MeshNode.h"
#include "scene/Scene.h"

#include "GlmPrinters.h"
#include "MeshTestScene.h"
#include "TestDocument.h"

#include "IBooleanParameter.h"
#include "IMaterialManager.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace {

class MeshNodeTest : public ::testing::Test
{
protected:
    // Relies on the declaration order below: m_document must exist before m_scene refers into it,
    // and m_scene before the node is added to its root.
    MeshNodeTest() : m_scene(m_document.GetSceneImpl()), m_node(AddMeshNode(m_scene.GetRoot(), "mesh node")) {}

    Geometry* AddGeometry(IMaterial* material = nullptr)
    {
        return static_cast<Geometry*>(m_node->AddGeometry(material));
    }

    IMaterial* Floor() { return m_scene.GetMaterialManager()->FindMaterial(QStringLiteral("Floor")); }

    TestDocument m_document;
    Scene& m_scene;
    MeshNode* m_node;
};

} // namespace

TEST_F(MeshNodeTest, ChildrenListGeometriesBeforeNodes)
{
    Geometry* first = AddGeometry();
    Geometry* second = AddGeometry();
    INode* child = m_node->CreateChildNode(QStringLiteral("child"), SceneElementNode, true);
    // The bitwise or of the two enumerators gives an integer, so it is cast back to the enum.
    const auto mask = eSceneElementType(SceneElementGeometry | SceneElementNode);

    ASSERT_EQ(m_node->GetChildCount(mask), 3u);
    EXPECT_EQ(m_node->GetChild(0, mask), first);
    EXPECT_EQ(m_node->GetChild(1, mask), second);
    EXPECT_EQ(m_node->GetChild(2, mask), child);
    // An index equal to the count gives null rather than an error.
    EXPECT_EQ(m_node->GetChild(3, mask), nullptr);
    // The index counts only the children the mask lets through, so the child at 2 above is at 0
    // here.
    EXPECT_EQ(m_node->GetChild(0, SceneElementNode), child);
}

TEST_F(MeshNodeTest, InsertingAnotherNodesGeometryIsRefused)
{
    MeshNode* other = AddMeshNode(m_scene.GetRoot(), "other");
    auto* foreign = static_cast<Geometry*>(other->AddGeometry(nullptr));
    // Connected after both nodes are set up, so that a single signal would mean the refused
    // insertion had announced something.
    QSignalSpy changes(&m_scene, &IScene::nodeChanged);

    m_node->InsertGeometry(foreign, nullptr);

    EXPECT_EQ(m_node->GetGeometryCount(), 0u);
    EXPECT_EQ(foreign->GetOwner(), other);
    EXPECT_EQ(other->GetGeometryIndex(foreign), 0);
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(MeshNodeTest, InsertAndRemoveKeepTheOrderAndNotify)
{
    Geometry* last = AddGeometry();
    // Made without a node, so it has no owner until the insertion; its id comes from the scene.
    auto* loose = new Geometry(nullptr, m_scene.CreateUniqueId());
    QSignalSpy changes(&m_scene, &IScene::nodeChanged);

    // The second argument is the geometry to insert before, so the new one lands at index 0 and
    // pushes the other to 1.
    m_node->InsertGeometry(loose, last);
    EXPECT_EQ(m_node->GetGeometryIndex(loose), 0);
    EXPECT_EQ(loose->GetOwner(), m_node);

    // The return value is the geometry that followed the removed one. With false the removed
    // geometry stays alive without an owner, which is why the test deletes it itself.
    EXPECT_EQ(m_node->RemoveGeometry(loose, false), last);
    EXPECT_EQ(loose->GetOwner(), nullptr);
    EXPECT_EQ(m_node->RemoveGeometry(last, true), nullptr) << "the last one leaves no follower";
    EXPECT_EQ(m_node->GetGeometryCount(), 0u);
    delete loose;

    // One insertion and two removals make three signals, each naming the node and a change of its
    // children.
    ASSERT_EQ(changes.count(), 3);
    for (const QList<QVariant>& change : changes) {
        EXPECT_EQ(change[0].value<const INode*>(), m_node);
        EXPECT_EQ(change[1].value<eNodeChanged>(), NodeChangedChildren);
    }
}

TEST_F(MeshNodeTest, GeometryWithoutMaterialGetsTheDefaultMaterial)
{
    EXPECT_TRUE(m_scene.GetMaterialManager()->IsDefaultMaterial(AddGeometry(nullptr)->GetMaterial()));
    EXPECT_EQ(AddGeometry(Floor())->GetMaterial(), Floor());
}

TEST_F(MeshNodeTest, ApplyStatesSetsMaterialsOnlyWithTheGeometryFlag)
{
    struct Row
    {
        const char* name;
        int flags;
        bool onlyTheNode; // restricts the elements to the node, without its geometry
        bool applied;
    };
    const Row rows[] = {
        {"WithoutFlag", NodeStateApplyVisibility, false, false},
        {"WithFlag", NodeStateApplyGeometries, false, true},
        {"GeometryNotAmongTheElements", NodeStateApplyGeometries, true, false},
    };
    // The states are collected while the geometry has the Floor material, so applying them must
    // bring that material back.
    Geometry* geometry = AddGeometry(Floor());
    QVariantMap nodeStates;
    QVariantMap geometryStates;
    m_scene.GetRoot().CollectStates(nodeStates, geometryStates, false);
    // Without an entry for this geometry the two rows that expect no change would pass for the
    // wrong reason.
    ASSERT_TRUE(geometryStates.contains(geometry->GetId()));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Takes away what an earlier row may have applied. Unlike AddGeometry, SetMaterial with
        // null leaves the material null instead of choosing the default.
        geometry->SetMaterial(nullptr);
        const std::set<ISceneElement*> onlyNode{m_node};

        // A null set means no restriction. With only the node in the set, its geometry keeps the
        // null material although the flag asks for geometries.
        m_scene.GetRoot().ApplyStates(nodeStates, geometryStates, row.flags, row.onlyTheNode ? &onlyNode : nullptr);

        EXPECT_EQ(geometry->GetMaterial(), row.applied ? Floor() : nullptr);
    }
}

TEST_F(MeshNodeTest, SkinnedFirstGeometryPlacesTheNodeWithItsSkeletonNode)
{
    auto* armature =
        static_cast<Node*>(m_scene.GetRoot().CreateChildNode(QStringLiteral("armature"), SceneElementNode, true));
    ISkeleton* skeleton = armature->CreateSkeleton("skeleton", {"root"}, {glm::mat4(1.0f)}, {glm::mat4(1.0f)});
    m_scene.LockScene(SceneModificationStructure);
    // The mesh node itself stays at the origin, so a hit at x = 10 can come only from the
    // skeleton's node.
    armature->SetTransform(glm::vec3(10.0f, 0.0f, 0.0f), glm::vec3(0.0f), glm::vec3(1.0f));
    Geometry* skinned = AddQuad(*m_node, nullptr, 0.0f, eQuadFacing::FrontTowardsEye);
    sVertexSkinning whole;
    // The first influence carries the full weight, so with identity matrices each of the four
    // vertices simply follows the one joint.
    whole.weights[0] = 1.0f;
    skinned->SetSkin(std::vector<sVertexSkinning>(4, whole), glm::mat4(1.0f), skeleton);
    Geometry* plain = AddQuad(*m_node, nullptr, 0.0f, eQuadFacing::FrontTowardsEye, glm::vec2(0.0f, 5.0f));
    m_node->BuildRayTracingScene();
    m_scene.UnlockScene(SceneModificationStructure);

    EXPECT_EQ(Pick(m_scene, glm::vec2(10.0f, 0.0f)).hitGeometry, skinned);
    // The unskinned quad was placed at (0, 5) in the node but is hit at (10, 5), so the whole
    // ray-casting instance moves with the skeleton's node, not just the skinned vertices.
    EXPECT_EQ(Pick(m_scene, glm::vec2(10.0f, 5.0f)).hitGeometry, plain);
    EXPECT_FALSE(Pick(m_scene, glm::vec2(0.0f, 5.0f)).hitMeshNode);
    // The box holds the skinned quad where it lies, and the plain one in the node's own coordinates.
    EXPECT_EQ(m_node->GetBoundingBox().min, glm::vec3(-1.0f - 1e-6f, -1.0f, -1e-6f));
    // The skinned quad reaches from 9 to 11, while the plain one ends at x = 1; the minimum above
    // comes from the plain one at -1.
    EXPECT_EQ(m_node->GetBoundingBox().max.x, 11.0f);
}

TEST_F(MeshNodeTest, AnswersItsInterfaceNames)
{
    for (const char* name : {"MeshNode", "IMeshNode", "com.mivo3.IMeshNode"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(m_node->qt_metacast(name), nullptr);
    }
    // The cast from INode has to arrive at the same IMeshNode subobject that the static conversion
    // gives.
    EXPECT_EQ(qobject_cast<IMeshNode*>(static_cast<INode*>(m_node)), static_cast<IMeshNode*>(m_node));
}

TEST_F(MeshNodeTest, CastsShadowsChangeIsAnnounced)
{
    QSignalSpy changes(&m_scene, &IScene::nodeChanged);

    m_node->GetCastsShadowsParameter()->SetValue(false);

    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes[0][0].value<const INode*>(), m_node);
    EXPECT_EQ(changes[0][1].value<eNodeChanged>(), NodeChangedShadowCasting);
}

TEST_F(MeshNodeTest, SceneCreatesMeshNodes)
{
    // The node is created without a parent, so the test owns and deletes it. The last argument is
    // the initial visibility.
    const std::unique_ptr<Node> node(m_scene.CreateNode(QStringLiteral("made"), SceneElementMeshNode, false));
    ASSERT_NE(qobject_cast<MeshNode*>(node.get()), nullptr);
    EXPECT_EQ(node->GetType(), SceneElementMeshNode);
    EXPECT_FALSE(node->GetVisibilityParameter()->GetValue());
}

TEST_F(MeshNodeTest, ApplyingDataRebuildsTheInstanceAndCanEmptyTheLightmapSet)
{
    Geometry* quad = AddQuad(*m_node, nullptr, 0.0f, eQuadFacing::FrontTowardsEye);
    quad->SetUVSet(3, std::vector<glm::vec2>(4, glm::vec2(0.5f)));
    BuildRayCasting(m_scene);

    sGeometryData data;
    // With false the copy leaves UV set 3 out, although the quad has four entries there. Applying
    // it then empties the set on the quad instead of keeping the old one.
    CopyGeometryData(data, quad, false);
    EXPECT_TRUE(data.uvSets[3].empty());
    for (sVertex& vertex : data.vertices)
        vertex.position.y += 5.0f;
    m_scene.LockScene(SceneModificationGeometry);
    ApplyGeometryData(data, quad);
    m_scene.UnlockScene(SceneModificationGeometry);

    EXPECT_TRUE(quad->GetUVSet(3).empty());
    // Embree's copy of the old triangles would miss the moved quad.
    EXPECT_EQ(Pick(m_scene, glm::vec2(0.0f, 5.0f)).hitGeometry, quad);
    // The quad now spans y from 4 to 6, so a ray at 0 hits only if the old triangles are still in
    // use.
    EXPECT_FALSE(Pick(m_scene, glm::vec2(0.0f, 0.0f)).hitMeshNode);
}

// A copy holds bit for bit, NaN included; any one list, the bind matrix or the skeleton changed does not.
TEST_F(MeshNodeTest, AGeometryHoldsItsCopyUntilAnyPartDiffers)
{
    Geometry* quad = AddQuad(*m_node, nullptr, 0.0f, eQuadFacing::FrontTowardsEye);
    // Each set gets its own value, 0 to 3, so sets mixed up in the copy would not compare equal.
    for (int set = 0; set < 4; ++set)
        quad->SetUVSet(set, std::vector<glm::vec2>(4, glm::vec2(float(set))));
    ISkeleton* skeleton = m_node->CreateSkeleton("rig", {"root"}, {glm::mat4(1.0f)}, {glm::mat4(1.0f)});
    quad->SetSkin(std::vector<sVertexSkinning>(4), glm::mat4(2.0f), skeleton);
    std::vector<sVertex> vertices = quad->Vertices();
    // NaN is unequal to itself, so a comparison by floating-point value would reject even an
    // untouched copy.
    vertices[1].position.x = std::numeric_limits<float>::quiet_NaN();
    quad->SetVertices(vertices);
    sGeometryData copy;
    CopyGeometryData(copy, quad, true);
    // Has to hold first, or the failures expected below would not show that the single change
    // caused them.
    ASSERT_TRUE(GeometryHoldsData(quad, copy));

    struct sChange
    {
        const char* name;
        std::function<void(sGeometryData&)> change;
    };
    const std::vector<sChange> changes{
        {"indices", [](sGeometryData& data) { std::swap(data.indices[0], data.indices[1]); }},
        {"vertex normal", [](sGeometryData& data) { data.vertices[2].normal.z = -data.vertices[2].normal.z; }},
        {"UV set 3", [](sGeometryData& data) { data.uvSets[3].pop_back(); }},
        {"skin", [](sGeometryData& data) { data.skin[3].joints[1] = 1; }},
        {"bind matrix", [](sGeometryData& data) { data.bindMatrix[3][0] = 1.0f; }},
        {"skeleton", [](sGeometryData& data) { data.skeleton.reset(); }},
    };
    for (const sChange& row : changes) {
        SCOPED_TRACE(row.name);
        // Starts from the untouched copy, so each row differs from the quad in exactly one part.
        sGeometryData changed = copy;
        row.change(changed);
        EXPECT_FALSE(GeometryHoldsData(quad, changed));
    }
}
