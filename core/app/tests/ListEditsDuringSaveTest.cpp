/*
 * Checks that edits of the snapshot, animation and start-up lists and a save on its worker keep
 * out of each other's way, whichever starts first. HookedSceneSaver lets a test act just before
 * and after the native writing, and the fixture registers it under a suffix of its own. ListsOf
 * reduces a scene to names, so the open document can be compared with the written file, read back
 * into a second one. In the first test the save holds the document and the edits wait; in the
 * second an edit is half done and the save waits.
 */
#include "NativeSceneFiles.h"
#include "QtPrinters.h"

#include "app/scenefile/VelmoraSceneSaver.h"
#include "scene/animation/AddAnimationCommand.h"
#include "scene/animation/AnimationManager.h"
#include "scene/snapshots/SnapshotCommands.h"
#include "scene/snapshots/SnapshotImpl.h"
#include "scene/snapshots/SnapshotManager.h"

#include "ClassKeys.h"
#include "IModelSaversRegistry.h"
#include "ISnapshot.h"
#include "IStringParameter.h"

#include <QFile>
#include <QThread>
#include <QUndoStack>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The native writer with hooks around the writing, on the save's worker while it holds the document.
class HookedSceneSaver : public VelmoraSceneSaver
{
public:
    // The saver is made from its class key, out of the test's reach, so the hooks are static. Set
    // them before the save starts, because the worker reads them without a lock.
    static inline std::function<void()> beforeWriting;
    static inline std::function<void()> afterWriting;

    bool Save(const sModelSavingContext& context, IScene* scene) override
    {
        if (beforeWriting)
            beforeWriting();
        const bool saved = VelmoraSceneSaver::Save(context, scene);
        // Still inside Save, so the save hasn't ended when this runs. It runs after a failed write
        // too, but not after an exception.
        if (afterWriting)
            afterWriting();
        return saved;
    }
};

// The lists a save writes: snapshot names, animation names and the start-up list's animation names.
struct sLists
{
    QStringList snapshots;
    QStringList animations;
    QStringList startup;

    // Order counts: the same names in another order are not equal.
    bool operator==(const sLists& other) const
    {
        return snapshots == other.snapshots && animations == other.animations && startup == other.startup;
    }
};

// GoogleTest finds this through the namespace of sLists, so the two have to stay in the same one.
void PrintTo(const sLists& lists, std::ostream* out)
{
    *out << "snapshots (" << lists.snapshots.join(", ").toStdString() << "), animations ("
         << lists.animations.join(", ").toStdString() << "), startup (" << lists.startup.join(", ").toStdString()
         << ")";
}

// Walks the lists by count and index, so call it when no other thread is changing them.
sLists ListsOf(Scene& scene)
{
    sLists lists;
    SnapshotManager& snapshots = scene.GetSnapshotManagerImpl();
    for (size_t index = 0; index < snapshots.GetSnapshotCount(); ++index)
        lists.snapshots.append(snapshots.GetSnapshot(index)->GetNameParameter()->GetValue());
    AnimationManager& animations = scene.GetAnimationManagerImpl();
    for (size_t index = 0; index < animations.GetAnimationCount(); ++index)
        lists.animations.append(animations.GetAnimation(index)->GetNameParameter()->GetValue());
    // A start-up entry holds an index into the animations, so their names must be collected first.
    // With Walk and Run, index 1 becomes "Run"; an index outside the list becomes an empty name.
    for (const sStartupAnimation& startup : scene.GetStartupAnimations())
        lists.startup.append(lists.animations.value(startup.animation));
    return lists;
}

class ListEditsDuringSaveTest : public NativeSceneFileTest
{
protected:
    void SetUp() override
    {
        NativeSceneFileTest::SetUp();
        RegisterClassKey<HookedSceneSaver>("models.saving.hookedMivoScene");
        // With a suffix of its own, the hooked writer is chosen by the file name and the native
        // format keeps its usual one.
        App().GetModelSaversRegistry()->RegisterSaver({"models.saving.hookedMivoScene", "Hooked", {"hookedScene"}},
                                                      IModelSaversRegistry::SceneFormats);
        HookedSceneSaver::beforeWriting = nullptr;
        HookedSceneSaver::afterWriting = nullptr;

        // Snapshots A and B, animations Walk and Run, Run starting with the document.
        for (const char* name : {"A", "B"}) {
            sSnapshotDescription description;
            description.name = QString::fromLatin1(name);
            Snapshots().AddSnapshotFromDescription(description);
        }
        for (const char* name : {"Walk", "Run"})
            Animations().CreateAnimation(0.0f, 24.0f)->GetNameParameter()->SetValueNoUndo(QString::fromLatin1(name));
        sStartupAnimation run;
        // The index of Run in the list made above, counted from 0.
        run.animation = 1;
        run.play = true;
        Document().GetStartupAnimationsImpl().SetAnimations({run});
    }
    void TearDown() override
    {
        // The hooks refer to local variables of the test that has just ended, so they must not be
        // left for a later save.
        HookedSceneSaver::beforeWriting = nullptr;
        HookedSceneSaver::afterWriting = nullptr;
    }

    Scene& Document() { return m_pInstance->GetSceneImpl(); }
    SnapshotManager& Snapshots() { return Document().GetSnapshotManagerImpl(); }
    AnimationManager& Animations() { return Document().GetAnimationManagerImpl(); }

