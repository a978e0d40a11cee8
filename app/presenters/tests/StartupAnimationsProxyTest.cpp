/*
 * Checks the presenter of the start-up animations window: it turns a stored list into one row per
 * animation, lets the rows be edited and writes the list back on applyChanges. Snapshot index -1
 * stands for the list in the scene's properties, and 0 or more for that snapshot's own list. Some
 * tests use a real document with its undo stack; others use the small doubles below, which control
 * the stored list, record writes and emit listChanged by hand. Lists and rows are compared as
 * short texts, so a failure shows the fields side by side.
 */
#include "StartupAnimationValue.h"
#include "StartupAnimationsProxy.h"

#include "ProxyTestSupport.h"
#include "TestSceneObjects.h"

#include "IAnimationManager.h"
#include "ISceneProperties.h"
#include "ISnapshot.h"
#include "ISnapshotManager.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QUndoStack>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// A snapshot whose stored list the test writes and whose writes it records; it has nothing else.
class ListOnlySnapshot : public ISnapshot
{
public:
    QVariantMap GetMetadata() override { return {}; }
    void SetMetadata(QVariantMap) override {}
    IStringParameter* GetNameParameter() override { return nullptr; }
    sSnapshotDescription GetDescription() override { return {}; }
    QImage GetPreview() override { return {}; }
    void Apply() override {}
    void Update() override {}
    IBooleanParameter* GetVisibleParameter() override { return nullptr; }
    IBooleanParameter* GetHasCameraStateParameter() override { return nullptr; }
    IBooleanParameter* GetHasTransformationsParameter() override { return nullptr; }
    IBooleanParameter* GetHasVisibilityParameter() override { return nullptr; }
    IBooleanParameter* GetHasAssignedMaterialsParameter() override { return nullptr; }
    IBooleanParameter* GetHasLightmapParameter() override { return nullptr; }
    IBooleanParameter* GetAffectsSelectionParameter() override { return nullptr; }
    IBooleanParameter* GetHasEnvironmentParameter() override { return nullptr; }
    IBooleanParameter* GetHasBackgroundParameter() override { return nullptr; }
    IScalarParameter* GetCrossfadeDurationParameter() override { return nullptr; }
    IScalarParameter* GetCrossfadeExponentParameter() override { return nullptr; }
    IScalarParameter* GetDurationParameter() override { return nullptr; }
    std::vector<sStartupAnimation> GetStartupAnimations() override { return stored; }
    void SetStartupAnimations(const std::vector<sStartupAnimation>& animations) override
    {
        // Leaves stored as it is, so what the presenter reads and what it writes can be checked
        // apart. The number of entries in written is the number of writes.
        written.push_back(animations);
    }
    IEnumParameter* GetNextSnapshotParameter() override { return nullptr; }

    std::vector<sStartupAnimation> stored;
    std::vector<std::vector<sStartupAnimation>> written;
};

// The test's own list of snapshots; it tells listChanged itself.
class SnapshotList : public ISnapshotManager
{
public:
    size_t GetSnapshotCount() override { return snapshots.size(); }
    // Unchecked, so a caller has to compare the index with GetSnapshotCount first.
    ISnapshot* GetSnapshot(size_t index) override { return snapshots[index]; }
    ISnapshot* AddSnapshot() override { return nullptr; }
    ISnapshot* AddSnapshotFromDescription(const sSnapshotDescription&) override { return nullptr; }
    void RemoveSnapshot(ISnapshot*) override {}
    // The changing calls do nothing; a test edits snapshots directly and then emits listChanged,
    // which lets it choose the order and the argument.
    void MoveSnapshot(ISnapshot*, size_t) override {}

    std::vector<ISnapshot*> snapshots;
};

// A document's animations beside the test's snapshots.
class SnapshotListScene : public TestScene
{
public:
    SnapshotListScene(IAnimationManager* animations, ISnapshotManager* snapshots)
        : m_pAnimations(animations), m_pSnapshots(snapshots)
    {
    }
    IAnimationManager* GetAnimationManager() override { return m_pAnimations; }
    ISnapshotManager* GetSnapshotManager() override { return m_pSnapshots; }

private:
    IAnimationManager* m_pAnimations;
    ISnapshotManager* m_pSnapshots;
};

