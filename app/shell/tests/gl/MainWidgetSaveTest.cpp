#include "DocumentsFixture.h"

#include "ICoreInstance.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

// Holds the document's save on its worker once the writer has let go of the document (its last progress, 1), before
// the worker reports the end, until Release or the hold's end.
class SaveEndHold
{
public:
    explicit SaveEndHold(ICoreInstance* document) : m_state(std::make_shared<sState>())
    {
        m_connection = QObject::connect(
            document, &ICoreInstance::updateProgress, document,
            [state = m_state](float progress) {
                if (progress < 1.0f)
                    return;
                std::unique_lock<std::mutex> lock(state->mutex);
                state->held = true;
                state->changed.wait(lock, [&] { return state->released; });
            },
            Qt::DirectConnection);
    }
    ~SaveEndHold()
    {
        QObject::disconnect(m_connection);
        Release();
    }

    bool IsHeld() const
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->held;
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->released = true;
        m_state->changed.notify_all();
    }

private:
    // Shared with the worker, which may still be inside the hold as the test ends.
    struct sState
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool held = false;
        bool released = false;
    };
    std::shared_ptr<sState> m_state;
    QMetaObject::Connection m_connection;
};

class MainWidgetSaveTest : public DocumentsFixture
{
protected:
    QStringList RecentFiles() const
    {
        return m_pContext->GetSettings()->GetValue("recentFiles", QStringList()).toStringList();
    }
};

} // namespace

TEST_F(MainWidgetSaveTest, WritesATemporaryFileThatThenReplacesTheTarget)
{
    DocumentTab* tab = OpenChanged("a/house.mivoScene", "Saved");
    ASSERT_NE(tab, nullptr);
    const QString target = Path("a/house.mivoScene");
    ASSERT_TRUE(m_pWindow->isWindowModified());

    EXPECT_TRUE(m_pWidget->saveFile(target, false));
    ASSERT_NE(tab->GetPendingSave(), nullptr);
    EXPECT_EQ(tab->GetPendingSave()->target, target);
    EXPECT_EQ(tab->GetPendingSave()->temporary, Path("a/house~tmp.mivoScene"));
    EXPECT_EQ(RecentFiles().value(0), target);

    ASSERT_TRUE(WaitUntil([&] { return tab->GetPendingSave() == nullptr; }));
    EXPECT_EQ(SceneNodeNames(target), QStringList({"Saved", "house", "house mesh"}));
    EXPECT_FALSE(QFileInfo::exists(Path("a/house~tmp.mivoScene")));
    EXPECT_EQ(UndoSteps(tab), 0);
    EXPECT_FALSE(m_pWindow->isWindowModified());
    EXPECT_EQ(tab->GetFilePath(), target);
}

TEST_F(MainWidgetSaveTest, ForeignSuffixOrSaveAsAsksForTheNameAndACancelChangesNothing)
{
    DocumentTab* tab = OpenChanged("a/house.mivoScene", "Changed");
    ASSERT_NE(tab, nullptr);
    const QStringList recent = RecentFiles();
    const struct
    {
        const char* path;
        bool saveAs;
    } rows[] = {{"a/house.MIVOSCENE", false}, {"a/x.obj", false}, {"a/house.mivoScene", true}, {nullptr, false}};
    for (const auto& row : rows) {
        const QString path = row.path ? Path(row.path) : QString();
        SCOPED_TRACE(path.toStdString());
        ModalAnswers answers({ModalAnswers::Reject()});

        EXPECT_FALSE(m_pWidget->saveFile(path, row.saveAs));

        ASSERT_EQ(answers.Shown().size(), 1u);
        EXPECT_EQ(answers.Shown()[0].caption, "Save As");
        EXPECT_EQ(answers.Shown()[0].nameFilters, QStringList{"Mivo files (*.mivoScene)"});
        EXPECT_EQ(tab->GetTitle(), "house");
        EXPECT_EQ(tab->GetFilePath(), Path("a/house.mivoScene"));
        EXPECT_EQ(tab->GetPendingSave(), nullptr);
        EXPECT_EQ(RecentFiles(), recent);
        EXPECT_EQ(UndoSteps(tab), 1);
    }

    // The answer of the dialog is where the document goes.
    const QString chosen = Path("a/chosen.mivoScene");
    ModalAnswers answers({ModalAnswers::Choose(chosen)});
    EXPECT_TRUE(m_pWidget->saveFile(Path("a/x.obj"), false));
    EXPECT_EQ(tab->GetTitle(), "chosen");
    ASSERT_TRUE(WaitUntil([&] { return tab->GetPendingSave() == nullptr; }));
    EXPECT_EQ(SceneNodeNames(chosen), QStringList({"Changed", "house", "house mesh"}));
    EXPECT_FALSE(QFileInfo::exists(Path("a/x.mivoScene")));
}

