#include "ToolTestScene.h"

#include <QUndoStack>

namespace {

using SceneToolTest = ToolTest;

} // namespace

// Each edit recomputes from the untouched copies, writes under the geometry lock nested in the parameter's own, and
// stays off the undo stack.
TEST_F(SceneToolTest, EditsRecomputeFromBeforeUnderTheGeometryLockWithoutUndoSteps)
{
    LiftTool tool(m_scene, Selection());
    QStringList locks;
    QObject context;
    QObject::connect(&m_scene, &Scene::sceneLock, &context,
                     [&](eSceneInternalModification kind, int) { locks.append(QString("lock %1").arg(int(kind))); });
    QObject::connect(&m_scene, &Scene::sceneUnlock, &context,
                     [&](eSceneInternalModification kind, int) { locks.append(QString("unlock %1").arg(int(kind))); });

    tool.GetLiftParameter()->SetValue(1.0f);
    tool.GetLiftParameter()->SetValue(2.0f);

    ExpectLifted(0, 2.0f);
    ExpectLifted(1, 2.0f);
    EXPECT_EQ(m_scene.GetUndoStack()->count(), 0);
    EXPECT_EQ(tool.changedIds, (std::vector<int>{LiftTool::LiftId, LiftTool::LiftId}));
    const QStringList oneEdit{"lock 0", "lock 3", "unlock 3", "unlock 0"};
    EXPECT_EQ(locks, oneEdit + oneEdit);
}

// A computation that throws after an earlier one was written leaves that result's record as it was, so closing
// still restores.
TEST_F(SceneToolTest, AComputationThatThrowsLeavesTheSceneUnlockedAndClosingRestores)
{
    {
        LiftTool tool(m_scene, Selection());
        tool.GetLiftParameter()->SetValue(1.0f);
        tool.failNextCompute = true;

        EXPECT_THROW(tool.GetLiftParameter()->SetValue(2.0f), LogicException);

        EXPECT_EQ(m_scene.GetLockCount(), 0);
        EXPECT_EQ(m_scene.GetUndoStack()->count(), 0);
        ExpectLifted(0, 1.0f);
    }
    ExpectAsBefore();
}

// Accept makes one step whose first redo, the push's, writes nothing; undo and redo then swap before and after. A
// geometry changed behind the tool's back gets the result back at Accept, so that the step describes the scene.
TEST_F(SceneToolTest, AcceptPushesOneStepThatUndoesToBeforeAndRedoesToAfter)
{
    LiftTool tool(m_scene, Selection());
    tool.GetLiftParameter()->SetValue(1.5f);
    const sGeometryData after = Copy(m_geometries[0]);
    const sGeometryData secondAfter = Copy(m_geometries[1]);
    std::vector<sVertex> moved = m_geometries[1]->Vertices();
    moved[0].position.x += 10.0f;
    m_geometries[1]->SetVertices(moved);

    tool.Accept();

    QUndoStack* stack = m_scene.GetUndoStack();
    ASSERT_EQ(stack->count(), 1);
    EXPECT_EQ(stack->text(0), QString());
    EXPECT_EQ(stack->command(0)->id(), -1);
    ExpectHolds(m_geometries[1], secondAfter);
    stack->undo();
    ExpectAsBefore();
    stack->redo();
    ExpectHolds(m_geometries[0], after);
    ExpectLifted(1, 1.5f);
}

TEST_F(SceneToolTest, TwoAcceptedToolsMakeTwoSteps)
{
    for (const float lift : {1.0f, 2.0f}) {
        LiftTool tool(m_scene, Selection());
        tool.GetLiftParameter()->SetValue(lift);
        tool.Accept();
    }

    QUndoStack* stack = m_scene.GetUndoStack();
    ASSERT_EQ(stack->count(), 2);
    ExpectLifted(0, 3.0f);
    stack->undo();
    ExpectLifted(0, 1.0f);
    stack->undo();
    ExpectAsBefore();
}

TEST_F(SceneToolTest, AToolOverAnEmptySelectionPushesOneEmptyStep)
{
    LiftTool tool(m_scene, {});
    tool.GetLiftParameter()->SetValue(1.0f);
    tool.Accept();

    QUndoStack* stack = m_scene.GetUndoStack();
    ASSERT_EQ(stack->count(), 1);
    EXPECT_EQ(stack->text(0), QString());
    stack->undo();
    stack->redo();
    ExpectAsBefore();
}

TEST_F(SceneToolTest, ClosingWithoutAcceptAfterSeveralEditsLeavesEveryGeometryAsBefore)
{
    {
        LiftTool tool(m_scene, Selection());
        for (const float lift : {1.0f, -4.0f, 2.5f})
            tool.GetLiftParameter()->SetValue(lift);
        ExpectLifted(0, 2.5f);
    }
    ExpectAsBefore();
    EXPECT_EQ(m_scene.GetUndoStack()->count(), 0);
}
