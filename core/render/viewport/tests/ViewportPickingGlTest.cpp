#include "ViewportTestSupport.h"

#include "MeshTestScene.h"
#include "TestDocument.h"

#include "render/viewport/GizmoMath.h"
#include "render/viewport/ViewportInteraction.h"
#include "scene/Geometry.h"
#include "scene/MeshNode.h"
#include "scene/SceneMutex.h"
#include "scene/callouts/CalloutNode.h"
#include "scene/camera/Camera.h"

#include "IBooleanParameter.h"
#include "ICalloutNode.h"
#include "IVec3Parameter.h"
#include "IStringParameter.h"

#include <QUndoStack>

#include <atomic>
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
        m_pNode = node;
        m_pSphere = static_cast<Geometry*>(node->AddGeometry(nullptr));
        MakeSphere(*m_pSphere);
        node->UpdateBoundingBox();
        BuildRayCasting(GetScene());
        GetScene().GetCameraImpl().Reset();
        MakeRenderer();
        RenderFrame();
    }

    // A left drag in steps.
    void Drag(const glm::vec2& from, const glm::vec2& move, int steps)
    {
        Send(QEvent::MouseButtonPress, from);
        for (int step = 1; step <= steps; ++step)
            Send(QEvent::MouseMove, from + move * float(step) / float(steps));
        Send(QEvent::MouseButtonRelease, from + move);
    }
    // The pixel 60 to the right of the gizmo centre in the mode, hovered; the X handle lies there.
    glm::vec2 HoverBesideGizmo(int mode)
    {
        m_pRenderer->SetGizmoMode(mode);
        const glm::vec2 handle = GizmoCentre() + glm::vec2(60.0f, 0.0f);
        Send(QEvent::HoverMove, handle);
        return handle;
    }

    MeshNode* m_pNode = nullptr;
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

    pick = m_pRenderer->GetInteraction().PickAtPoint(160, 120, ePickNormals::WithShading);
    ASSERT_NE(pick.node, nullptr);
    EXPECT_EQ(pick.geometry, m_pSphere);
    // The tessellated sphere's surface facing the eye, its normals outwards.
    EXPECT_NEAR(glm::length(pick.point), 1.0f, 0.01f);
    EXPECT_NEAR(glm::dot(pick.shadingNormal, glm::normalize(pick.point)), 1.0f, 1e-2f);
    EXPECT_NEAR(glm::dot(pick.faceNormal, glm::normalize(pick.point)), 1.0f, 0.05f);
}

TEST_F(ViewportPickingTest, AHitTestLeavesOnlyTheShadingNormalOut)
{
    const ViewportInteraction& interaction = m_pRenderer->GetInteraction();
    for (const QPoint pixel : {QPoint(160, 120), QPoint(140, 100), QPoint(2, 2)}) {
        SCOPED_TRACE(pixel.x());
        const sViewportPick full = interaction.PickAtPoint(pixel.x(), pixel.y(), ePickNormals::WithShading);
        const sViewportPick hit = interaction.PickAtPoint(pixel.x(), pixel.y());
        EXPECT_EQ(hit.node, full.node);
        EXPECT_EQ(hit.geometry, full.geometry);
        EXPECT_EQ(hit.point, full.point);
        EXPECT_EQ(hit.faceNormal, full.faceNormal);
        EXPECT_EQ(hit.shadingNormal, glm::vec3(0.0f));
        EXPECT_EQ(full.shadingNormal == glm::vec3(0.0f), full.node == nullptr);
    }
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

// The callout and note look-ups of a placing press walk the tree: like a pick, never without the shared hold and
// never waiting for it.
TEST_F(ViewportPickingTest, PlacingPressIsUnusedWhileAWorkerHoldsTheScene)
{
    QUndoStack& stack = *GetScene().GetUndoStack();
    SceneMutex& mutex = GetScene().GetSceneMutex();
    for (const int mode : {int(GizmoPlaceCallout), int(GizmoPlaceNote)}) {
        SCOPED_TRACE(mode);
        m_pRenderer->SetGizmoMode(mode);
        const int count = stack.count();
        // Held without the count, as a job's worker holds it; let go once this thread asks for it.
        std::promise<void> held;
        std::atomic<bool> done{false};
        bool waitedFor = false;
        std::thread worker([&] {
            std::unique_lock<SceneMutex> hold(mutex);
            held.set_value();
            while (!done.load() && mutex.WaitingWriters() == 0)
                std::this_thread::yield();
            waitedFor = mutex.WaitingWriters() > 0;
        });
        held.get_future().wait();
        Drag(glm::vec2(40.0f, 40.0f), glm::vec2(20.0f, -10.0f), 2);
        done = true;
        worker.join();
        EXPECT_FALSE(waitedFor);
        EXPECT_EQ(stack.count(), count);
    }
}

TEST_F(ViewportPickingTest, MoveGizmoDragMovesTheSelectionAlongItsHandleAsOneUndoStep)
{
    Scene& scene = GetScene();
    QUndoStack& stack = *scene.GetUndoStack();
    stack.clear();
    scene.SetSelection({m_pNode}, SelectionReplace);
    const glm::vec2 handle = HoverBesideGizmo(GizmoMove);
    ViewportInteraction& interaction = m_pRenderer->GetInteraction();
    ASSERT_EQ(interaction.GetHoveredHandle(), 0);
    const float s = interaction.GetGizmoScreenScale();
    ASSERT_GT(s, 0.0f);

    // A press and release without a move records nothing.
    Drag(handle, glm::vec2(0.0f), 0);
    EXPECT_EQ(stack.count(), 0);

    Send(QEvent::HoverMove, handle);
    Drag(handle, glm::vec2(50.0f, 0.0f), 5);
    const glm::vec3 position = m_pNode->GetPositionParameter()->GetValue();
    EXPECT_NEAR(position.x, 100.0f * s, 0.005f * 100.0f * s);
    EXPECT_EQ(position.y, 0.0f);
    EXPECT_EQ(position.z, 0.0f);
    ASSERT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.undoText(), QString());
    stack.undo();
    EXPECT_EQ(m_pNode->GetPositionParameter()->GetValue(), glm::vec3(0.0f));
}

