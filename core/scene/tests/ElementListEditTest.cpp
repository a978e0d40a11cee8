#include "scene/ElementListEdit.h"
#include "scene/Scene.h"
#include "scene/animation/AnimationManager.h"
#include "scene/snapshots/SnapshotManager.h"

#include "TestDocument.h"

#include "IAnimation.h"
#include "ISnapshot.h"

#include <QObject>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// A list's edits: four pushed steps and, where the list announces its changes, a connection that calls back on
// each announcement.
struct sListCase
{
    const char* name;
    eSceneInternalModification kind;
    std::function<void(Scene&)> pushFourSteps;
    std::function<QMetaObject::Connection(Scene&, std::function<void()>)> onAnnouncement;
};

} // namespace

TEST(ElementListEditTest, EveryRedoAndUndoOfAListEditRunsUnderTheLockOfItsList)
{
    const sListCase cases[] = {
        {"snapshots", SceneModificationSnapshots,
         [](Scene& scene) {
             ISnapshotManager& snapshots = *scene.GetSnapshotManager();
             ISnapshot* first = snapshots.AddSnapshot();
             snapshots.AddSnapshot();
             snapshots.MoveSnapshot(first, 1);
             snapshots.RemoveSnapshot(first);
         },
         [](Scene& scene, std::function<void()> call) {
             return QObject::connect(scene.GetSnapshotManager(), &ISnapshotManager::listChanged, call);
         }},
        {"animations", SceneModificationAnimations,
         [](Scene& scene) {
             IAnimationManager& animations = *scene.GetAnimationManager();
             IAnimation* first = animations.AddAnimation();
             animations.AddAnimation();
             animations.MoveAnimation(first, 1);
             animations.RemoveAnimation(first);
         },
         [](Scene& scene, std::function<void()> call) {
             return QObject::connect(scene.GetAnimationManager(), &IAnimationManager::listChanged, call);
         }},
        {"start-up lists", SceneModificationAnimations,
         [](Scene& scene) {
             scene.GetAnimationManager()->CreateAnimation(0.0f, 10.0f);
             scene.GetSnapshotManager()->AddSnapshotFromDescription({});
             sStartupAnimation first;
             first.animation = 0;
             scene.SetStartupAnimations({first});
             scene.SetStartupAnimations({});
             ISnapshot* snapshot = scene.GetSnapshotManager()->GetSnapshot(0);
             snapshot->SetStartupAnimations({first});
             snapshot->SetStartupAnimations({});
         },
         nullptr},
    };
    for (const sListCase& row : cases) {
        SCOPED_TRACE(row.name);
        TestDocument document;
        Scene& scene = document.GetSceneImpl();
        QUndoStack& stack = *scene.GetUndoStack();
        row.pushFourSteps(scene);
        ASSERT_EQ(stack.count(), 4);
        std::vector<int> kinds;
        const QMetaObject::Connection locks = QObject::connect(
            &scene, &Scene::sceneLock, [&](eSceneInternalModification kind, int) { kinds.push_back(int(kind)); });
        // The announcements come while the lock is held.
        std::vector<int> lockCounts;
        QMetaObject::Connection announcements;
        if (row.onAnnouncement)
            announcements = row.onAnnouncement(scene, [&] { lockCounts.push_back(scene.GetLockCount()); });

        for (int step = 0; step < 4; ++step)
            stack.undo();
        for (int step = 0; step < 4; ++step)
            stack.redo();
        QObject::disconnect(locks);
        QObject::disconnect(announcements);

        EXPECT_EQ(kinds, std::vector<int>(8, row.kind));
        EXPECT_EQ(lockCounts, std::vector<int>(row.onAnnouncement ? 10 : 0, 1))
            << "a move announces the removal and the insertion";
        EXPECT_EQ(scene.GetLockCount(), 0);
    }
}