    // Saves through the hooked writer on the worker, without waiting in SaveScene, and waits here until the
    // worker is done.
    void SaveInTheBackground(const QString& name)
    {
        m_pInstance->SaveScene(Path(name), {false, false, false});
        // This sleeps without turning the event loop, so slots queued to this thread don't run
        // until the save is over.
        while (m_pInstance->IsSaving())
            QThread::msleep(1);
    }
    // The lists of the hooked file, read by the native reader into a new document.
    sLists ListsOfFile(const QString& name)
    {
        // The reader is chosen by suffix, so the file is read under a native name. QFile::copy
        // doesn't overwrite, so a copy from an earlier call has to go first.
        const QString copy = Path("read.mivoScene");
        QFile::remove(copy);
        EXPECT_TRUE(QFile::copy(Path(name), copy));
        std::unique_ptr<CoreInstance> reader = NewInstance();
        EXPECT_TRUE(Load(*reader, "read.mivoScene"));
        return ListsOf(reader->GetSceneImpl());
    }
};

} // namespace

// The save starts first here. The hook lets the editor thread loose while the worker holds the
// document, and none of its edits may finish before the writing does.
TEST_F(ListEditsDuringSaveTest, ListEditsPushedDuringASaveWaitForItAndTheFileKeepsTheListsOfItsStart)
{
    const sLists atStart = ListsOf(Document());
    QUndoStack& stack = *Document().GetUndoStack();
    // Made here, on the document's thread; only the pushes run on the other thread.
    auto snapshotC = std::make_unique<SnapshotImpl>(&Document(), QStringLiteral("C"));
    std::unique_ptr<AnimationImpl> jump = Animations().NewAnimation();
    jump->GetNameParameter()->SetValueNoUndo(QStringLiteral("Jump"));
    // Both are looked up before the save, so the editor thread has nothing to do but the edits,
    // and no index can shift under it.
    ISnapshot* snapshotA = Snapshots().GetSnapshot(0);
    IAnimation* walk = Animations().GetAnimation(0);
    // In order: the snapshots become A, B, C and the animations Walk, Run, Jump; then A and Walk
    // are removed and the start-up list is emptied. The two undo steps bring back the start-up
    // list and then Walk, which leaves B, C and Walk, Run, Jump with Run at start-up.
    const std::vector<std::function<void()>> edits = {
        [&] { Document().PushCommand(new AddSnapshotCommand(&Snapshots(), std::move(snapshotC), 2)); },
        [&] { Document().PushCommand(new AddAnimationCommand(&Animations(), std::move(jump), 2)); },
        [&] { Snapshots().RemoveSnapshot(snapshotA); },
        [&] { Animations().RemoveAnimation(walk); },
        [&] { Document().SetStartupAnimations({}); },
        [&] { stack.undo(); },
        [&] { stack.undo(); },
    };
    std::atomic<bool> editing{false};
    std::atomic<int> editsDone{0};
    // Stays -1 if the hook after the writing never runs, so that can't be taken for 0 finished
    // edits.
    int editsDoneWhileWriting = -1;
    std::thread editor;
    // Waits until the editor thread is running, but not for an edit to finish: the edit waits for
    // the save to end, so the two would wait for each other forever.
    HookedSceneSaver::beforeWriting = [&] {
        editor = std::thread([&] {
            editing = true;
            for (const std::function<void()>& edit : edits) {
                edit();
                ++editsDone;
            }
        });
        while (!editing)
            std::this_thread::yield();
    };
    // Read while the save still holds the document; after the save the edits go on and the count
    // rises.
    HookedSceneSaver::afterWriting = [&] { editsDoneWhileWriting = editsDone; };

    SaveInTheBackground("during.hookedScene");
    // The edits use local variables of this test and change the lists compared below, so they have
    // to be finished first.
    editor.join();

    EXPECT_EQ(editsDoneWhileWriting, 0) << "an edit that starts during a save waits for its end";
    EXPECT_EQ(ListsOfFile("during.hookedScene"), atStart);
    EXPECT_EQ(ListsOf(Document()), (sLists{{"B", "C"}, {"Walk", "Run", "Jump"}, {"Run"}}));
}

// The edit starts first here. The flags make sure the save is asked for while Walk is out of the
// list, when a save that didn't wait would write Run alone.
TEST_F(ListEditsDuringSaveTest, ASaveAskedForDuringAListEditWaitsForTheEditsEnd)
{
    // A move of Walk behind Run, held on the other thread between taking Walk out and putting it back until
    // the save has been asked for.
    std::atomic<bool> halfway{false};
    std::atomic<bool> saveAsked{false};
    // Declared after the flags and so destroyed before them, which ends the connection while they
    // still exist.
    QObject receiver;
    QObject::connect(
        &Animations(), &IAnimationManager::listChanged, &receiver,
        [&](IAnimation* inserted) {
            // The signal carries no animation when one is taken out, which is the moment to hold.
            // The second condition keeps a later signal of this kind from waiting again.
            if (inserted || halfway)
                return;
            halfway = true;
            while (!saveAsked)
                std::this_thread::yield();
        },
        Qt::DirectConnection);
    std::thread editor([this] { Animations().MoveAnimation(Animations().GetAnimation(0), 1); });
    // If the save began before the move was halfway, the move would wait for the save and the test
    // would check the opposite order.
    while (!halfway)
        std::this_thread::yield();

    // Raised before the save is asked for, because the save waits for the move and the move waits
    // for this flag. Raising it afterwards could leave both waiting.
    saveAsked = true;
    SaveInTheBackground("moved.hookedScene");
    editor.join();

    EXPECT_EQ(ListsOfFile("moved.hookedScene").animations, (QStringList{"Run", "Walk"}));
}