TEST_F(ViewportPickingTest, CameraTargetGizmoSetsTheTargetOnceAtTheRelease)
{
    Scene& scene = GetScene();
    QUndoStack& stack = *scene.GetUndoStack();
    stack.clear();
    IVec3Parameter* target = scene.GetCameraImpl().GetTargetParameter();
    const glm::vec3 start = target->GetValue();
    const glm::vec2 handle = HoverBesideGizmo(GizmoCameraTarget);
    ViewportInteraction& interaction = m_pRenderer->GetInteraction();
    ASSERT_EQ(interaction.GetHoveredHandle(), 0);
    const float s = interaction.GetGizmoScreenScale();
    ASSERT_GT(s, 0.0f);

    Send(QEvent::MouseButtonPress, handle);
    for (int step = 1; step <= 5; ++step)
        Send(QEvent::MouseMove, handle + glm::vec2(10.0f * float(step), 0.0f));
    EXPECT_EQ(target->GetValue(), start);
    EXPECT_GT(interaction.GetGizmoMatrix()[3].x, start.x);
    Send(QEvent::MouseButtonRelease, handle + glm::vec2(50.0f, 0.0f));
    EXPECT_NEAR(target->GetValue().x - start.x, 100.0f * s, 0.005f * 100.0f * s);
    ASSERT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.undoText(), QStringLiteral("Set parameter 31"));
}

TEST_F(ViewportPickingTest, AltTurnsTheGizmoToTheNodesOwnAxes)
{
    // Turned 45 degrees about Z.
    GetScene().LockScene(SceneModificationTransform);
    m_pNode->SetTransform(glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, 45.0f), glm::vec3(1.0f));
    GetScene().UnlockScene(SceneModificationTransform);
    GetScene().SetSelection({m_pNode}, SelectionReplace);
    ViewportInteraction& interaction = m_pRenderer->GetInteraction();
    HoverBesideGizmo(GizmoMove);
    EXPECT_EQ(interaction.GetHoveredHandle(), 0);
    interaction.SetAltDown(true);
    EXPECT_EQ(interaction.GetHoveredHandle(), NoHandle);
    // Along the node's own X axis, 120 s out, as far as the pixels beside the world axis.
    const glm::vec3 along =
        glm::vec3(m_pNode->GetWorldMatrix()[3]) +
        120.0f * interaction.GetGizmoScreenScale() * glm::normalize(glm::vec3(m_pNode->GetWorldMatrix()[0]));
    glm::vec2 ndc(0.0f);
    ASSERT_TRUE(ProjectToViewportNdc(m_pRenderer->GetCameraBlock().viewProjection, along, ndc));
    Send(QEvent::HoverMove, ViewportNdcToScreen(ndc, glm::vec2(320.0f, 240.0f)));
    EXPECT_EQ(interaction.GetHoveredHandle(), 0);
    interaction.SetAltDown(false);
    EXPECT_EQ(interaction.GetHoveredHandle(), NoHandle);
}
