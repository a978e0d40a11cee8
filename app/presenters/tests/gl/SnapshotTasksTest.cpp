/*
 * Checks snapshots that are created and updated by tasks which finish after the presenter's call
 * has returned. A test starts the work through SnapshotInfo, turns the event loop with
 * WaitForTasks() until nothing is running, and only then reads the rows, the pictures and the undo
 * stack. The fixture supplies what a picture needs: a tab whose renderer already has a frame, and
 * a triangle in the camera's view. Two tests build their own setting instead, one with a presenter
 * that has no renderer and one with a latched manager that holds a task open while the main widget
 * is destroyed.
 */
#include "MainWidgetSceneFixture.h"
#include "SnapshotDoubles.h"

#include "DeferredRelease.h"
#include "SnapshotInfo.h"

#include "ICamera.h"
#include "IFitToView.h"
#include "IColorParameter.h"
#include "IEnumParameter.h"
#include "ISceneProperties.h"
#include "ISnapshot.h"
#include "ISnapshotManager.h"

#include <QAbstractItemModel>
#include <QPointer>
#include <QSignalSpy>
#include <QUndoStack>

#include <mutex>

namespace {

// The role under which the model hands out a row as one map; it has to stay equal to the model's
// own number.
constexpr int SnapshotRole = Qt::UserRole + 1;
// A software rasteriser under the address sanitizer takes its time over a picture.
constexpr int TaskTimeoutMs = 60000;

// The warnings logged while it lives.
class WarningLines
{
public:
    // Qt returns the handler that was active, which is kept for forwarding and put back by the
    // destructor. Since that one pointer is shared, two of these objects must not be alive
    // together.
    WarningLines() { s_previous = qInstallMessageHandler(&Note); }
    ~WarningLines() { qInstallMessageHandler(s_previous); }

    WarningLines(const WarningLines&) = delete;
    WarningLines& operator=(const WarningLines&) = delete;

    // Returns a copy made under the lock, so the caller can search it while other threads go on
    // logging.
    static QStringList Lines()
    {
        const std::lock_guard<std::mutex> lock(s_mutex);
        return s_lines;
    }

private:
    // Qt may call this from any thread, hence the lock around the list. It is released before the
    // message goes on to the previous handler, which still receives messages of every type.
    static void Note(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (type == QtWarningMsg) {
            const std::lock_guard<std::mutex> lock(s_mutex);
            s_lines << message;
        }
        s_previous(type, context, message);
    }

    // Static because Qt takes a plain function pointer with no place for an object. The lines are
    // not cleared when an object goes, so they add up over the run of the program.
    static inline std::mutex s_mutex;
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

// Waiting with qWaitFor() keeps events being processed, which a plain sleep would not do. Gives
// false if tasks are still running after TaskTimeoutMs; the presenter has to live through the
// wait.
bool WaitForTasks(SnapshotInfo* presenter)
{
    return QTest::qWaitFor([presenter] { return !presenter->HasRunningTasks(); }, TaskTimeoutMs);
}

// A key that is absent from the map means the row lacks that value, which is how a snapshot
// without a picture is recognised.
QVariantMap Row(SnapshotInfo* presenter, int row)
{
    return presenter->GetModel()->index(row, 0).data(SnapshotRole).toMap();
}

// The main widget's current document with a framed triangle, drawn by its viewport's renderer.
class SnapshotTasksTest : public MainWidgetSceneTest
{
protected:
    void SetUp() override
    {
        MainWidgetSceneTest::SetUp();
        // A skip or a failed assertion in the base class returns only from its own function, so
        // both are asked for before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_pTab = NewDocument();
        ASSERT_NE(m_pTab, nullptr);
        // Pictures are drawn into the viewport's frame, which its first render makes.
        ASSERT_NE(m_pTab->GetRenderer(), nullptr);
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_pTab->GetRenderer()->GetFramebufferObject() != nullptr; },
                                    TaskTimeoutMs));
        // The triangle has to exist before the fit, which otherwise has nothing to frame.
        ASSERT_NE(AddTriangle(AddNode("Triangle", SceneElementMeshNode)), nullptr);
        std::unique_ptr<IFitToView> fit = Scene()->GetCamera()->CreateFitToView();
        fit->Accept();
        ASSERT_NE(Presenter(), nullptr);
    }

    SnapshotInfo* Presenter() const { return m_pTab->GetSnapshotPresenter(); }
    ISnapshotManager* Snapshots() const { return Scene()->GetSnapshotManager(); }
    QUndoStack* Stack() const { return Scene()->GetUndoStack(); }

    // One snapshot made through the panel, current afterwards.
    void CreateOne()
    {
        Presenter()->createSnapshot();
        // A failed assertion leaves only this helper, so tests call it inside
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(WaitForTasks(Presenter()));
        ASSERT_EQ(Presenter()->GetModel()->rowCount(), 1);
    }

    DocumentTab* m_pTab = nullptr;
};

} // namespace

