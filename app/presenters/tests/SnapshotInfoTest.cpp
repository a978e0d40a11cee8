/*
 * Drives the snapshot presenter against the latch list and checks its model rows, its commands and
 * the row numbers it sends to the QML root. Create and update run as tasks, so a test starts one,
 * opens the latch and turns the event loop with WaitForTasks before looking at the result. Select,
 * activate, delete and drop show their effect as soon as the call returns. The last two tests go
 * through a DocumentTab and a DeferredRelease to check how long presenter and document live when a
 * tab closes.
 */
#include "SnapshotInfo.h"

#include "ProxyTestSupport.h"
#include "SnapshotDoubles.h"

#include "DeferredRelease.h"
#include "host/DocumentTab.h"

#include <QAbstractItemModel>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Has to equal the role number the presenter's model uses; the first test checks it through
// roleNames.
constexpr int SnapshotRole = Qt::UserRole + 1;

// A root object that records the rows the presenter sends.
std::unique_ptr<QObject> MakeRecordingRoot(QQmlEngine& engine)
{
    QQmlComponent component(&engine);
    component.setData("import QtQml 2.15\n"
                      "QtObject { property var shown: []; function setSnapshot(index) { shown.push(index) } }",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    // An ASSERT can't be used in a function that returns a value, so a failed root is only
    // reported here and SetUp stops the test.
    EXPECT_NE(root, nullptr) << component.errorString().toStdString();
    return root;
}

class SnapshotInfoTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(m_pRoot, nullptr); }

    // The presenter over the latch list, on the engine's context with the recording root.
    SnapshotInfo& Presenter()
    {
        // Built on first use, so a test can fill the list before the presenter sees it.
        if (!m_pPresenter) {
            m_pPresenter = std::make_unique<SnapshotInfo>(&m_snapshots);
            m_pPresenter->SetContext(m_engine.rootContext(), m_pRoot.get());
        }
        return *m_pPresenter;
    }
    QVariantList Shown() const { return m_pRoot->property("shown").toList(); }
    QVariantMap Row(int row) { return Presenter().GetModel()->index(row, 0).data(SnapshotRole).toMap(); }
    // Turns the event loop until the presenter's tasks have posted their ends.
    bool WaitForTasks()
    {
        // Turning the loop is part of the work: the tasks hand their list changes to this thread,
        // so a plain blocking wait would hold them up. The latch must be open, or this gives false
        // after 10 seconds.
        return QTest::qWaitFor([this] { return !Presenter().HasRunningTasks(); }, 10000);
    }

    // The order matters at the end of a test: members go in reverse, so the presenter goes before
    // the list and the root it points to, and the engine goes last.
    QQmlEngine m_engine;
    std::unique_ptr<QObject> m_pRoot = MakeRecordingRoot(m_engine);
    LatchSnapshotManager m_snapshots;
    std::unique_ptr<SnapshotInfo> m_pPresenter;
};

} // namespace

TEST_F(SnapshotInfoTest, RowsHoldTheFourteenProxiesAndAPreviewTextOnlyWithAPicture)
{
    m_snapshots.Append("Plain");
    // A snapshot's preview starts as a null image, so this row alone has a picture to turn into
    // text.
    m_snapshots.Append("Pictured")->preview = QImage(2, 2, QImage::Format_RGB32);
    m_snapshots.Listed(1)->preview.fill(Qt::red);

    EXPECT_EQ(Presenter().GetModel()->roleNames().value(SnapshotRole), "snapshot");
    ASSERT_EQ(Presenter().GetModel()->rowCount(), 2);
    const std::pair<const char*, const char*> expected[] = {
        {"name", "Name"},
        {"visible", "Visible to user"},
        {"hasCameraState", "Camera state"},
        {"hasVisibility", "Visibility"},
        {"hasTransformations", "Transformations"},
        {"hasAssignedMaterials", "Assigned materials"},
        {"hasLightmap", "Lightmap"},
        {"affectsSelection", "Affects selection"},
        {"hasEnvironment", "Environment"},
        {"hasBackground", "Background"},
        {"crossfadeDuration", "Duration"},
        {"crossfadeExponent", "Exponent"},
        {"duration", "Duration"},
        {"nextSnapshot", "Next snapshot"},
    };
    const QVariantMap plain = Row(0);
    for (const auto& [key, title] : expected) {
        QObject* proxy = plain.value(key).value<QObject*>();
        ASSERT_NE(proxy, nullptr) << key;
        EXPECT_EQ(proxy->property("title").toString(), title) << key;
    }
    EXPECT_EQ(plain.value("name").value<QObject*>()->property("value").toString(), "Plain");
    // Together with the fourteen keys checked above, the size shows that the row holds nothing
    // else.
    EXPECT_EQ(plain.size(), 14);
    EXPECT_FALSE(plain.contains("preview"));
    const QVariant preview = Row(1).value("preview");
    EXPECT_EQ(preview.userType(), QMetaType::QString);
    EXPECT_TRUE(preview.toString().startsWith("data:image/png;base64,"));
}

