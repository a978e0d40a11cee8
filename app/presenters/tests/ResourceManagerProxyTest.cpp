/*
 * Tests the presenter that lists the files a scene uses and collects proposed new names for them.
 * The fixture's cases build a UsedFilesScene from paths, call select, clear, reset, undo and redo,
 * and read the rows back through Row and Column. Proposals stay in the presenter until accept
 * hands them to the scene, where a case looks at the recorded renames or at the error shown. The
 * last case runs on a real document and compares its undo stack before and after accept.
 */
#include "ResourceImage.h"
#include "ResourceManagerProxy.h"

#include "ProxyTestSupport.h"
#include "StandardErrorCapture.h"
#include "UsedFilesScene.h"

#include "FileUtils.h"
#include "IColorParameter.h"
#include "IFileNameParameter.h"
#include "ISceneProperties.h"
#include "ITexture.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>

namespace {

// Null when the index is outside the list or the object has another class. Callers use the result
// unchecked, so they must pass an index that exists.
ResourceImage* Row(const ResourceManagerProxy& presenter, int index)
{
    return qobject_cast<ResourceImage*>(presenter.GetImages().value(index).value<QObject*>());
}

// Reads one text from each row in list order, so a single expectation compares a whole column and
// a failure prints all of it.
QStringList Column(const ResourceManagerProxy& presenter, QString (*read)(const ResourceImage&))
{
    QStringList texts;
    for (int i = 0; i < presenter.GetImages().size(); ++i)
        texts.append(read(*Row(presenter, i)));
    return texts;
}

QString OldPath(const ResourceImage& row)
{
    return row.GetOldPath();
}

QString NewPath(const ResourceImage& row)
{
    return row.GetNewPath();
}

// One character a row, so a joined column draws the selection: rows 1 and 3 of five give "-x-x-".
QString Selected(const ResourceImage& row)
{
    return row.IsSelected() ? "x" : "-";
}

// Plain ints, as the click table stores its modifiers, where 0 is a click without keys.
constexpr int Control = Qt::ControlModifier;
constexpr int Shift = Qt::ShiftModifier;

// Each test gets its own folder and its own instance of the fixture, so files written by one do
// not change the status or preview seen by another.
class ResourceManagerProxyTest : public ::testing::Test
{
protected:
    // The application with its image manager and resource paths, which the first document initialises.
    void SetUp() override { ASSERT_NE(CreateDocument(), nullptr); }

    // Builds the path and creates nothing, which is how tests name files that are missing.
    QString File(const QString& name) const { return m_folder.filePath(name); }

    // The file format follows the suffix of the name. A failed save ends this helper alone: the
    // failure is recorded, but the calling test goes on.
    void WritePicture(const QString& name, QColor colour) const
    {
        QImage picture(8, 4, QImage::Format_RGB32);
        picture.fill(colour);
        ASSERT_TRUE(picture.save(File(name)));
    }

    // Five rows, a to e, of which only b exists.
    std::unique_ptr<UsedFilesScene> FiveFiles() const
    {
        // Given out of order on purpose: the indices in the tests, 0 for a up to 4 for e, hold
        // only if the presenter sorts its rows.
        return std::make_unique<UsedFilesScene>(QStringList{File("e.png"), File("c.png"), File("a.png"), File("d.png"),
                                                            File("b.png")});
    }

    QTemporaryDir m_folder;
};

} // namespace

TEST_F(ResourceManagerProxyTest, RowsAreSortedInAnyCaseAndShowWhetherTheirFileExists)
{
    // The one picture written here; B.png and c.hdr are listed without a file and must show false.
    WritePicture("a.jpg", Qt::red);
    // The resources folder is the programs' folder, which holds this test program.
    const QString program = "mivo:///" + QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    UsedFilesScene scene({File("B.png"), File("c.hdr"), File("a.jpg"), program, "mivo:///Missing/Picture.png"});
    ResourceManagerProxy presenter(nullptr, {}, &scene);

    // Sorting by character code would put B.png first, since B is 66 and a is 97.
    EXPECT_EQ(Column(presenter, OldPath),
              QStringList({File("a.jpg"), File("B.png"), File("c.hdr"), "mivo:///Missing/Picture.png", program}));
    // Before any change each row proposes its own name.
    EXPECT_EQ(Column(presenter, NewPath), Column(presenter, OldPath));
    QVariantList status;
    for (int i = 0; i < 5; ++i)
        status.append(Row(presenter, i)->GetStatus());
    EXPECT_EQ(status, QVariantList({true, false, false, false, true}));
    EXPECT_EQ(presenter.GetSelectionCount(), 0);
    EXPECT_FALSE(presenter.CanUndo());
    EXPECT_FALSE(presenter.CanRedo());
}

