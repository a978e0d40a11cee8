/*
 * Checks the scene's snapshot list through its manager: the order of the list, who owns a snapshot
 * at each moment, what goes on the undo stack and which signals announce a change. The fixture
 * fills a fresh document's list without undo, so the steps counted on the stack come from the
 * calls under test. Signal spies are set up after that filling and read after each step. The last
 * two tests call from a worker thread while the scene's thread turns its event loop, once with the
 * call delivered and once with it dropped.
 */
#include "scene/Scene.h"
#include "scene/snapshots/SnapshotEnumParamImpl.h"
#include "scene/snapshots/SnapshotImpl.h"
#include "scene/snapshots/SnapshotManager.h"

#include "QtPrinters.h"
#include "TestDocument.h"
#include "WorkerThread.h"

#include "IEnumParameter.h"
#include "IMaterial.h"
#include "IMaterialManager.h"
#include "ISnapshot.h"
#include "IStringParameter.h"
#include "ParameterIds.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Gives each test its own document. The list is reached through the concrete manager, because the
// tests also use calls that the ISnapshotManager interface does not have, such as TakeSnapshot and
// DetachSnapshots.
class SnapshotManagerTest : public ::testing::Test
{
protected:
    SnapshotManagerTest() : m_scene(m_document.GetSceneImpl()) {}

    SnapshotManager& Manager() { return *static_cast<SnapshotManager*>(m_scene.GetSnapshotManager()); }
    QUndoStack& UndoStack() { return *m_scene.GetUndoStack(); }

    // Snapshots "A", "B", ... added without undo.
    std::vector<ISnapshot*> AddNamed(const QString& names)
    {
        // The pointers come back in list order, so added[i] is the snapshot at index i only while
        // the list was empty before and has not been reordered since.
        std::vector<ISnapshot*> added;
        for (QChar name : names) {
            sSnapshotDescription description;
            description.name = QString(name);
            added.push_back(Manager().AddSnapshotFromDescription(description));
        }
        return added;
    }

    std::vector<QString> ListedNames()
    {
        std::vector<QString> names;
        // Reads through the public interface, so a comparison with Names checks count, order and
        // names in one go.
        for (size_t index = 0; index < Manager().GetSnapshotCount(); ++index)
            names.push_back(Manager().GetSnapshot(index)->GetNameParameter()->GetValue());
        return names;
    }

    // Must stay declared before m_scene: members are initialized in this order, and the
    // constructor takes the scene out of the document.
    TestDocument m_document;
    Scene& m_scene;
};

std::vector<QString> Names(std::initializer_list<const char*> names)
{
    std::vector<QString> result;
    for (const char* name : names)
        result.push_back(QString::fromLatin1(name));
    return result;
}

ISnapshot* SnapshotOf(const QList<QVariant>& signal)
{
    // Both signals of the manager carry the snapshot as their first argument; a null result is a
    // real value here, sent when a snapshot leaves the list.
    return signal.at(0).value<ISnapshot*>();
}

} // namespace

TEST_F(SnapshotManagerTest, AddingASnapshotIsOneUndoStepThatKeepsTheSameObject)
{
    AddNamed(QStringLiteral("ABC"));
    // Set up after AddNamed, because adding from a description announces the list too and would
    // spoil the counts below.
    QSignalSpy listChanges(&Manager(), &ISnapshotManager::listChanged);
    QSignalSpy startChanges(m_scene.GetStartSnapshotParameter(), &IParameter::changed);

    ISnapshot* added = Manager().AddSnapshot();

    ASSERT_NE(added, nullptr);
    // A snapshot added without a description goes to the end and is called "Untitled".
    EXPECT_EQ(ListedNames(), Names({"A", "B", "C", "Untitled"}));
    EXPECT_EQ(Manager().GetSnapshot(3), added);
    ASSERT_EQ(listChanges.count(), 1);
    // Taking the entry out empties the spy, so the next count of 1 speaks for the undo alone.
    EXPECT_EQ(SnapshotOf(listChanges.takeFirst()), added);
    // Only a lower bound: the list change must reach the start snapshot, but how many times it
    // emits is left open.
    EXPECT_GE(startChanges.count(), 1) << "the start snapshot's texts follow the list";
    EXPECT_EQ(UndoStack().count(), 1);

    startChanges.clear();
    UndoStack().undo();
    EXPECT_EQ(Manager().GetSnapshotCount(), 3u);
    ASSERT_EQ(listChanges.count(), 1);
    // An undone addition is announced like any other removal, with null instead of the snapshot.
    EXPECT_EQ(SnapshotOf(listChanges.takeFirst()), nullptr);
    EXPECT_GE(startChanges.count(), 1);

    UndoStack().redo();
    // The same pointer, not an equal copy: the undone command held the object and put it back, so
    // pointers kept by others and later commands stay valid.
    EXPECT_EQ(Manager().GetSnapshot(3), added);
    ASSERT_EQ(listChanges.count(), 1);
    EXPECT_EQ(SnapshotOf(listChanges.takeFirst()), added);
}

