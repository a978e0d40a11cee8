/*
 * Exercises how a scene's selection changes, by naming elements or by picking at a screen point,
 * and which signals it sends. The fixture provides a mesh node with two geometries; selecting a
 * geometry brings its mesh node into the selection too. Tests that need a pick to hit the mesh
 * first spread it under the camera and build ray casting. Signal spies are created or cleared
 * after the setup, so their counts cover only the steps under test.
 */
#include "scene/Geometry.h"
#include "scene/MeshNode.h"
#include "scene/Scene.h"

#include "MeshTestScene.h"
#include "OverlayTestNode.h"
#include "TestDocument.h"

#include "IVec3Parameter.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

namespace {

using Elements = std::set<ISceneElement*>;

class Selection : public ::testing::Test
{
protected:
    Selection() : m_scene(m_document.GetSceneImpl())
    {
        m_pMesh = AddMeshNode(m_scene.GetRoot(), "mesh");
        // Facing +z: the new document's camera looks down on them.
        m_pFirst = AddQuad(*m_pMesh, nullptr, 0.0f, eQuadFacing::BackTowardsEye);
        m_pSecond = AddQuad(*m_pMesh, nullptr, 0.0f, eQuadFacing::BackTowardsEye);
    }

    // The mesh becomes a plane of 200 x 200 through the origin, which the view's centre looks at.
    void SpreadUnderTheView()
    {
        // The quads are 2 x 2, hence the scale of 100. Ray casting is built last, so that it takes
        // in the scaled mesh.
        m_pMesh->SetLocalMatrix(glm::scale(glm::mat4(1.0f), glm::vec3(100.0f)));
        m_scene.GetCamera()->GetTargetParameter()->SetValue(glm::vec3(0.0f));
        BuildRayCasting(m_scene);
    }

    // Must stay declared before m_scene: members are initialised in this order, and m_scene refers
    // into the document.
    TestDocument m_document;
    Scene& m_scene;
    MeshNode* m_pMesh = nullptr;
    Geometry* m_pFirst = nullptr;
    Geometry* m_pSecond = nullptr;
};

} // namespace

TEST_F(Selection, ASelectedGeometryKeepsItsMeshNodeSelected)
{
    QSignalSpy changed(&m_scene, &IScene::selectionChanged);
    struct sStep
    {
        ISceneElement* element;
        int operation;
        Elements expected;
        bool notifies;
    };
    // The rows run on one scene, so each starts from the selection the row before left. Removing
    // m_pFirst keeps the mesh node because m_pSecond is still selected; removing m_pSecond as well
    // empties the set. The last row shows that an operation value of 7 leaves the selection as it
    // was but still notifies.
    const sStep steps[] = {
        {m_pFirst, SelectionReplace, {m_pFirst, m_pMesh}, true},
        {m_pFirst, SelectionAdd, {m_pFirst, m_pMesh}, false},
        {m_pSecond, SelectionAdd, {m_pFirst, m_pSecond, m_pMesh}, true},
        {m_pFirst, SelectionRemove, {m_pSecond, m_pMesh}, true},
        {m_pFirst, SelectionRemove, {m_pSecond, m_pMesh}, false},
        {m_pSecond, SelectionRemove, {}, true},
        {m_pSecond, SelectionToggle, {m_pSecond, m_pMesh}, true},
        {m_pSecond, SelectionToggle, {}, true},
        {m_pMesh, SelectionToggle, {m_pMesh}, true},
        {m_pFirst, 7, {m_pMesh}, true},
    };
    for (const sStep& step : steps) {
        SCOPED_TRACE(testing::Message() << "operation " << step.operation);
        changed.clear();
        m_scene.SelectElement(step.element, step.operation);
        EXPECT_EQ(m_scene.GetSelection(), step.expected);
        EXPECT_EQ(changed.count(), step.notifies ? 1 : 0);
    }
}

TEST_F(Selection, SettingTheSameSelectionStillNotifiesInOrder)
{
    // Done before the connections, so that its own signals do not enter the list.
    m_scene.SetSelection({m_pMesh}, SelectionReplace);
    std::vector<const char*> order;
    QObject::connect(&m_scene, &IScene::selectionChanged, [&order] { order.push_back("selection"); });
    QObject::connect(&m_scene, &IScene::keyframesChanged, [&order] { order.push_back("keyframes"); });
    m_scene.SetSelection({m_pMesh}, SelectionAdd);
    EXPECT_EQ(order, (std::vector<const char*>{"selection", "keyframes"}));
}

