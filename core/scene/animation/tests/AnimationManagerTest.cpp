/*
 * Exercises the animation list of a scene through a real document, its undo stack and Qt signal
 * spies. Edits go through the manager or an animation's parameters, and the tests then compare the
 * list, the number of undo commands and the signals that came out. The last test attaches an enum
 * parameter to the same manager and follows how its items and its stored id react to list edits.
 * Several tests read the undo count before acting, because setup steps push commands of their own.
 */
#include "scene/animation/AnimationEnumParamImpl.h"
#include "scene/animation/AnimationManager.h"
#include "scene/Scene.h"

#include "RecordingOwner.h"
#include "TestDocument.h"

#include "IBooleanParameter.h"
#include "IScalarParameter.h"
#include "IStringParameter.h"
#include "ParameterIds.h"

#include <QSignalSpy>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <cfloat>

namespace {

class AnimationManagerTest : public ::testing::Test
{
protected:
    AnimationManagerTest() : m_scene(m_document.GetSceneImpl()), m_manager(m_scene.GetAnimationManagerImpl()) {}

    IAnimation* ListedAt(size_t index) { return m_manager.GetAnimation(index); }
    QString NameAt(size_t index) { return ListedAt(index)->GetNameParameter()->GetValue(); }
    // Reads argument 0 of a recorded signal, which is the animation in both listChanged and
    // stateChanged. It gives null where the signal carried a null pointer, as it does for a
    // removal.
    static IAnimation* SpiedAnimation(const QSignalSpy& spy, int call)
    {
        return spy.at(call).at(0).value<IAnimation*>();
    }