TEST_F(SnapshotManagerTest, MovingASnapshotIsOneUndoStepUnlessItStays)
{
    struct sCase
    {
        const char* name;
        size_t from;
        // The index the snapshot has after the move. Moving A from 0 to 2 in A, B, C first leaves
        // B, C and then puts A at 2, giving B, C, A.
        size_t to;
        std::vector<QString> order; // empty: nothing pushed
    };
    // The last valid target is count - 1, here 2. The count itself, 3, is refused rather than read
    // as "append", unlike the index of InsertSnapshot.
    const sCase cases[] = {
        {"first to last", 0, 2, Names({"B", "C", "A"})},
        {"last to first", 2, 0, Names({"C", "A", "B"})},
        {"middle forward", 1, 2, Names({"A", "C", "B"})},
        {"to its own index", 1, 1, {}},
        {"to the count", 0, 3, {}},
        {"far beyond the count", 0, 99, {}},
    };
    const std::vector<ISnapshot*> snapshots = AddNamed(QStringLiteral("ABC"));
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        // QUndoStack::count() includes undone commands, so the move undone at the end of the
        // previous row would otherwise still be counted.
        UndoStack().clear();

        Manager().MoveSnapshot(snapshots[row.from], row.to);

        if (row.order.empty()) {
            EXPECT_EQ(UndoStack().count(), 0);
            EXPECT_EQ(ListedNames(), Names({"A", "B", "C"}));
            continue;
        }
        EXPECT_EQ(UndoStack().count(), 1);
        EXPECT_EQ(ListedNames(), row.order);
        UndoStack().undo();
        EXPECT_EQ(ListedNames(), Names({"A", "B", "C"}));
        UndoStack().redo();
        EXPECT_EQ(ListedNames(), row.order);
        // Back to A, B, C, so that row.from is again the index of the same snapshot in the next
        // row.
        UndoStack().undo();
    }
}

TEST_F(SnapshotManagerTest, RemovingASnapshotHoldsItUntilTheUndoPutsItBack)
{
    const std::vector<ISnapshot*> snapshots = AddNamed(QStringLiteral("ABC"));
    QSignalSpy listChanges(&Manager(), &ISnapshotManager::listChanged);

    Manager().RemoveSnapshot(snapshots[1]);
    EXPECT_EQ(ListedNames(), Names({"A", "C"}));
    ASSERT_EQ(listChanges.count(), 1);
    EXPECT_EQ(SnapshotOf(listChanges.takeFirst()), nullptr);

    UndoStack().undo();
    EXPECT_EQ(ListedNames(), Names({"A", "B", "C"}));
    // The command owned the snapshot while it was off the list and gave back that very object at
    // its old index.
    EXPECT_EQ(Manager().GetSnapshot(1), snapshots[1]);
    ASSERT_EQ(listChanges.count(), 1);
    EXPECT_EQ(SnapshotOf(listChanges.takeFirst()), snapshots[1]);

    // A snapshot that is not listed (here: removed already) pushes nothing.
    UndoStack().redo();
    // The redone removal holds B again, so the pointer is still valid for the two calls that
    // follow although B is not listed.
    const int steps = UndoStack().count();
    Manager().RemoveSnapshot(snapshots[1]);
    Manager().MoveSnapshot(snapshots[1], 0);
    EXPECT_EQ(UndoStack().count(), steps);
}