TEST_F(SnapshotTasksTest, CreateReturnsAtOnceAndItsTaskAddsOnePicturedSnapshotAsOneStep)
{
    const int steps = Stack()->count();

    Presenter()->createSnapshot();
    EXPECT_TRUE(Presenter()->HasRunningTasks());
    // No row yet: the event loop has not turned since the call, so the snapshot cannot have been
    // added by the call itself.
    EXPECT_EQ(Presenter()->GetModel()->rowCount(), 0);
    ASSERT_TRUE(WaitForTasks(Presenter()));

    ASSERT_EQ(Presenter()->GetModel()->rowCount(), 1);
    const QVariantMap row = Row(Presenter(), 0);
    // The name is not plain text but an object with a "value" property.
    EXPECT_EQ(row.value("name").value<QObject*>()->property("value").toString(), "Untitled");
    EXPECT_TRUE(row.value("preview").toString().startsWith("data:image/png;base64,"));
    EXPECT_EQ(Stack()->count(), steps + 1);
    EXPECT_EQ(Presenter()->GetCurrentSnapshot(), Snapshots()->GetSnapshot(0));
    EXPECT_EQ(Presenter()->GetCurrentIndex(), 0);
    // The panel shows the row and follows the presenter's choice.
    QObject* list = m_pWidget->rootObject()->findChild<QObject*>("snapshotList");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->property("count").toInt(), 1);
    EXPECT_EQ(list->property("currentIndex").toInt(), 0);
}

TEST_F(SnapshotTasksTest, UpdateAfterAnEditReplacesThePictureInItsRowAndOneUndoRestoresIt)
{
    ISceneProperties* properties = Scene()->GetProperties();
    // Set without undo, so that preparing the red background leaves no steps behind.
    properties->GetBackgroundModeParameter()->SetValueNoUndo(BackgroundPlain);
    properties->GetBackgroundColorParameter()->SetValueNoUndo(glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
    ASSERT_NO_FATAL_FAILURE(CreateOne());
    ISnapshot* snapshot = Snapshots()->GetSnapshot(0);
    const QImage before = snapshot->GetPreview();
    const QString beforeText = Row(Presenter(), 0).value("preview").toString();
    // From red to blue, so the new picture must differ from the old one. This edit is a step of
    // its own and is made before the steps are counted.
    properties->GetBackgroundColorParameter()->SetValue(glm::vec4(0.0f, 0.0f, 1.0f, 1.0f));
    const int steps = Stack()->count();
    // The spies prove that the row is changed in place: a reset or a removed row would also show
    // the new picture.
    QSignalSpy reset(Presenter()->GetModel(), &QAbstractItemModel::modelReset);
    QSignalSpy removed(Presenter()->GetModel(), &QAbstractItemModel::rowsRemoved);

    Presenter()->updateSnapshot();
    ASSERT_TRUE(WaitForTasks(Presenter()));

    EXPECT_NE(Row(Presenter(), 0).value("preview").toString(), beforeText);
    EXPECT_TRUE(snapshot->GetPreview() != before);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(removed.count(), 0);
    ASSERT_EQ(Stack()->count(), steps + 1);
    // Takes back the update alone; the colour edit below it on the stack stays in force.
    Stack()->undo();
    EXPECT_TRUE(snapshot->GetPreview() == before);
}

TEST_F(SnapshotTasksTest, ASnapshotDeletedBeforeItsUpdateTaskRunsIsNotUpdated)
{
    ASSERT_NO_FATAL_FAILURE(CreateOne());
    const int steps = Stack()->count();

    // Nothing turns the event loop in between, so the task finds the snapshot gone.
    Presenter()->updateSnapshot();
    Presenter()->deleteSnapshot();
    ASSERT_TRUE(WaitForTasks(Presenter()));

    EXPECT_EQ(Snapshots()->GetSnapshotCount(), 0u);
    // The one added step is the deletion. An update that still went through would have made it
    // two.
    EXPECT_EQ(Stack()->count(), steps + 1);
}

TEST_F(SnapshotTasksTest, WithoutARendererTheSnapshotHasNoPicture)
{
    // Declared before the presenter and so destroyed after it, as the presenter works on this
    // document's manager.
    const std::unique_ptr<ICoreInstance> document = CreateDocument();
    ASSERT_NE(document, nullptr);
    SnapshotInfo presenter(document->GetScene()->GetSnapshotManager());

    presenter.createSnapshot();
    ASSERT_TRUE(WaitForTasks(&presenter));

    ASSERT_EQ(presenter.GetModel()->rowCount(), 1);
    EXPECT_FALSE(Row(&presenter, 0).contains("preview"));
}

TEST_F(SnapshotTasksTest, QuittingWithASnapshotTaskPendingWaitsTheBoundAndLogsIt)
{
    auto document = QSharedPointer<LatchSnapshotDocument>::create();
    // Taken before the document is moved into the tab. The reference is used again after the tab
    // is gone, so it counts on the document living on until the end of the test.
    LatchSnapshotManager& snapshots = document->GetSnapshots();
    auto tab = std::make_unique<DocumentTab>(std::move(document), nullptr, "latched");
    tab->MakePresenters(nullptr, nullptr);
    // Becomes null by itself if the presenter is deleted, which the check near the end relies on.
    QPointer<SnapshotInfo> presenter = tab->GetSnapshotPresenter();
    presenter->createSnapshot();
    // The task must have reached the latch before the tab goes, or the exit would not meet a task
    // in progress.
    snapshots.WaitUntilWaiting();
    tab.reset();
    // The latch stays shut during the whole destruction, so the wait always runs to its bound; a
    // small one keeps the test short.
    m_pWidget->SetExitWaitBound(300);
    // Installed right before the widget goes, so that the warning from its destruction is caught.
    WarningLines warnings;

    DestroyWidget();

    EXPECT_TRUE(warnings.Lines().contains("Snapshot task still running at exit"));
    // What the widget left behind stays; the task ends on its own.
    snapshots.Open();
    ASSERT_FALSE(presenter.isNull());
    EXPECT_TRUE(WaitForTasks(presenter));
    // The task still adds its snapshot after the widget has gone, once the latch is open.
    EXPECT_EQ(snapshots.Names(), QStringList{"Untitled"});
}