// The lines logged while it lives.
class LoggedLines
{
public:
    // Qt takes a plain function as its handler, so the state is static and one object at a time
    // may live; a second would overwrite s_previous. Lines are recorded and not passed on to the
    // previous handler.
    LoggedLines() { s_previous = qInstallMessageHandler(&LoggedLines::Note); }
    ~LoggedLines()
    {
        qInstallMessageHandler(s_previous);
        // The list is shared by later objects, so clearing it keeps one test's lines out of the
        // next.
        s_lines.clear();
    }
    static const QStringList& Lines() { return s_lines; }

private:
    static void Note(QtMsgType, const QMessageLogContext&, const QString& text) { s_lines.append(text); }

    static inline QtMessageHandler s_previous = nullptr;
    static inline QStringList s_lines;
};

// An entry or a row as "index: play loop invert delay fadeIn stop fadeOut", flags as 0 or 1.
QString Text(int index, bool play, bool loop, bool invert, float delay, float fadeIn, bool stop, float fadeOut)
{
    // Each arg fills the lowest marker left, so the calls must keep this order. Entry(1, true,
    // true, 2.0f, 3.0f, false, 0.0f) comes out as "1: 1 1 0 2 3 0 0".
    return QStringLiteral("%1: %2 %3 %4 %5 %6 %7 %8")
        .arg(index)
        .arg(int(play))
        .arg(int(loop))
        .arg(int(invert))
        .arg(delay)
        .arg(fadeIn)
        .arg(int(stop))
        .arg(fadeOut);
}

QStringList Texts(const std::vector<sStartupAnimation>& list)
{
    QStringList texts;
    for (const sStartupAnimation& e : list)
        texts.append(Text(e.animation, e.play, e.loop, e.invert, e.delay, e.fadeInTime, e.stop, e.fadeOutTime));
    return texts;
}

StartupAnimationValue* Row(const StartupAnimationsProxy& presenter, int index)
{
    // An index past the end gives an invalid variant and so a null row; callers here stay within
    // the model's size.
    return qobject_cast<StartupAnimationValue*>(presenter.GetAnimationsModel().value(index).value<QObject*>());
}

// The rows with their names in place of the index.
QStringList RowTexts(const StartupAnimationsProxy& presenter)
{
    QStringList texts;
    for (int i = 0; i < presenter.GetAnimationsModel().size(); ++i) {
        const StartupAnimationValue* r = Row(presenter, i);
        texts.append(Text(i, r->GetPlay(), r->GetLoop(), r->GetInvert(), r->GetDelay(), r->GetFadeInTime(),
                          r->GetStop(), r->GetFadeOutTime())
                         .replace(QRegularExpression("^\\d+"), r->GetName()));
    }
    return texts;
}

// Leaves invert at the default of the type; a test that needs it sets it on the row.
sStartupAnimation Entry(int animation, bool play, bool loop, float delay, float fadeIn, bool stop, float fadeOut)
{
    sStartupAnimation entry;
    entry.animation = animation;
    entry.play = play;
    entry.loop = loop;
    entry.delay = delay;
    entry.fadeInTime = fadeIn;
    entry.stop = stop;
    entry.fadeOutTime = fadeOut;
    return entry;
}

class StartupAnimationsProxyTest : public DocumentTest
{
protected:
    IAnimationManager* Animations() const { return Scene()->GetAnimationManager(); }
    QUndoStack* Undo() const { return Scene()->GetUndoStack(); }

    QQmlEngine m_engine;
};

} // namespace