TEST_F(SnapshotInfoTest, CreateReturnsAtOnceAndItsSnapshotBecomesCurrentWhenTheTaskEnds)
{
    Presenter().createSnapshot();
    EXPECT_TRUE(Presenter().HasRunningTasks());
    // Blocks this thread without turning its event loop, so it returns only because the task
    // reaches the latch on another thread. The empty model below then shows the state during the
    // wait.
    m_snapshots.WaitUntilWaiting();
    EXPECT_EQ(Presenter().GetModel()->rowCount(), 0);

    m_snapshots.Open();
    ASSERT_TRUE(WaitForTasks());

    ASSERT_EQ(Presenter().GetModel()->rowCount(), 1);
    EXPECT_EQ(m_snapshots.Names(), QStringList{"Untitled"});
    EXPECT_EQ(Presenter().GetCurrentSnapshot(), m_snapshots.Listed(0));
    // One entry: the presenter sent row 0 once, when the new snapshot became current.
    EXPECT_EQ(Shown(), QVariantList{0});
}

TEST_F(SnapshotInfoTest, UpdateRefreshesTheCurrentRowsPictureWithoutRebuildingTheList)
{
    m_snapshots.Append("A");
    m_snapshots.Append("B");
    m_snapshots.Open();
    Presenter().setSnapshot(1);
    // The spies start after the selection, so they count what the update does and nothing before
    // it.
    QSignalSpy reset(Presenter().GetModel(), &QAbstractItemModel::modelReset);
    QSignalSpy removed(Presenter().GetModel(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(Presenter().GetModel(), &QAbstractItemModel::dataChanged);
    ASSERT_FALSE(Row(1).contains("preview"));

    Presenter().updateSnapshot();
    ASSERT_TRUE(WaitForTasks());

    EXPECT_EQ(m_snapshots.Listed(0)->updateCount, 0);
    EXPECT_EQ(m_snapshots.Listed(1)->updateCount, 1);
    EXPECT_TRUE(Row(1).value("preview").toString().startsWith("data:image/png;base64,"));
    EXPECT_FALSE(Row(0).contains("preview"));
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(removed.count(), 0);
    // A single dataChanged with no reset or removed rows means the view keeps its items and its
    // scroll position has no reason to jump.
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(SnapshotInfoTest, UpdateReadsTheCurrentSnapshotWhenItsTaskRuns)
{
    m_snapshots.Append("A");
    m_snapshots.Append("B");
    m_snapshots.Open();
    Presenter().setSnapshot(0);

    // Nothing turns the event loop in between, so the task reads the current snapshot only afterwards.
    Presenter().updateSnapshot();
    // Still runs before the task reads the current snapshot, so B is updated although A was
    // current when the update was asked for.
    Presenter().setSnapshot(1);
    ASSERT_TRUE(WaitForTasks());
    EXPECT_EQ(m_snapshots.Listed(0)->updateCount, 0);
    EXPECT_EQ(m_snapshots.Listed(1)->updateCount, 1);

    Presenter().updateSnapshot();
    Presenter().deleteSnapshot();
    ASSERT_TRUE(WaitForTasks());
    // The delete leaves no current snapshot by the time the second task runs, so it ends without
    // reaching the latch. The count stays at 1 from the first update.
    EXPECT_EQ(m_snapshots.GetPassedCount(), 1);
    EXPECT_EQ(m_snapshots.Listed(0)->updateCount, 0);
}

TEST_F(SnapshotInfoTest, CommandsActOnTheCurrentSnapshotAndTellThePanel)
{
    m_snapshots.Append("A");
    m_snapshots.Append("B")->startupAnimations.resize(2);
    SnapshotInfo& presenter = Presenter();
    EXPECT_EQ(presenter.property("numAnimations").toInt(), 0);

    // Nothing is current yet, so this applies nothing; the apply counts of 1 and 0 further down
    // would show it otherwise.
    presenter.activateSnapshot();
    // With two rows, 2 and -1 lie just outside the valid indexes and are ignored: the panel is
    // told nothing.
    presenter.setSnapshot(2);
    presenter.setSnapshot(-1);
    EXPECT_EQ(Shown(), QVariantList());
    presenter.setSnapshot(1);
    // Selecting the current row again sends nothing, so the panel gets 1 once.
    presenter.setSnapshot(1);
    EXPECT_EQ(Shown(), QVariantList{1});
    EXPECT_EQ(presenter.property("numAnimations").toInt(), 2);

    presenter.activateSnapshot();
    EXPECT_EQ(m_snapshots.Listed(1)->applyCount, 1);
    EXPECT_EQ(m_snapshots.Listed(0)->applyCount, 0);

    presenter.deleteSnapshot();
    EXPECT_EQ(m_snapshots.Names(), QStringList{"A"});
    // Deleting the current snapshot selects no neighbour; the panel gets -1 for no selection.
    EXPECT_EQ(Shown(), QVariantList({1, -1}));
    EXPECT_EQ(presenter.GetCurrentSnapshot(), nullptr);
    EXPECT_EQ(presenter.property("numAnimations").toInt(), 0);
}

TEST_F(SnapshotInfoTest, DroppedLinksMoveTheirSnapshotsOnlyWithinTheList)
{
    struct sDrop
    {
        const char* name;
        const char* url;
        int index;
        int current;
        QStringList expected;
        // The snapshot current afterwards: the moved one; none when nothing moved.
        const char* moved;
    };
    // The landing place depends on the current row as well as on the drop index. Dropping 0 at 3
    // ends at position 2 when row 1 or none is current, and at 3 when row 3 is current.
    const sDrop drops[] = {
        {"0 at 3, current above", "mivo://snapshot/0", 3, 1, {"B", "C", "A", "D"}, "A"},
        {"0 at 3, current at 3", "mivo://snapshot/0", 3, 3, {"B", "C", "D", "A"}, "A"},
        {"0 at 3, none current", "mivo://snapshot/0", 3, -1, {"B", "C", "A", "D"}, "A"},
        {"past the end clamps", "mivo://snapshot/1", 9, 3, {"A", "C", "D", "B"}, "B"},
        {"no number reads 0", "mivo://snapshot/x", 2, 3, {"B", "C", "A", "D"}, "A"},
        {"negative", "mivo://snapshot/-1", 2, 3, {"A", "B", "C", "D"}, nullptr},
        {"the count", "mivo://snapshot/4", 2, 3, {"A", "B", "C", "D"}, nullptr},
        {"other kind", "mivo://animation/0", 2, 3, {"A", "B", "C", "D"}, nullptr},
    };
    for (const sDrop& drop : drops) {
        SCOPED_TRACE(drop.name);
        // A new list and presenter for each row, because a drop reorders the list and changes the
        // current snapshot. The presenter is declared later, so it goes first.
        LatchSnapshotManager snapshots;
        for (const char* name : {"A", "B", "C", "D"})
            snapshots.Append(name);
        SnapshotInfo presenter(&snapshots);
        presenter.setSnapshot(drop.current);

        presenter.dropUrls({QUrl(drop.url)}, drop.index);

        EXPECT_EQ(snapshots.Names(), drop.expected);
        // For the rows that move nothing, the order is compared but the current snapshot is left
        // unchecked.
        if (drop.moved) {
            ASSERT_NE(presenter.GetCurrentSnapshot(), nullptr);
            EXPECT_EQ(presenter.GetCurrentSnapshot()->GetNameParameter()->GetValue(), drop.moved);
        }
    }
}

TEST_F(SnapshotInfoTest, OnlySnapshotLinksCanBeDropped)
{
    // One matching link among several is enough, and its number isn't looked at: "x" passes here
    // and reads as 0 in a drop. The kind comes after the mivo scheme, so a file path ending in
    // snapshot doesn't count.
    const std::pair<QStringList, bool> cases[] = {
        {{"mivo://snapshot/0"}, true},     {{"file:///tmp/x.png", "mivo://snapshot/x"}, true},
        {{"mivo://animation/0"}, false},   {{"mivo://calloutstyle/0"}, false},
        {{"file:///tmp/snapshot"}, false}, {{}, false},
    };
    for (const auto& [texts, expected] : cases) {
        QList<QUrl> urls;
        for (const QString& text : texts)
            urls << QUrl(text);
        EXPECT_EQ(Presenter().canDropUrls(urls, 0), expected) << texts.join(", ").toStdString();
    }
}

TEST(SnapshotTabCloseTest, TheTabGoesAtOnceAndItsPresenterThenItsDocumentWhenTheTaskEnds)
{
    DeferredRelease release;
    DeferredRelease::SetCurrent(&release);
    auto document = QSharedPointer<LatchSnapshotDocument>::create();
    // Taken before the document is moved into the tab. The reference is valid only while the
    // document lives, so it isn't used after the wait for the release.
    LatchSnapshotManager& snapshots = document->GetSnapshots();
    QPointer<ICoreInstance> watched = document.data();
    // Moving the pointer leaves the test without a share in the document; a share kept here would
    // stop watched from ever becoming null.
    auto tab = std::make_unique<DocumentTab>(std::move(document), nullptr, "tab");
    tab->MakePresenters(nullptr, nullptr);
    QPointer<SnapshotInfo> presenter = tab->GetSnapshotPresenter();
    ASSERT_FALSE(presenter.isNull());
    bool documentAtPresenterEnd = false;
    // Runs while the presenter is being destroyed and notes whether the document still exists
    // then. That is the order the test is after: presenter first, document second.
    QObject::connect(presenter, &QObject::destroyed, [&] { documentAtPresenterEnd = !watched.isNull(); });
    presenter->createSnapshot();
    // Makes sure the task is really held at the latch before the tab goes.
    snapshots.WaitUntilWaiting();

    tab.reset();

    EXPECT_FALSE(presenter.isNull());
    EXPECT_FALSE(watched.isNull());
    EXPECT_EQ(release.GetRunningTasks(), QStringList{"Snapshot"});
    // The GUI thread is free while the task waits.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(50);
    EXPECT_TRUE(QTest::qWaitFor([&ticks] { return ticks >= 3; }));
    EXPECT_FALSE(presenter.isNull());

    snapshots.Open();
    // The held task needs this thread to append its snapshot, so the wait must let events through
    // for the release to empty.
    ASSERT_TRUE(release.WaitUntilEmpty(10000));
    EXPECT_TRUE(presenter.isNull());
    EXPECT_TRUE(documentAtPresenterEnd);
    EXPECT_TRUE(watched.isNull());
    // The release is a local object, so the current pointer is cleared before it leaves scope.
    DeferredRelease::SetCurrent(nullptr);
}

TEST(SnapshotTabCloseTest, ATabWithoutRunningTasksReleasesItsDocumentAtOnce)
{
    DeferredRelease release;
    DeferredRelease::SetCurrent(&release);
    auto document = QSharedPointer<LatchSnapshotDocument>::create();
    QPointer<ICoreInstance> watched = document.data();
    auto tab = std::make_unique<DocumentTab>(std::move(document), nullptr, "tab");
    tab->MakePresenters(nullptr, nullptr);

    tab.reset();

    // Checked with no event loop turn after the reset, so the document has to go within the tab's
    // destruction.
    EXPECT_TRUE(watched.isNull());
    EXPECT_TRUE(release.IsEmpty());
    DeferredRelease::SetCurrent(nullptr);
}