// Every sequence below ends with the document going; the sanitizer build reports a snapshot freed twice or
// never.
TEST_F(SnapshotManagerTest, SnapshotsBelongToTheListOrToTheCommandThatTookThemOut)
{
    struct sCase
    {
        const char* name;
        // Runs on a list holding A and B; the pointers have to be fetched from the manager inside,
        // since each row starts with new snapshots.
        std::function<void(Scene&, ISnapshotManager&, QUndoStack&)> steps;
        std::vector<QString> names;
    };
    const sCase cases[] = {
        {"undone addition dropped by a new push",
         [](Scene&, ISnapshotManager& manager, QUndoStack& stack) {
             // After the undo the command owns the new snapshot. The following push discards that
             // undone command, which has to delete the snapshot with it; removing index 0 then
             // leaves B.
             manager.AddSnapshot();
             stack.undo();
             manager.RemoveSnapshot(manager.GetSnapshot(0));
         },
         Names({"B"})},
        {"removal, then the stack cleared",
         [](Scene&, ISnapshotManager& manager, QUndoStack& stack) {
             // B belongs to the removal command, so clearing the stack is what deletes it.
             manager.RemoveSnapshot(manager.GetSnapshot(1));
             stack.clear();
         },
         Names({"A"})},
        {"removal undone, then the stack cleared",
         [](Scene&, ISnapshotManager& manager, QUndoStack& stack) {
             // The undo gave A back to the list. The command that is cleared now must leave it
             // alone, or the list would hold a freed snapshot.
             manager.RemoveSnapshot(manager.GetSnapshot(0));
             stack.undo();
             stack.clear();
         },
         Names({"A", "B"})},
        {"addition, removal of it, both undone, then a new push",
         [](Scene&, ISnapshotManager& manager, QUndoStack& stack) {
             // Two commands know the same snapshot. After both undos only the addition may own it;
             // the move then discards both commands and the snapshot must be deleted exactly once.
             ISnapshot* added = manager.AddSnapshot();
             manager.RemoveSnapshot(added);
             stack.undo();
             stack.undo();
             manager.MoveSnapshot(manager.GetSnapshot(0), 1);
         },
         Names({"B", "A"})},
        {"removal and move undone and redone, then the scene cleared",
         [](Scene& scene, ISnapshotManager& manager, QUndoStack& stack) {
             // The list goes from A, B to B, then B, Untitled, then Untitled, B. Two undos and a
             // redo end at B, Untitled, so when the scene is cleared the list owns two snapshots
             // and the removal command owns A.
             manager.RemoveSnapshot(manager.GetSnapshot(0));
             manager.AddSnapshot();
             manager.MoveSnapshot(manager.GetSnapshot(1), 0);
             stack.undo();
             stack.undo();
             stack.redo();
             scene.Clear();
         },
         {}},
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        // Drops what the previous row left in the list, so AddNamed starts from an empty one.
        m_scene.Clear();
        AddNamed(QStringLiteral("AB"));
        row.steps(m_scene, Manager(), UndoStack());
        EXPECT_EQ(ListedNames(), row.names);
    }
}

TEST_F(SnapshotManagerTest, OutOfRangeIndicesGiveNullAndChangeNothing)
{
    AddNamed(QStringLiteral("AB"));
    QSignalSpy listChanges(&Manager(), &ISnapshotManager::listChanged);

    EXPECT_EQ(Manager().GetSnapshot(2), nullptr);
    // The largest size_t: a range check written as index + 1 against the count would wrap to 0 and
    // let it through.
    EXPECT_EQ(Manager().GetSnapshotImpl(size_t(-1)), nullptr);
    EXPECT_EQ(Manager().TakeSnapshot(2), nullptr);

    EXPECT_EQ(ListedNames(), Names({"A", "B"}));
    EXPECT_EQ(listChanges.count(), 0);
}