TEST_F(ResourceManagerProxyTest, SelectFollowsTheModifiers)
{
    struct sCase
    {
        const char* name;
        std::vector<std::pair<int, int>> clicks; // index, modifiers
        const char* selected;
    };
    // The third case step by step: a click on 1 gives "-x---", control on 3 gives "-x-x-", control
    // on 1 again gives "---x-". In the fourth, a range would have given "xxxx-".
    const sCase cases[] = {
        {"plain click replaces", {{1, 0}, {3, 0}}, "---x-"},
        {"control adds", {{1, 0}, {3, Control}}, "-x-x-"},
        {"control toggles off", {{1, 0}, {3, Control}, {1, Control}}, "---x-"},
        {"shift adds the one row, no range", {{0, 0}, {3, Shift}}, "x--x-"},
        {"shift on a selected row keeps it", {{2, 0}, {2, Shift}}, "--x--"},
        {"out of range empties", {{1, 0}, {2, Control}, {7, 0}}, "-----"},
        {"out of range with control changes nothing", {{1, 0}, {7, Control}, {-1, Control}}, "-x---"},
        {"out of range with shift keeps the rest", {{1, 0}, {5, Shift}}, "-x---"},
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        // A new scene and presenter for each case, so no selection carries over from the one
        // before.
        const std::unique_ptr<UsedFilesScene> scene = FiveFiles();
        ResourceManagerProxy presenter(nullptr, {}, scene.get());
        for (const auto& click : row.clicks)
            presenter.select(click.first, click.second);
        EXPECT_EQ(Column(presenter, Selected).join(""), row.selected);
        // The expected count comes from the same drawing: "-x-x-" means 2.
        EXPECT_EQ(presenter.GetSelectionCount(), QString(row.selected).count('x'));
    }
}

TEST_F(ResourceManagerProxyTest, SelectTellsEachChangedRowAndThePresenterOnce)
{
    const std::unique_ptr<UsedFilesScene> scene = FiveFiles();
    ResourceManagerProxy presenter(nullptr, {}, scene.get());
    // Selected before the spies exist, so they count the next click alone.
    presenter.select(1, 0);
    QSignalSpy whole(&presenter, &ResourceManagerProxy::selectionChanged);
    // A spy is a QObject and cannot be copied or moved, so the vector holds pointers.
    std::vector<std::unique_ptr<QSignalSpy>> rows;
    for (int i = 0; i < 5; ++i)
        rows.push_back(std::make_unique<QSignalSpy>(Row(presenter, i), &ResourceImage::selectionChanged));

    // Deselects row 1 and selects row 3. Both rows report once, the untouched ones stay silent,
    // and the presenter reports once although two rows changed.
    presenter.select(3, 0);

    EXPECT_EQ(whole.count(), 1);
    QVariantList counts;
    for (const auto& spy : rows)
        counts.append(spy->count());
    EXPECT_EQ(counts, QVariantList({0, 1, 0, 1, 0}));
}

