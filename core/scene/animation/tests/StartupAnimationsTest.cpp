/*
 * Checks how the list of startup animations stays in step with the scene's animations. The fixture
 * fills the manager with three animations, indices 0 to 2. One test drives a StartupAnimationsImpl
 * directly; the others go through the scene and its undo stack, reading the stored indices back
 * after moves, deletions, undo and redo.
 */
#include "scene/animation/AnimationManager.h"
#include "scene/Scene.h"
#include "scene/animation/StartupAnimationsImpl.h"

#include "TestDocument.h"

#include <QUndoStack>

#include <gtest/gtest.h>

namespace {

// The non-default values let a test tell a restored entry from a newly built one.
sStartupAnimation Entry(int index, float delay = 0.0f)
{
    sStartupAnimation entry;
    entry.animation = index;
    entry.play = true;
    entry.loop = true;
    entry.delay = delay;
    entry.fadeInTime = 0.5f;
    return entry;
}

class StartupAnimations : public ::testing::Test
{
protected:
    StartupAnimations() : m_scene(m_document.GetSceneImpl()), m_manager(m_scene.GetAnimationManagerImpl())
    {
        for (int i = 0; i < 3; ++i)
            m_manager.CreateAnimation(0, 100);
    }

    std::vector<int> Indices()
    {
        std::vector<int> indices;
        for (const sStartupAnimation& entry : m_scene.GetStartupAnimations())
            indices.push_back(entry.animation);
        return indices;
    }

    TestDocument m_document;
    Scene& m_scene;
    AnimationManager& m_manager;
};

TEST_F(StartupAnimations, OnlyListedIndicesAreStoredInInputOrder)
{
    StartupAnimationsImpl list(&m_manager, &m_scene);
    list.SetAnimations({Entry(0), Entry(5), Entry(-1)});
    EXPECT_EQ(list.GetAnimations().size(), 1u);

    // Index 3 is the first past the end; the order 2, 0 shows that the list is not sorted.
    list.SetAnimations({Entry(2), Entry(3), Entry(0)});
    const std::vector<sStartupAnimation> stored = list.GetAnimations();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].animation, 2);
    EXPECT_EQ(stored[1].animation, 0);
}

TEST_F(StartupAnimations, EntriesFollowTheirAnimationThroughMovesAndDeletions)
{
    // The pointer is taken before the move, since index 1 belongs to another animation afterwards.
    IAnimation* second = m_manager.GetAnimation(1);
    m_scene.SetStartupAnimations({Entry(1, 2.5f)});
    m_manager.MoveAnimation(second, 0);
    EXPECT_EQ(Indices(), std::vector<int>({0}));

    m_manager.RemoveAnimation(second);
    EXPECT_TRUE(m_scene.GetStartupAnimations().empty());

    // A single undo must bring back the animation and its entry together.
    m_scene.GetUndoStack()->undo();
    const std::vector<sStartupAnimation> back = m_scene.GetStartupAnimations();
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].animation, 0);
    EXPECT_TRUE(back[0].play);
    EXPECT_TRUE(back[0].loop);
    EXPECT_EQ(back[0].delay, 2.5f);
    EXPECT_EQ(back[0].fadeInTime, 0.5f);
}

TEST_F(StartupAnimations, EachChangeIsOneUndoEntryWithAnEmptyText)
{
    QUndoStack& undo = *m_scene.GetUndoStack();
    // Counting from here leaves out whatever the fixture's setup put on the stack.
    const int undoCount = undo.count();
    m_scene.SetStartupAnimations({Entry(0)});
    m_scene.SetStartupAnimations({Entry(2), Entry(1)});
    ASSERT_EQ(undo.count(), undoCount + 2);
    EXPECT_EQ(undo.text(undoCount), QString());
    EXPECT_EQ(Indices(), std::vector<int>({2, 1}));

    undo.undo();
    EXPECT_EQ(Indices(), std::vector<int>({0}));
    undo.undo();
    EXPECT_TRUE(Indices().empty());
    undo.redo();
    EXPECT_EQ(Indices(), std::vector<int>({0}));
}

} // namespace