TEST_F(SnapshotManagerTest, InsertingAndTakingAnnounceTheListAndTheStartSnapshot)
{
    const std::vector<ISnapshot*> snapshots = AddNamed(QStringLiteral("AB"));
    auto* taken = static_cast<SnapshotImpl*>(snapshots[0]);
    QSignalSpy listChanges(&Manager(), &ISnapshotManager::listChanged);
    QSignalSpy startChanges(m_scene.GetStartSnapshotParameter(), &IParameter::changed);

    // From here the test owns the snapshot, until InsertSnapshot hands it back to the list.
    ASSERT_EQ(Manager().TakeSnapshot(0), taken);
    EXPECT_EQ(ListedNames(), Names({"B"}));
    // Only listed snapshots are searched, so a living snapshot that was taken out is not found by
    // its id.
    EXPECT_EQ(Manager().FindSnapshotIndex(taken->GetId()), -1);
    EXPECT_GE(startChanges.count(), 1);

    startChanges.clear();
    Manager().InsertSnapshot(taken, 99);
    EXPECT_EQ(ListedNames(), Names({"B", "A"})) << "an index past the end appends";
    EXPECT_EQ(Manager().FindSnapshotIndex(taken->GetId()), 1);
    EXPECT_EQ(Manager().FindSnapshotIndex(QString()), -1);
    EXPECT_GE(startChanges.count(), 1);
    ASSERT_EQ(listChanges.count(), 2);
    EXPECT_EQ(SnapshotOf(listChanges.at(0)), nullptr);
    EXPECT_EQ(SnapshotOf(listChanges.at(1)), taken);
    // Taking and inserting are the bare steps that undo commands are built on, so they push
    // nothing themselves.
    EXPECT_EQ(UndoStack().count(), 0);
}

TEST_F(SnapshotManagerTest, DetachingAndAppendingMoveExactlyTheGivenSnapshotsSilently)
{
    const std::vector<ISnapshot*> snapshots = AddNamed(QStringLiteral("ABCD"));
    // Neither adjacent nor in list order: D before B shows that snapshots are found by pointer and
    // that appending keeps the order of the given vector, hence A, C, D, B.
    const std::vector<SnapshotImpl*> detached = {static_cast<SnapshotImpl*>(snapshots[3]),
                                                 static_cast<SnapshotImpl*>(snapshots[1])};
    QSignalSpy listChanges(&Manager(), &ISnapshotManager::listChanged);

    Manager().DetachSnapshots(detached);
    EXPECT_EQ(ListedNames(), Names({"A", "C"}));
    Manager().AppendSnapshots(detached);
    EXPECT_EQ(ListedNames(), Names({"A", "C", "D", "B"}));
    EXPECT_EQ(listChanges.count(), 0);
}

TEST_F(SnapshotManagerTest, ClearingDeletesEverySnapshotSilently)
{
    AddNamed(QStringLiteral("ABC"));
    QSignalSpy listChanges(&Manager(), &ISnapshotManager::listChanged);

    Manager().Clear();

    EXPECT_EQ(Manager().GetSnapshotCount(), 0u);
    EXPECT_EQ(listChanges.count(), 0);
    // The remaining entry is the "none" choice, which is there even without snapshots.
    EXPECT_EQ(m_scene.GetStartSnapshotParameter()->GetCount(), 1);
}

TEST_F(SnapshotManagerTest, ADescriptionGivesAStateWithoutUndo)
{
    struct sCase
    {
        const char* name;
        bool camera;
        bool depthOfField;
    };
    const sCase cases[] = {{"no camera", false, false}, {"camera", true, false}, {"depth of field", true, true}};
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        sSnapshotDescription description;
        description.name = QStringLiteral("View");
        description.hasCameraState = row.camera;
        description.depthOfField = row.depthOfField;

        // The worked case for the camera flags: without depth of field they are 7, with it 7 + 8 =
        // 15, and only then does the camera map get its "depthOfField" entry.
        auto* snapshot = static_cast<SnapshotImpl*>(Manager().AddSnapshotFromDescription(description));

        ASSERT_NE(snapshot, nullptr);
        EXPECT_EQ(UndoStack().count(), 0);
        EXPECT_EQ(snapshot->GetNameParameter()->GetValue(), QStringLiteral("View"));
        EXPECT_EQ(snapshot->GetPreview().size(), QSize(1, 1));
        EXPECT_EQ(snapshot->GetPreview().format(), QImage::Format_RGB32);
        EXPECT_EQ(snapshot->GetLightmap(), nullptr);
        const QVariantMap& state = snapshot->GetState();
        if (!row.camera) {
            EXPECT_EQ(state.keys(), QStringList{QStringLiteral("name")});
            continue;
        }
        const QVariantMap camera = state.value(QStringLiteral("camera")).toMap();
        EXPECT_EQ(camera.value(QStringLiteral("flags")).toInt(), row.depthOfField ? 15 : 7);
        EXPECT_EQ(camera.contains(QStringLiteral("depthOfField")), row.depthOfField);
        // The stored type counts, not only the number: a value stored as double would convert to
        // the same float but fail here.
        for (const char* key : {"dist", "aspect", "fov", "nearZ", "farZ"})
            EXPECT_EQ(camera.value(QString::fromLatin1(key)).userType(), int(QMetaType::Float)) << key;
    }
}