// Runs each case against both places a list can be stored, the scene's properties (-1) and a
// snapshot (0), and expects the same rows and the same applied list from both.
TEST_F(StartupAnimationsProxyTest, RowsShowTheStoredListAndApplyStoresThoseThatPlayOrStop)
{
    struct sCase
    {
        const char* name;
        int animations;
        std::vector<sStartupAnimation> stored;
        QStringList rows;
        std::function<void(const StartupAnimationsProxy&)> edit;
        QStringList applied;
    };
    const sCase cases[] = {
        {"no animations", 0, {}, {}, [](const StartupAnimationsProxy&) {}, {}},
        {"an unmentioned row shows the defaults",
         2,
         {Entry(1, true, true, 2.0f, 3.0f, false, 0.0f)},
         {"Animation 1: 0 0 0 0 1 0 0", "Animation 2: 1 1 0 2 3 0 0"},
         [](const StartupAnimationsProxy&) {},
         {"1: 1 1 0 2 3 0 0"}},
        {"a row that neither plays nor stops is left out, a stop alone is stored",
         3,
         {},
         {"Animation 1: 0 0 0 0 1 0 0", "Animation 2: 0 0 0 0 1 0 0", "Animation 3: 0 0 0 0 1 0 0"},
         [](const StartupAnimationsProxy& p) {
             // The delay and loop set on row 0 are lost on apply, because that row neither plays
             // nor stops. Row 1 is kept for its stop alone, with the untouched fade-in of 1.
             Row(p, 0)->SetDelay(5.0f);
             Row(p, 0)->SetLoop(true);
             Row(p, 1)->SetStop(true);
             Row(p, 1)->SetFadeOutTime(0.5f);
             Row(p, 2)->SetPlay(true);
             Row(p, 2)->SetInvert(true);
         },
         {"1: 0 0 0 0 1 1 0.5", "2: 1 0 1 0 1 0 0"}},
    };
    for (const sCase& test : cases) {
        for (const int snapshotIndex : {-1, 0}) {
            SCOPED_TRACE(QStringLiteral("%1, snapshot %2").arg(test.name).arg(snapshotIndex).toStdString());
            // A new document for each run, so animations, lists and undo steps of an earlier case
            // don't add up.
            m_pDocument = CreateDocument();
            ASSERT_NE(m_pDocument, nullptr);
            for (int i = 0; i < test.animations; ++i)
                Animations()->CreateAnimation(0.0f, 100.0f);
            // Added for the -1 runs too, so that there is a second list to compare and find
            // untouched.
            ISnapshot* snapshot = Scene()->GetSnapshotManager()->AddSnapshotFromDescription({});
            ISceneProperties* properties = Scene()->GetProperties();
            if (snapshotIndex < 0)
                properties->SetStartupAnimations(test.stored);
            else
                snapshot->SetStartupAnimations(test.stored);
            // Drops the steps of the setup, so the count below covers just the presenter.
            Undo()->clear();

            StartupAnimationsProxy presenter(Scene(), snapshotIndex, m_engine.rootContext());
            EXPECT_EQ(RowTexts(presenter), test.rows);
            test.edit(presenter);
            presenter.applyChanges();

            // One undo step however many rows are stored, and one even for the case with no
            // animations.
            EXPECT_EQ(Undo()->count(), 1);
            EXPECT_EQ(Texts(snapshotIndex < 0 ? properties->GetStartupAnimations() : snapshot->GetStartupAnimations()),
                      test.applied);
            // The other list is left alone.
            EXPECT_TRUE(
                (snapshotIndex < 0 ? snapshot->GetStartupAnimations() : properties->GetStartupAnimations()).empty());
        }
    }
}

TEST_F(StartupAnimationsProxyTest, ALaterEntryWinsAndEntriesNamingNoRowAreSkipped)
{
    Animations()->CreateAnimation(0.0f, 100.0f);
    Animations()->CreateAnimation(0.0f, 100.0f);
    ListOnlySnapshot snapshot;
    // With two animations the valid indexes are 0 and 1, so the entries for 5 and -1 name no row.
    // Index 0 appears twice on purpose.
    snapshot.stored = {Entry(0, true, true, 1.0f, 2.0f, false, 0.0f), Entry(5, true, false, 0.0f, 0.0f, false, 0.0f),
                       Entry(-1, true, false, 0.0f, 0.0f, false, 0.0f), Entry(0, false, false, 0.0f, 0.0f, true, 2.0f)};
    SnapshotList snapshots;
    snapshots.snapshots = {&snapshot};
    SnapshotListScene scene(Animations(), &snapshots);

    StartupAnimationsProxy presenter(&scene, 0, m_engine.rootContext());

    // The second entry for 0 replaces the first in full: loop and the delay of 1 are gone, and the
    // fade-in is its own 0, neither the earlier 2 nor the default 1. Animation 2 has no entry and
    // shows the defaults.
    EXPECT_EQ(RowTexts(presenter), QStringList({"Animation 1: 0 0 0 0 0 1 2", "Animation 2: 0 0 0 0 1 0 0"}));
    presenter.applyChanges();
    ASSERT_EQ(snapshot.written.size(), 1u);
    // The skipped entries aren't written back: applying stores only rows, and of the two only the
    // first plays or stops.
    EXPECT_EQ(Texts(snapshot.written.front()), QStringList({"0: 0 0 0 0 0 1 2"}));
}