TEST_F(MainWidgetSaveTest, SavesAtOnceOrATabSwitchKeepEachDocumentsOwnFileAndUndo)
{
    const struct
    {
        const char* name;
        bool bothSave;
    } rows[] = {{"two saves", true}, {"tab switch", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        DocumentTab* first = OpenChanged("one/first.mivoScene", "Changed first");
        DocumentTab* second = OpenChanged("two/second.mivoScene", "Changed second");
        ASSERT_TRUE(first && second);
        const QByteArray secondBefore = Contents(Path("two/second.mivoScene"));

        // No event runs in between: neither save has completed when the next step comes.
        m_pWidget->activateTab(first->GetUuid());
        ASSERT_TRUE(m_pWidget->saveFile(first->GetFilePath(), false));
        m_pWidget->activateTab(second->GetUuid());
        if (row.bothSave) {
            ASSERT_TRUE(m_pWidget->saveFile(second->GetFilePath(), false));
        }
        ASSERT_TRUE(WaitUntil([&] { return !first->GetPendingSave() && !second->GetPendingSave(); }));

        EXPECT_EQ(SceneNodeNames(Path("one/first.mivoScene")), QStringList({"Changed first", "first", "first mesh"}));
        EXPECT_EQ(UndoSteps(first), 0);
        if (row.bothSave) {
            EXPECT_EQ(SceneNodeNames(Path("two/second.mivoScene")),
                      QStringList({"Changed second", "second", "second mesh"}));
            EXPECT_EQ(UndoSteps(second), 0);
        } else {
            EXPECT_EQ(Contents(Path("two/second.mivoScene")), secondBefore);
            EXPECT_EQ(UndoSteps(second), 1);
            EXPECT_TRUE(m_pWindow->isWindowModified());
        }
        EXPECT_FALSE(QFileInfo::exists(Path("one/first~tmp.mivoScene")));
        EXPECT_FALSE(QFileInfo::exists(Path("two/second~tmp.mivoScene")));
        DestroyWidget();
        MakeWidget();
    }
}

TEST_F(MainWidgetSaveTest, FailedSaveLeavesTheTargetAndTheModifiedMark)
{
    const struct
    {
        const char* name;
        const char* folder;
        const char* target;
        bool told;
    } rows[] = {
        // The writer cannot make its file where a folder stands.
        {"writer failed", "a/house~tmp.mivoScene", "a/house.mivoScene", false},
        // Nor can the written file replace a folder: both stay, and the user is told.
        {"replacement failed", "a/folder.mivoScene", "a/folder.mivoScene", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        DocumentTab* tab = OpenChanged("a/house.mivoScene", "Changed");
        ASSERT_NE(tab, nullptr);
        const QString target = Path(row.target);
        ASSERT_TRUE(QDir().mkpath(Path(row.folder)));
        const QByteArray before = Contents(target);
        ModalAnswers answers({ModalAnswers::Press(QMessageBox::Ok)});

        m_pWidget->saveFile(target, false);
        ASSERT_TRUE(WaitUntil([&] { return tab->GetPendingSave() == nullptr; }));

        if (row.told) {
            ASSERT_EQ(answers.Shown().size(), 1u);
            EXPECT_EQ(answers.Shown()[0].text, "Scene saving error\n\nCan't write file '" + target + "'");
            EXPECT_TRUE(QFileInfo(target).isDir());
            EXPECT_EQ(SceneNodeNames(Path("a/folder~tmp.mivoScene")), QStringList({"Changed", "house", "house mesh"}));
        } else {
            EXPECT_EQ(Contents(target), before);
        }
        EXPECT_EQ(UndoSteps(tab), 1);
        EXPECT_TRUE(m_pWindow->isWindowModified());
        DestroyWidget();
        MakeWidget();
    }
}

// The core refuses a second save while the first runs; the first still replaces its target.
TEST_F(MainWidgetSaveTest, RefusedSecondSaveLeavesTheFirstToFinish)
{
    DocumentTab* tab = OpenChanged("a/house.mivoScene", "Saved");
    ASSERT_NE(tab, nullptr);
    const QString target = Path("a/house.mivoScene");
    std::atomic<bool> held;
    std::atomic<bool>& release = HoldSave(tab, held);
    ModalAnswers answers({ModalAnswers::Press(QMessageBox::Ok)});

    bool saved = false;
    // Queued after the widget's own handler of the same signal.
    QObject::connect(tab->GetDocument(), &ICoreInstance::sceneSavingDone, m_pWidget, [&saved] { saved = true; });

    ASSERT_TRUE(m_pWidget->saveFile(target, false));
    ASSERT_TRUE(WaitUntil([&] { return held.load(); }));
    m_pWidget->saveFile(target, false);
    release = true;
    ASSERT_TRUE(WaitUntil([&] { return saved; }));

    ASSERT_EQ(answers.Shown().size(), 1u);
    EXPECT_TRUE(answers.Shown()[0].text.contains("Another load or save is in progress"))
        << answers.Shown()[0].text.toStdString();
    EXPECT_EQ(SceneNodeNames(target), QStringList({"Saved", "house", "house mesh"}));
    EXPECT_FALSE(QFileInfo::exists(Path("a/house~tmp.mivoScene")));
    EXPECT_EQ(tab->GetPendingSave(), nullptr);
    EXPECT_EQ(UndoSteps(tab), 0);
}

// The writer has let go of the document before the save reports its end: what the user does in between is not in the
// file, and the document stays modified with its history, whatever the stack's position then.
TEST_F(MainWidgetSaveTest, ChangesOnceTheWriterLetGoStayUnsaved)
{
    const struct
    {
        const char* name;
        std::function<void(DocumentTab*)> change;
    } rows[] = {
        {"new step", [](DocumentTab* tab) { Change(tab, "Unsaved"); }},
        // Back to the position the file had before this save.
        {"undo", [](DocumentTab* tab) { tab->GetScene()->GetUndoStack()->undo(); }},
        // Index and count as the save began.
        {"undo and new step",
         [](DocumentTab* tab) {
             tab->GetScene()->GetUndoStack()->undo();
             Change(tab, "Unsaved");
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        DocumentTab* tab = OpenChanged("a/house.mivoScene", "Saved");
        ASSERT_NE(tab, nullptr);
        const QString target = Path("a/house.mivoScene");
        QUndoStack* stack = tab->GetScene()->GetUndoStack();
        {
            SaveEndHold hold(tab->GetDocument());
            ASSERT_TRUE(m_pWidget->saveFile(target, false));
            ASSERT_TRUE(WaitUntil([&] { return hold.IsHeld(); }));
            row.change(tab);
        }
        ASSERT_TRUE(WaitUntil([&] { return tab->GetPendingSave() == nullptr; }));

        EXPECT_EQ(SceneNodeNames(target), QStringList({"Saved", "house", "house mesh"}));
        EXPECT_GE(stack->count(), 1);
        EXPECT_FALSE(stack->isClean());
        EXPECT_TRUE(m_pWindow->isWindowModified());
        // Every position differs from the file now.
        while (stack->canUndo())
            stack->undo();
        EXPECT_FALSE(stack->isClean());
        DestroyWidget();
        MakeWidget();
    }
}