TEST_F(Selection, SelectedGeometriesAreThoseOfMeshNodes)
{
    // A geometry taken out of its mesh node has no such parent any more.
    m_pMesh->RemoveGeometry(m_pSecond, false);
    m_scene.SetSelection({m_pFirst, m_pSecond, m_pMesh}, SelectionReplace);
    EXPECT_EQ(m_scene.GetSelectedGeometries(), std::vector<IGeometry*>{m_pFirst});
    EXPECT_EQ(m_scene.GetSelectedNodes(), std::vector<INode*>{m_pMesh});
    // Emptied before the delete, since the selection holds plain pointers. The geometry removed
    // from its node is left to the test to delete.
    m_scene.SetSelection({}, SelectionReplace);
    delete m_pSecond;
}

TEST_F(Selection, PickingSelectsTheHitGeometryWithItsMeshNode)
{
    SpreadUnderTheView();
    QSignalSpy changed(&m_scene, &IScene::selectionChanged);
    EXPECT_TRUE(m_scene.SelectAtPoint(0.0f, 0.0f, glm::vec2(1.0f), SelectionReplace));
    // The two quads coincide, so either may be the one hit; the checks therefore cover the count
    // and the mesh node, not which geometry it was.
    ASSERT_EQ(m_scene.GetSelection().size(), 2u);
    EXPECT_TRUE(m_scene.IsSelected(m_pMesh));
    EXPECT_EQ(changed.count(), 1);

    // While a modification is under way nothing is picked.
    m_scene.LockScene(SceneModificationTransform);
    // A toggle that went through would change the count of 2, so the check below would notice it.
    EXPECT_FALSE(m_scene.SelectAtPoint(0.0f, 0.0f, glm::vec2(1.0f), SelectionToggle));
    m_scene.UnlockScene(SceneModificationTransform);
    EXPECT_EQ(m_scene.GetSelection().size(), 2u);
}

TEST_F(Selection, PickingEmptySpaceOnlyClearsOnReplace)
{
    m_scene.SetSelection({m_pMesh}, SelectionReplace);
    QSignalSpy changed(&m_scene, &IScene::selectionChanged);
    for (const int operation : {SelectionAdd, SelectionRemove, SelectionToggle})
        EXPECT_FALSE(m_scene.SelectAtPoint(0.0f, 0.0f, glm::vec2(1.0f), operation));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(m_scene.GetSelection(), Elements{m_pMesh});

    // The result tells whether something was hit, not whether the selection changed: it is false
    // although the selection is cleared.
    EXPECT_FALSE(m_scene.SelectAtPoint(0.0f, 0.0f, glm::vec2(1.0f), SelectionReplace));
    EXPECT_TRUE(m_scene.GetSelection().empty());
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(Selection, OverlayNodesArePickedInTheirPass)
{
    SpreadUnderTheView();
    // Nearer than the plane behind it: the first pass takes it instead of the hit geometry.
    auto* front = new OverlayTestNode(QStringLiteral("front"), &m_scene, false, 0.5f);
    m_scene.GetRoot().AddChild(front, false);
    EXPECT_TRUE(m_scene.SelectAtPoint(0.5f, -0.5f, glm::vec2(2.0f, 0.5f), SelectionReplace));
    EXPECT_EQ(m_scene.GetSelection(), Elements{front});
    // Each coordinate is divided by the view's own factor: 0.5 / 2 = 0.25 and -0.5 / 0.5 = -1.
    EXPECT_EQ(front->lastPoint, glm::vec2(0.25f, -1.0f)) << "the screen point is scaled by the view";

    // One that takes part only in the second pass is found there when nothing else is: above the horizon.
    m_scene.GetRoot().RemoveChild(front, false);
    delete front;
    auto* back = new OverlayTestNode(QStringLiteral("back"), &m_scene, true, 10.0f);
    m_scene.GetRoot().AddChild(back, false);
    EXPECT_TRUE(m_scene.SelectAtPoint(0.0f, 0.9f, glm::vec2(1.0f), SelectionReplace));
    EXPECT_EQ(m_scene.GetSelection(), Elements{back});
}