// Changes the list between opening the presenter and applying, then checks whether the snapshot is
// written. The presenter has to follow the snapshot itself, since an index would be wrong after a
// move, and has to notice a removal when it is signalled.
TEST_F(StartupAnimationsProxyTest, ASnapshotGoneSinceTheWindowOpenedGetsNothing)
{
    struct sCase
    {
        const char* name;
        std::function<void(SnapshotList&, ListOnlySnapshot&)> change;
        bool written;
    };
    const sCase cases[] = {
        {"still listed", [](SnapshotList&, ListOnlySnapshot&) {}, true},
        {"moved in the list",
         [](SnapshotList& list, ListOnlySnapshot& snapshot) {
             // The new snapshot takes index 0, where the presenter was opened, and pushes the old
             // one to 1. The write must still reach the old one. The loop at the end of the test
             // frees the new one.
             list.snapshots.insert(list.snapshots.begin(), new ListOnlySnapshot);
             emit list.listChanged(&snapshot);
         },
         true},
        {"removed",
         [](SnapshotList& list, ListOnlySnapshot&) {
             list.snapshots.clear();
             emit list.listChanged(nullptr);
         },
         false},
        // A snapshot freed with its undo step may leave its address to a new one.
        {"removed, then its address listed again",
         [](SnapshotList& list, ListOnlySnapshot& snapshot) {
             // When the changes are applied, the list looks just as it did at the start. The
             // listChanged sent while it was empty is the sole sign of the removal, so comparing
             // addresses at apply time would write to the wrong snapshot.
             list.snapshots.clear();
             emit list.listChanged(nullptr);
             list.snapshots = {&snapshot};
             emit list.listChanged(&snapshot);
         },
         false},
    };
    for (const sCase& test : cases) {
        SCOPED_TRACE(test.name);
        ListOnlySnapshot snapshot;
        SnapshotList snapshots;
        snapshots.snapshots = {&snapshot};
        SnapshotListScene scene(Animations(), &snapshots);
        StartupAnimationsProxy presenter(&scene, 0, m_engine.rootContext());
        // Starts after the presenter is built, so the lines come from the change and the apply.
        LoggedLines logged;

        test.change(snapshots, snapshot);
        presenter.applyChanges();

        // No animation is created in this test, so the number of writes is what counts, not what
        // they hold.
        EXPECT_EQ(snapshot.written.size(), test.written ? 1u : 0u);
        EXPECT_EQ(logged.Lines().contains("Snapshot no longer exists; start-up animations not stored"), !test.written);
        for (ISnapshot* listed : snapshots.snapshots) {
            // The snapshot under test is on the stack; anything else in the list came from new in
            // a case.
            if (listed != &snapshot)
                delete listed;
        }
    }
}

// Applying after the snapshot's creation was undone must not push a command, because a push on a
// QUndoStack discards the steps that could be redone.
TEST_F(StartupAnimationsProxyTest, ASnapshotRemovedByUndoKeepsItsListAndTheRedo)
{
    Animations()->CreateAnimation(0.0f, 100.0f);
    ISnapshotManager* snapshots = Scene()->GetSnapshotManager();
    ISnapshot* snapshot = snapshots->AddSnapshot();
    ASSERT_NE(snapshot, nullptr);
    StartupAnimationsProxy presenter(Scene(), 0, m_engine.rootContext());
    Row(presenter, 0)->SetPlay(true);
    // Takes back AddSnapshot, the last step on the stack, while the presenter is still open with
    // an edited row.
    Undo()->undo();
    ASSERT_EQ(snapshots->GetSnapshotCount(), 0u);
    LoggedLines logged;

    presenter.applyChanges();

    EXPECT_TRUE(logged.Lines().contains("Snapshot no longer exists; start-up animations not stored"));
    EXPECT_TRUE(Undo()->canRedo());
    Undo()->redo();
    // The redo brings the snapshot back without the edit: the play flag set before the undo was
    // neither stored nor kept for later.
    EXPECT_TRUE(snapshot->GetStartupAnimations().empty());
}

TEST_F(StartupAnimationsProxyTest, AnIndexTheListDoesNotHoldGivesDefaultsAndStoresNothing)
{
    Animations()->CreateAnimation(0.0f, 100.0f);
    LoggedLines logged;
    // The list is empty, so index 3 names nothing. Rows are still built from the animations and
    // can be edited; the refusal comes on apply.
    StartupAnimationsProxy presenter(Scene(), 3, m_engine.rootContext());
    EXPECT_EQ(RowTexts(presenter), QStringList({"Animation 1: 0 0 0 0 1 0 0"}));
    Row(presenter, 0)->SetPlay(true);

    presenter.applyChanges();

    // The edited row would have been stored, so a count of 0 shows that the missing snapshot
    // stopped the write before the undo stack was reached.
    EXPECT_EQ(Undo()->count(), 0);
    EXPECT_TRUE(logged.Lines().contains("Snapshot no longer exists; start-up animations not stored"));
}

