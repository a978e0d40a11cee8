#include "ViewportTestSupport.h"

#include "MeshTestScene.h"
#include "TestDocument.h"

#include "render/viewport/ViewportInteraction.h"
#include "scene/Geometry.h"
#include "scene/MeshNode.h"
#include "scene/SceneMutex.h"
#include "scene/callouts/CalloutNode.h"
#include "scene/camera/Camera.h"

#include "IBooleanParameter.h"
#include "ICalloutNode.h"
#include "IStringParameter.h"

#include <QUndoStack>

#include <future>
#include <thread>

// A unit sphere at the origin, framed by the default camera, in the 320 x 240 view.
class ViewportPickingTest : public ViewportTest
{
protected:
    void SetUp() override
    {
        // The application's services first: callout labels need its image manager.
        TestApplicationContext();
        ViewportTest::SetUp();
        if (IsSkipped())
            return;
        MeshNode* node = AddMeshNode(GetScene().GetRoot(), "Sphere");
        m_pSphere = static_cast<Geometry*>(node->AddGeometry(nullptr));
        MakeSphere(*m_pSphere);
        node->UpdateBoundingBox();
        BuildRayCasting(GetScene());
        GetScene().GetCameraImpl().Reset();
        MakeRenderer();
        RenderFrame();
    }

    Geometry* m_pSphere = nullptr;
};

TEST_F(ViewportPickingTest, PickGeometryHitsOnlyWhileTheSceneIsFree)
{
    ASSERT_EQ(m_pRenderer->GetViewportSize(), QSize(320, 240));
    EXPECT_EQ(m_pRenderer->PickGeometry(160, 120), m_pSphere);
    EXPECT_EQ(m_pRenderer->PickGeometry(2, 2), nullptr);

    // Held by this thread's modification lock.
    GetScene().LockScene(SceneModificationReadOnly);
    EXPECT_EQ(m_pRenderer->PickGeometry(160, 120), nullptr);
    GetScene().UnlockScene(SceneModificationReadOnly);

    // Held by a worker without the count: the try fails, so nothing is hit and nothing waits.
    std::promise<void> held;
    std::promise<void> done;
    std::thread worker([&] {
        std::unique_lock<SceneMutex> hold(GetScene().GetSceneMutex());
        held.set_value();
        done.get_future().wait();
    });
    held.get_future().wait();
    EXPECT_EQ(m_pRenderer->PickGeometry(160, 120), nullptr);
    sViewportPick pick = m_pRenderer->GetInteraction().PickAtPoint(160, 120);
    EXPECT_EQ(pick.node, nullptr);
    done.set_value();
    worker.join();

    pick = m_pRenderer->GetInteraction().PickAtPoint(160, 120);
    ASSERT_NE(pick.node, nullptr);
    EXPECT_EQ(pick.geometry, m_pSphere);
    // The tessellated sphere's surface facing the eye, its normals outwards.
    EXPECT_NEAR(glm::length(pick.point), 1.0f, 0.01f);
    EXPECT_NEAR(glm::dot(pick.shadingNormal, glm::normalize(pick.point)), 1.0f, 1e-2f);
    EXPECT_NEAR(glm::dot(pick.faceNormal, glm::normalize(pick.point)), 1.0f, 0.05f);
}

// The look-up reads the ids the last frame kept, so a callout removed since is skipped, never read.
TEST_F(ViewportPickingTest, CalloutLookUpFindsTheLastFramesFixedCalloutsAndSkipsRemovedOnes)
{
    Scene& scene = GetScene();
    const glm::vec2 anchor(-0.5f, 0.5f);
    ICalloutNode* callout = scene.CreateCallout(anchor.x, anchor.y, glm::vec2(0.0f), CalloutTypeText);
    ASSERT_NE(callout, nullptr);
    callout->GetTextParameter()->SetValue(QStringLiteral("Fixed"));
    callout->GetFixedSizeParameter()->SetValue(false);
    const glm::vec2 at = anchor / m_pRenderer->GetCameraBlock().fitScale;
    RenderFrame();
    // Not fixed-size: drawn with the transparent objects, not listed.
    EXPECT_EQ(m_pRenderer->CalloutAtPoint(at), nullptr);

    callout->GetFixedSizeParameter()->SetValue(true);
    RenderFrame();
    EXPECT_EQ(m_pRenderer->CalloutAtPoint(at), dynamic_cast<CalloutNode*>(callout));
    EXPECT_EQ(m_pRenderer->CalloutAtPoint(-at), nullptr);

    // Its creation undone, with no frame since.
    while (scene.GetUndoStack()->canUndo())
        scene.GetUndoStack()->undo();
    EXPECT_EQ(m_pRenderer->CalloutAtPoint(at), nullptr);
}