    // Has to stay ahead of the two references: members are initialised in declaration order, and
    // both are obtained from the document.
    TestDocument m_document;
    Scene& m_scene;
    AnimationManager& m_manager;
};

// The undo command must keep the removed object alive, since redo has to list the same pointer
// with the same id rather than build a new animation.
TEST_F(AnimationManagerTest, FirstAddedAnimationHasTheDefaultsAndUndoRedoKeepsTheObject)
{
    QSignalSpy listSpy(&m_manager, &IAnimationManager::listChanged);
    IAnimation* added = m_manager.AddAnimation();

    ASSERT_EQ(m_manager.GetAnimationCount(), 1u);
    EXPECT_EQ(ListedAt(0), added);
    EXPECT_EQ(added->GetNameParameter()->GetValue(), "Animation 1");
    EXPECT_EQ(added->GetFrameParameter()->GetValue(), 0.0f);
    EXPECT_EQ(added->GetStartFrameParameter()->GetValue(), 0.0f);
    EXPECT_EQ(added->GetEndFrameParameter()->GetValue(), 240.0f);
    EXPECT_EQ(added->GetFpsParameter()->GetValue(), 24.0f);
    EXPECT_FALSE(added->GetControlsCameraParameter()->GetValue());
    EXPECT_EQ(added->GetId().size(), 8);
    ASSERT_EQ(listSpy.count(), 1);
    EXPECT_EQ(SpiedAnimation(listSpy, 0), added);

    const QString id = added->GetId();
    m_scene.GetUndoStack()->undo();
    EXPECT_EQ(m_manager.GetAnimationCount(), 0u);
    ASSERT_EQ(listSpy.count(), 2);
    // A removal is announced with a null animation, an insertion with the animation itself.
    EXPECT_EQ(SpiedAnimation(listSpy, 1), nullptr);

    m_scene.GetUndoStack()->redo();
    ASSERT_EQ(m_manager.GetAnimationCount(), 1u);
    EXPECT_EQ(ListedAt(0), added);
    EXPECT_EQ(added->GetId(), id);
}

// Shows that the start is applied against the default end before the new end is known. In the
// second row 300 is cut to 239, one below the default end of 240. Then 600 is accepted as the end,
// which raises the start's maximum to 599, while the end's minimum becomes 239 + 1 = 240. The
// frame lands on the start.
TEST_F(AnimationManagerTest, CreateAnimationClampsToTheRangesOfTheMoment)
{
    struct Row
    {
        const char* name;
        float start, end;
        float wantStart, wantEnd, wantFrame;
        float wantStartMax, wantEndMin;
    };
    const Row rows[] = {
        {"InsideDefaults", 10, 100, 10, 100, 10, 99, 11},
        {"StartPastDefaultEnd", 300, 600, 239, 600, 239, 599, 240},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int undoCount = m_scene.GetUndoStack()->count();
        IAnimation* animation = m_manager.CreateAnimation(row.start, row.end);
        // Creating an animation pushes no undo command; AddAnimation, used elsewhere here, is the
        // undoable way.
        EXPECT_EQ(m_scene.GetUndoStack()->count(), undoCount);
        EXPECT_EQ(animation->GetStartFrameParameter()->GetValue(), row.wantStart);
        EXPECT_EQ(animation->GetEndFrameParameter()->GetValue(), row.wantEnd);
        EXPECT_EQ(animation->GetFrameParameter()->GetValue(), row.wantFrame);
        EXPECT_EQ(animation->GetStartFrameParameter()->GetMin(), 0.0f);
        EXPECT_EQ(animation->GetStartFrameParameter()->GetMax(), row.wantStartMax);
        EXPECT_EQ(animation->GetEndFrameParameter()->GetMin(), row.wantEndMin);
        EXPECT_EQ(animation->GetEndFrameParameter()->GetMax(), FLT_MAX);
        EXPECT_EQ(animation->GetFrameParameter()->GetMin(), row.wantStart);
        EXPECT_EQ(animation->GetFrameParameter()->GetMax(), row.wantEnd);
    }
}

TEST_F(AnimationManagerTest, LoweringTheEndMovesTheFrameAndRepeatsItsSignal)
{
    IAnimation* animation = m_manager.AddAnimation();
    // 200 is inside the default range of 0 to 240 but beyond the end of 120 set below, so the
    // frame is forced to move.
    animation->GetFrameParameter()->SetValue(200);
    QSignalSpy frameSpy(animation->GetFrameParameter(), &IParameter::changed);
    QSignalSpy stateSpy(&m_manager, &IAnimationManager::stateChanged);

    animation->GetEndFrameParameter()->SetValue(120);

    EXPECT_EQ(animation->GetFrameParameter()->GetValue(), 120.0f);
    EXPECT_EQ(animation->GetFrameParameter()->GetMax(), 120.0f);
    EXPECT_EQ(frameSpy.count(), 2); // the move, then the extra refresh
    // The frame moved too, but the manager reports one state change, and it names the end frame
    // that was edited.
    ASSERT_EQ(stateSpy.count(), 1);
    EXPECT_EQ(stateSpy.at(0).at(1).toInt(), ParameterIds::AnimationEndFrame);
}

TEST_F(AnimationManagerTest, EveryParameterEditReportsItsId)
{
    IAnimation* animation = m_manager.AddAnimation();
    QSignalSpy stateSpy(&m_manager, &IAnimationManager::stateChanged);

    // The values are chosen so that no edit pushes another parameter out of its range: frame 5
    // stays between start 2 and end 100. Each edit therefore stands for itself.
    animation->GetNameParameter()->SetValue("Walk");
    animation->GetFrameParameter()->SetValue(5);
    animation->GetStartFrameParameter()->SetValue(2);
    animation->GetEndFrameParameter()->SetValue(100);
    animation->GetFpsParameter()->SetValue(30);
    animation->GetControlsCameraParameter()->SetValue(true);

    using namespace ParameterIds;
    // Listed in the order of the edits above, because signal i is compared with ids[i].
    const int ids[] = {AnimationName,     AnimationFrame, AnimationStartFrame,
                       AnimationEndFrame, AnimationFps,   AnimationControlsCamera};
    ASSERT_EQ(stateSpy.count(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(SpiedAnimation(stateSpy, i), animation);
        EXPECT_EQ(stateSpy.at(i).at(1).toInt(), ids[i]);
    }
}

// The target index counts in the list after the animation has been taken out. With three
// animations two remain at that point, so 0 to 2 are valid targets.
TEST_F(AnimationManagerTest, MoveTakesOutThenInsertsAndRefusesNoOps)
{
    IAnimation* first = m_manager.AddAnimation();
    IAnimation* second = m_manager.AddAnimation();
    IAnimation* third = m_manager.AddAnimation();
    QSignalSpy listSpy(&m_manager, &IAnimationManager::listChanged);
    const int undoCount = m_scene.GetUndoStack()->count();

    // 3 lies past the end of the shortened list and 0 is where the animation already stands;
    // neither may push a command or send a signal.
    m_manager.MoveAnimation(first, 3);
    m_manager.MoveAnimation(first, 0);
    EXPECT_EQ(m_scene.GetUndoStack()->count(), undoCount);
    EXPECT_EQ(listSpy.count(), 0);

    m_manager.MoveAnimation(first, 2);
    EXPECT_EQ(ListedAt(0), second);
    EXPECT_EQ(ListedAt(1), third);
    EXPECT_EQ(ListedAt(2), first);
    // One move sends two signals, null for taking the animation out and then the animation for
    // putting it back in.
    ASSERT_EQ(listSpy.count(), 2);
    EXPECT_EQ(SpiedAnimation(listSpy, 0), nullptr);
    EXPECT_EQ(SpiedAnimation(listSpy, 1), first);
    EXPECT_EQ(m_scene.GetUndoStack()->command(undoCount)->text(), QString());

    m_scene.GetUndoStack()->undo();
    EXPECT_EQ(ListedAt(0), first);
    EXPECT_EQ(ListedAt(2), third);
}

// The active animation is kept as a plain index. List edits do not adjust it, so it can come to
// mean another animation or none.
TEST_F(AnimationManagerTest, ActiveIndexSwitchesPlaybackOffAndIgnoresListEdits)
{
    m_manager.AddAnimation();
    IAnimation* second = m_manager.AddAnimation();
    m_manager.AddAnimation();
    QSignalSpy keyframesSpy(&m_scene, &IScene::keyframesChanged);

    m_scene.GetAnimationEnabledParameter()->SetValueNoUndo(true);
    m_manager.SetActiveAnimation(-1); // already the active index
    EXPECT_TRUE(m_scene.GetAnimationEnabledParameter()->GetValue());
    EXPECT_EQ(keyframesSpy.count(), 0);

    const int undoCount = m_scene.GetUndoStack()->count();
    m_manager.SetActiveAnimation(1);
    // Switching to another index turns playback off, and it does so without an undo command.
    EXPECT_FALSE(m_scene.GetAnimationEnabledParameter()->GetValue());
    EXPECT_EQ(m_scene.GetUndoStack()->count(), undoCount);
    EXPECT_EQ(keyframesSpy.count(), 1);
    EXPECT_EQ(m_manager.GetActiveAnimation(), second);

    // Removing the first animation shifts the others down by one, so the unchanged index 1 now
    // refers to the third one added.
    m_manager.RemoveAnimation(m_manager.GetAnimation(0));
    EXPECT_EQ(m_manager.GetActiveAnimationIndex(), 1);
    EXPECT_NE(m_manager.GetActiveAnimation(), second);

    // An index beyond the two remaining animations gives a null active animation.
    m_manager.SetActiveAnimation(5);
    EXPECT_EQ(m_manager.GetActiveAnimation(), nullptr);
}

// A default name is built from the number of listed animations plus one. After one of two is
// removed the next is again "Animation 2", so default names can repeat.
TEST_F(AnimationManagerTest, NamesFollowTheCountAndUnlistedRemovalsDoNothing)
{
    IAnimation* first = m_manager.AddAnimation();
    m_manager.AddAnimation();
    m_manager.RemoveAnimation(first);
    EXPECT_EQ(m_manager.AddAnimation()->GetNameParameter()->GetValue(), "Animation 2");

    const int undoCount = m_scene.GetUndoStack()->count();
    m_manager.RemoveAnimation(first); // only its undo command holds it now
    m_manager.RemoveAnimation(nullptr);
    EXPECT_EQ(m_scene.GetUndoStack()->count(), undoCount);
}

TEST_F(AnimationManagerTest, FindByIdAndClear)
{
    IAnimation* first = m_manager.AddAnimation();
    IAnimation* second = m_manager.AddAnimation();
    EXPECT_EQ(m_manager.FindAnimationIndexById(second->GetId()), 1);
    EXPECT_EQ(m_manager.FindAnimationIndexById(first->GetId()), 0);
    // Eight characters long like a generated id, so the miss comes from the content and not from
    // the length.
    EXPECT_EQ(m_manager.FindAnimationIndexById("nothere0"), -1);

    QSignalSpy listSpy(&m_manager, &IAnimationManager::listChanged);
    m_scene.Clear();
    EXPECT_EQ(m_manager.GetAnimationCount(), 0u);
    // Clearing the scene empties the list without listChanged; code that follows the list by that
    // signal is not told.
    EXPECT_EQ(listSpy.count(), 0);
}

// Item 0 is the empty choice, so the animation at list index i is item i + 1. The parameter
// remembers an id, which is why its value moves when the list is reordered.
TEST_F(AnimationManagerTest, EnumParameterStoresTheChosenIdAndFollowsTheList)
{
    RecordingOwner owner;
    AnimationEnumParamImpl choice(&m_manager, 200, &owner);
    EXPECT_EQ(choice.GetCount(), 1);
    EXPECT_EQ(choice.GetValue(), 0);

    IAnimation* first = m_manager.AddAnimation();
    IAnimation* second = m_manager.AddAnimation();
    EXPECT_EQ(choice.GetCount(), 3);
    EXPECT_EQ(choice.GetItemText(0), QString());
    EXPECT_EQ(choice.GetItemText(2), "Animation 2");

    QSignalSpy changedSpy(&choice, &IParameter::changed);
    choice.SetValueNoUndo(2);
    EXPECT_EQ(choice.GetAnimationId(), second->GetId());
    EXPECT_EQ(changedSpy.count(), 1);

    m_manager.MoveAnimation(second, 0);
    // The second animation now has list index 0 and so is item 1, though nobody set the parameter.
    EXPECT_EQ(choice.GetValue(), 1);
    // Only a lower bound: the move itself sends more than one list signal, so the exact number of
    // refreshes is left open.
    EXPECT_GE(changedSpy.count(), 2);

    first->GetNameParameter()->SetValue("Run");
    // After the move the first animation has list index 1, so the new name appears at item 2.
    EXPECT_EQ(choice.GetItemText(2), "Run");

    m_manager.RemoveAnimation(second);
    // The chosen animation is gone from the list, so the value falls back to the empty choice.
    EXPECT_EQ(choice.GetValue(), 0);
    EXPECT_EQ(choice.GetCount(), 2);

    // Two items remain, so 7 is out of range and must leave an empty id.
    choice.SetValueNoUndo(7);
    EXPECT_TRUE(choice.GetAnimationId().isEmpty());
}

} // namespace