// Covers a scene whose lists are missing and a presenter with neither scene nor context. Nothing
// is compared after applyChanges; the calls just have to return without touching a null pointer.
TEST_F(StartupAnimationsProxyTest, ASceneWithoutListsGivesNoRowsAndStoresNothing)
{
    TestScene scene;
    for (const int snapshotIndex : {-1, 0}) {
        StartupAnimationsProxy presenter(&scene, snapshotIndex, m_engine.rootContext());
        EXPECT_TRUE(presenter.GetAnimationsModel().isEmpty());
        presenter.applyChanges();
    }
    StartupAnimationsProxy detached(nullptr, -1, nullptr);
    EXPECT_TRUE(detached.GetAnimationsModel().isEmpty());
    detached.applyChanges();
}

// The writes share one row and run in order, so each count depends on those before: the second
// play is quiet because the first already set it. The quiet first writes also show the defaults,
// with stop off, fade-in 1 and delay 0.
TEST_F(StartupAnimationsProxyTest, RowWritesTellOnlyChangesAndNaNAlwaysStores)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    StartupAnimationValue row("A");
    QSignalSpy changes(&row, &StartupAnimationValue::changed);
    struct sWrite
    {
        const char* name;
        std::function<void()> write;
        int changes;
    };
    const sWrite writes[] = {
        {"play on", [&] { row.SetPlay(true); }, 1},          {"play on again", [&] { row.SetPlay(true); }, 0},
        {"stop as it was", [&] { row.SetStop(false); }, 0},  {"fade-in as it was", [&] { row.SetFadeInTime(1.0f); }, 0},
        {"delay as it was", [&] { row.SetDelay(0.0f); }, 0}, {"delay NaN", [&] { row.SetDelay(nan); }, 1},
        {"delay NaN again", [&] { row.SetDelay(nan); }, 1},  {"delay over NaN", [&] { row.SetDelay(2.0f); }, 1},
        {"fade-out", [&] { row.SetFadeOutTime(0.25f); }, 1},
    };
    for (const sWrite& write : writes) {
        SCOPED_TRACE(write.name);
        // Resets the count, so each row states just its own signals.
        changes.clear();
        write.write();
        EXPECT_EQ(changes.count(), write.changes);
    }
    EXPECT_EQ(row.GetDelay(), 2.0f);
    EXPECT_EQ(row.property("fadeOutTime").toFloat(), 0.25f);
    EXPECT_EQ(row.property("name").toString(), "A");
}

TEST_F(StartupAnimationsProxyTest, AListWrittenFromQmlDoesNotChooseTheStoredRows)
{
    Animations()->CreateAnimation(0.0f, 100.0f);
    Animations()->CreateAnimation(0.0f, 100.0f);
    QQmlContext* context = m_engine.rootContext();
    // Held by pointer so the test can destroy it while the engine and context live on, and see the
    // context property cleared at the end.
    auto presenter = std::make_unique<StartupAnimationsProxy>(Scene(), -1, context);
    EXPECT_EQ(context->contextProperty("startupAnimationsPresenter").value<QObject*>(), presenter.get());
    QSignalSpy replaced(presenter.get(), &StartupAnimationsProxy::animationChanged);
    const QVariantList rows = presenter->GetAnimationsModel();
    Row(*presenter, 1)->SetPlay(true);

    // Writing back the list just read changes nothing and stays quiet, which keeps a two-way
    // binding from looping.
    presenter->setProperty("animationsModel", rows);
    EXPECT_EQ(replaced.count(), 0);
    // Leaves out the row that plays. The property takes the shorter list and signals once, but
    // this doesn't remove the row from what applyChanges stores.
    presenter->setProperty("animationsModel", QVariantList({rows.front()}));
    EXPECT_EQ(replaced.count(), 1);
    presenter->applyChanges();

    // Index 1 is stored although the written list holds just row 0, so the choice comes from the
    // presenter's own rows and not from the property.
    EXPECT_EQ(Texts(Scene()->GetProperties()->GetStartupAnimations()), QStringList({"1: 1 0 0 0 1 0 0"}));
    presenter.reset();
    // The context outlives the presenter, so the name must no longer lead to the destroyed object.
    EXPECT_EQ(context->contextProperty("startupAnimationsPresenter").value<QObject*>(), nullptr);
}