TEST_F(ResourceManagerProxyTest, ResetAndClearRecordChangeSetsWithUndoAndRedo)
{
    const std::unique_ptr<UsedFilesScene> scene = FiveFiles();
    ResourceManagerProxy presenter(nullptr, {}, scene.get());
    QSignalSpy undoChanged(&presenter, &ResourceManagerProxy::undoChanged);
    presenter.select(1, 0);
    presenter.select(4, Control);

    // Clears rows 1 and 4 as one change set, so one undo brings both back.
    presenter.clear();
    EXPECT_EQ(Column(presenter, NewPath), QStringList({File("a.png"), "", File("c.png"), File("d.png"), ""}));
    EXPECT_FALSE(Row(presenter, 1)->GetStatus());
    EXPECT_TRUE(presenter.CanUndo());

    // A row that proposes its own name still records.
    presenter.select(0, 0);
    presenter.reset();
    // One signal for the clear and one for the reset; the selections between them add none.
    EXPECT_EQ(undoChanged.count(), 2);
    presenter.undo();
    EXPECT_TRUE(presenter.CanRedo());
    presenter.undo();
    EXPECT_EQ(Column(presenter, NewPath), Column(presenter, OldPath));
    EXPECT_FALSE(presenter.CanUndo());
    // Nothing is left to undo, so this call must stay silent: two recorded sets and two real undos
    // make the 4 signals.
    presenter.undo();
    EXPECT_EQ(undoChanged.count(), 4);

    // Brings back the first set, the clear of rows 1 and 4, and leaves the reset waiting to be
    // redone.
    presenter.redo();
    EXPECT_EQ(Row(presenter, 4)->GetNewPath(), "");
    // Two sets, one undone: a new set drops it.
    presenter.select(2, 0);
    presenter.clear();
    EXPECT_FALSE(presenter.CanRedo());
    // Two undos take back the clear of row 2 and the first clear. That the history is then empty
    // shows the dropped reset is no longer in it.
    presenter.undo();
    presenter.undo();
    EXPECT_FALSE(presenter.CanUndo());
    EXPECT_EQ(Column(presenter, NewPath), Column(presenter, OldPath));
}

TEST_F(ResourceManagerProxyTest, NothingSelectedRecordsNothing)
{
    const std::unique_ptr<UsedFilesScene> scene = FiveFiles();
    ResourceManagerProxy presenter(nullptr, {}, scene.get());
    // An empty change set from either call would make CanUndo true at the end.
    presenter.reset();
    presenter.clear();
    // With no row or with two rows no dialog opens.
    presenter.changeFile();
    presenter.select(0, 0);
    presenter.select(1, Control);
    presenter.changeFile();
    EXPECT_FALSE(presenter.CanUndo());
}