TEST_F(SnapshotManagerTest, AMaterialNamedOnlyInASnapshotStaysUsed)
{
    IMaterialManager* materials = m_scene.GetMaterialManager();
    IMaterial* kept = materials->CreateMaterial(QStringLiteral("Kept"));
    IMaterial* unused = materials->CreateMaterial(QStringLiteral("Unused"));
    QVariantMap geometry;
    // A stored geometry state sits under the geometry's id and names its material under "m". No
    // geometry in the scene uses "Kept", so this entry is its only use.
    geometry.insert(QStringLiteral("m"), QStringLiteral("Kept"));
    QVariantMap geometries;
    geometries.insert(QStringLiteral("0000beef"), geometry);
    QVariantMap state;
    state.insert(QStringLiteral("geometries"), geometries);
    Manager().AddSnapshotFromState(state);

    EXPECT_TRUE(m_scene.IsMaterialUsed(kept));
    EXPECT_FALSE(m_scene.IsMaterialUsed(unused));
    materials->RemoveUnusedMaterials();
    EXPECT_NE(materials->FindMaterial(QStringLiteral("Kept")), nullptr);
    EXPECT_EQ(materials->FindMaterial(QStringLiteral("Unused")), nullptr);
}

TEST_F(SnapshotManagerTest, AddingFromAWorkerPushesAndAnnouncesOnTheScenesThread)
{
    QThread* const sceneThread = m_scene.thread();
    std::vector<QThread*> announcedOn;
    std::vector<QThread*> pushedOn;
    // Goes before the lists: it ends both connections.
    QObject receiver;
    // A direct connection runs the lambda on the emitting thread, which is what gets recorded. A
    // queued one would run on the receiver's thread and always show the scene's thread.
    QObject::connect(
        &Manager(), &ISnapshotManager::listChanged, &receiver,
        [&announcedOn](ISnapshot*) { announcedOn.push_back(QThread::currentThread()); }, Qt::DirectConnection);
    QObject::connect(
        &UndoStack(), &QUndoStack::indexChanged, &receiver,
        [&pushedOn](int) { pushedOn.push_back(QThread::currentThread()); }, Qt::DirectConnection);

    ISnapshot* added = nullptr;
    // This thread's event loop has to turn meanwhile, because the worker blocks until the scene's
    // thread has run its call.
    RunOnWorkerThread([this, &added] { added = Manager().AddSnapshot(); });

    ASSERT_NE(added, nullptr);
    EXPECT_EQ(Manager().GetSnapshot(0), added);
    // Compares the whole list, so a second announcement fails as well as one from the wrong
    // thread.
    EXPECT_EQ(announcedOn, std::vector<QThread*>{sceneThread});
    EXPECT_EQ(pushedOn, std::vector<QThread*>{sceneThread});
}

TEST_F(SnapshotManagerTest, AWorkerGetsNullWhenTheScenesThreadNeverRunsTheCall)
{
    // Stands for a scene that goes before its thread gets to the call: the queued call is dropped unrun.
    class DropCalls : public QObject
    {
    public:
        explicit DropCalls(QObject* target) : m_pTarget(target) {}
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            // A queued call arrives as a MetaCall event; returning true ends its delivery before
            // the scene sees it.
            return watched == m_pTarget && event->type() == QEvent::MetaCall;
        }

    private:
        QObject* m_pTarget;
    } dropCalls(&m_scene);
    // Filters on the application object see the events of other objects in its thread, and see
    // them before the receiver does.
    QCoreApplication::instance()->installEventFilter(&dropCalls);

    // Starts without a value, so the comparison below tells a call that returned null from one
    // that never returned.
    std::optional<ISnapshot*> added;
    RunOnWorkerThread([this, &added] { added = Manager().AddSnapshot(); });
    QCoreApplication::instance()->removeEventFilter(&dropCalls);

    EXPECT_EQ(added, std::optional<ISnapshot*>(nullptr));
    EXPECT_EQ(Manager().GetSnapshotCount(), 0u);
    EXPECT_EQ(UndoStack().count(), 0);
}