TEST_F(ResourceManagerProxyTest, NewPathWrittenByQmlKeepsTheStatusSetNewPathRecomputesIt)
{
    WritePicture("b.png", Qt::green);
    const std::unique_ptr<UsedFilesScene> scene = FiveFiles();
    ResourceManagerProxy presenter(nullptr, {}, scene.get());
    // Row 0 is a.png, which has no file, while the proposed b.png has one. The status therefore
    // tells whether it was worked out again for the new path.
    ResourceImage* row = Row(presenter, 0);
    ASSERT_FALSE(row->GetStatus());
    QSignalSpy changed(row, &ResourceImage::changed);

    // Goes through the property system, as a QML binding would, and not through SetNewPath.
    row->setProperty("newPath", File("b.png"));
    EXPECT_FALSE(row->GetStatus());
    // The same text again emits nothing, so the count stays at 1.
    row->setProperty("newPath", File("b.png"));
    EXPECT_EQ(changed.count(), 1);
    // The row already holds this path, yet the call must check the file and emit once more.
    row->SetNewPath(File("b.png"));
    EXPECT_TRUE(row->GetStatus());
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(ResourceManagerProxyTest, PreviewIsReadOncePerPath)
{
    WritePicture("b.png", Qt::green);
    const std::unique_ptr<UsedFilesScene> scene = FiveFiles();
    ResourceManagerProxy presenter(nullptr, {}, scene.get());
    const QString first = Row(presenter, 1)->GetPreview();
    ASSERT_TRUE(first.startsWith("data:image/png;base64,"));
    EXPECT_EQ(Row(presenter, 0)->GetPreview(), "");

    // Both files now differ from what the rows read: b.png has another colour and a.png exists.
    // Unchanged answers show that the first result is kept, the empty one included.
    WritePicture("b.png", Qt::blue);
    WritePicture("a.png", Qt::blue);
    EXPECT_EQ(Row(presenter, 1)->GetPreview(), first);
    EXPECT_EQ(Row(presenter, 0)->GetPreview(), "");
}

TEST_F(ResourceManagerProxyTest, AcceptHandsOnlyChangedRowsToTheDocument)
{
    const std::unique_ptr<UsedFilesScene> scene = FiveFiles();
    ResourceManagerProxy presenter(nullptr, {}, scene.get());
    // With no row changed, accept must not reach the scene even with an empty map.
    presenter.accept();
    EXPECT_TRUE(scene->renames.isEmpty());

    presenter.select(3, 0);
    presenter.clear();
    // Resetting row 0 records a change set but leaves the row with its own name, so the map handed
    // over holds d.png alone, with an empty new name.
    presenter.select(0, 0);
    presenter.reset();
    presenter.accept();
    ASSERT_EQ(scene->renames.size(), 1);
    EXPECT_EQ(scene->renames[0], (QMap<QString, QString>{{File("d.png"), ""}}));
    // The rows and their history stay.
    EXPECT_TRUE(presenter.CanUndo());
    // The remaining selection is row 0, from the last click.
    EXPECT_EQ(presenter.GetSelectionCount(), 1);
}

TEST_F(ResourceManagerProxyTest, FailingRenameShowsOneErrorBoxAndKeepsTheRows)
{
    const std::unique_ptr<UsedFilesScene> scene = FiveFiles();
    scene->failure = "Unable to rename the references";
    ResourceManagerProxy presenter(nullptr, {}, scene.get());
    presenter.select(2, 0);
    presenter.clear();
    QString boxes;
    {
        // The capture lives just around accept, and its text is copied out before the block ends.
        StandardErrorCapture errors;
        presenter.accept();
        boxes = errors.Text();
    }
    EXPECT_EQ(boxes.count("Mivo: "), 1) << boxes.toStdString();
    EXPECT_TRUE(boxes.contains("Mivo: Error\n\nUnable to rename the references\n")) << boxes.toStdString();
    // After the failure the proposal and its history are still there.
    EXPECT_EQ(Row(presenter, 2)->GetNewPath(), "");
    EXPECT_TRUE(presenter.CanUndo());
}

// On a real document: the renaming is one undo step that one undo takes back.
TEST(ResourceManagerDocumentTest, AcceptPushesOneUndoStepOnlyWhenARowChanged)
{
    std::unique_ptr<ICoreInstance> document = CreateDocument();
    ASSERT_NE(document, nullptr);
    IScene* scene = document->GetScene();
    IFileNameParameter* background =
        scene->GetProperties()->GetBackgroundColorParameter()->GetTexture()->GetFileNameParameter();
    background->SetValue("/nowhere/back.png");
    QUndoStack* undo = scene->GetUndoStack();
    // Counted after the background is set, so that edit's own step does not enter the comparison.
    const int steps = undo->count();
    ResourceManagerProxy presenter(nullptr, {}, scene);
    // The scene may list other files too, so the row is looked up by path; -1 means not found and
    // stops the test before it is used as an index.
    int backgroundRow = -1;
    for (int i = 0; i < presenter.GetImages().size(); ++i) {
        if (Row(presenter, i)->GetOldPath() == "/nowhere/back.png")
            backgroundRow = i;
    }
    ASSERT_GE(backgroundRow, 0);

    presenter.accept();
    EXPECT_EQ(undo->count(), steps);

    // Cleared and taken back, the row proposes its own name again. Accept looks at that result,
    // not at the calls made, and pushes nothing.
    presenter.select(backgroundRow, 0);
    presenter.clear();
    presenter.undo();
    presenter.accept();
    EXPECT_EQ(undo->count(), steps);

    // The redo empties the proposed name again, so this accept does have a change to push.
    presenter.redo();
    presenter.accept();
    ASSERT_EQ(undo->count(), steps + 1);
    EXPECT_EQ(undo->text(undo->count() - 1), "Update file names");
    EXPECT_EQ(background->GetValue(), "");
    // This is the document's stack, not the presenter's own undo, and it must restore the file
    // name in the scene.
    undo->undo();
    EXPECT_EQ(background->GetValue(), "/nowhere/back.png");
}
