#include "DocumentsFixture.h"

#include "ICoreInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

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
    // No case reads the lighting, the floor or the view's pictures.
    MainWidgetSaveTest() { m_bLightDocuments = true; }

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
    const QString temporary = tab->GetPendingSave()->temporary;
    EXPECT_EQ(QFileInfo(temporary).absolutePath(), Path("a"));
    EXPECT_TRUE(QFileInfo(temporary).fileName().startsWith("house~tmp")) << temporary.toStdString();
    EXPECT_EQ(QFileInfo(temporary).suffix(), "mivoScene");
    // The document's file is the target all along.
    EXPECT_EQ(tab->GetDocument()->GetFileName(), target);
    EXPECT_EQ(RecentFiles().value(0), target);

    ASSERT_TRUE(WaitUntil([&] { return tab->GetPendingSave() == nullptr; }));
    EXPECT_EQ(SceneNodeNames(target), QStringList({"Saved", "house", "house mesh"}));
    EXPECT_EQ(QDir(Path("a")).entryList(QDir::Files), QStringList({"house.mivoScene"}));
    EXPECT_EQ(tab->GetDocument()->GetFileName(), target);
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
        StartAfresh();
    }
}

TEST_F(MainWidgetSaveTest, FailedSaveLeavesTheTargetAndTheModifiedMark)
{
    const struct
    {
        const char* name;
        const char* target;
        bool told;
    } rows[] = {
        // The writer cannot make its file where a folder stands.
        {"writer failed", "a/house.mivoScene", false},
        // Nor can the written file replace a folder: both stay, and the user is told.
        {"replacement failed", "a/folder.mivoScene", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        DocumentTab* tab = OpenChanged("a/house.mivoScene", "Changed");
        ASSERT_NE(tab, nullptr);
        const QString target = Path(row.target);
        const QString base = QFileInfo(target).completeBaseName();
        const QByteArray before = Contents(target);
        std::atomic<bool> replaced{false};
        QMetaObject::Connection hook;
        if (row.told) {
            ASSERT_TRUE(QDir().mkpath(target));
        } else {
            // On the worker, at the writer's first progress: a folder takes the place of its temporary file.
            hook = QObject::connect(
                tab->GetDocument(), &ICoreInstance::updateProgress, tab->GetDocument(),
                [&replaced, folder = Path("a"), base] {
                    if (replaced.exchange(true))
                        return;
                    for (const QString& name : QDir(folder).entryList({base + "~tmp*"}, QDir::Files)) {
                        QFile::remove(folder + "/" + name);
                        QDir(folder).mkdir(name);
                    }
                },
                Qt::DirectConnection);
        }
        ModalAnswers answers({ModalAnswers::Press(QMessageBox::Ok)});

        m_pWidget->saveFile(target, false);
        ASSERT_TRUE(WaitUntil([&] { return tab->GetPendingSave() == nullptr; }));
        QObject::disconnect(hook);

        if (row.told) {
            ASSERT_EQ(answers.Shown().size(), 1u);
            EXPECT_EQ(answers.Shown()[0].text, "Scene saving error\n\nCan't write file '" + target + "'");
            EXPECT_TRUE(QFileInfo(target).isDir());
            // The written file keeps the work.
            const QStringList written = QDir(Path("a")).entryList({base + "~tmp*"}, QDir::Files);
            ASSERT_EQ(written.size(), 1) << written.join(", ").toStdString();
            EXPECT_EQ(SceneNodeNames(Path("a/" + written[0])), QStringList({"Changed", "house", "house mesh"}));
        } else {
            EXPECT_TRUE(replaced);
            EXPECT_EQ(Contents(target), before);
        }
        EXPECT_EQ(UndoSteps(tab), 1);
        EXPECT_TRUE(m_pWindow->isWindowModified());
        StartAfresh();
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
        StartAfresh();
    }
}

// Closing waits for a running save to end and replace its file: no question about what it saved, and no temporary
// file left beside the target.
TEST_F(MainWidgetSaveTest, ClosingWhileTheSaveRunsWaitsForItsEnd)
{
    enum eClose
    {
        Tab,
        AllDocuments,
        // A quit that bypassed the window's close event.
        Widget,
    };
    const struct
    {
        const char* name;
        eClose close;
    } rows[] = {{"tab", Tab}, {"all documents", AllDocuments}, {"widget destroyed", Widget}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        DocumentTab* tab = OpenChanged("a/house.mivoScene", "Saved");
        ASSERT_NE(tab, nullptr);
        const QString target = Path("a/house.mivoScene");
        ModalAnswers answers({ModalAnswers::Press(QMessageBox::No)});
        {
            SaveEndHold hold(tab->GetDocument());
            ASSERT_TRUE(m_pWidget->saveFile(target, false));
            ASSERT_TRUE(WaitUntil([&] { return hold.IsHeld(); }));
            // Runs once the close waits, from the event loop.
            QMetaObject::invokeMethod(
                m_pWidget, [&hold] { hold.Release(); }, Qt::QueuedConnection);
            switch (row.close) {
            case Tab:
                EXPECT_TRUE(m_pWidget->close());
                break;
            case AllDocuments:
                EXPECT_TRUE(m_pWidget->CloseAllDocuments());
                break;
            case Widget:
                m_pWindow.reset();
                m_pWidget = nullptr;
                break;
            }
        }

        if (m_pWidget) {
            EXPECT_EQ(m_pWidget->GetDocuments().GetTabCount(), 0);
        }
        EXPECT_TRUE(answers.Shown().empty());
        EXPECT_EQ(SceneNodeNames(target), QStringList({"Saved", "house", "house mesh"}));
        EXPECT_EQ(QDir(Path("a")).entryList(QDir::Files), QStringList({"house.mivoScene"}));
        StartAfresh();
    }
}

// Each save writes a file of its own: two tabs of one file saving at once, or one tab saving twice.
TEST_F(MainWidgetSaveTest, EachSaveHasATemporaryFileOfItsOwn)
{
    DocumentTab* first = OpenChanged("a/house.mivoScene", "First");
    DocumentTab* second = Open(Path("a/house.mivoScene"), false);
    ASSERT_TRUE(first && second);
    Change(second, "Second");
    const QString target = Path("a/house.mivoScene");

    // No event runs in between: neither save has completed when the other starts.
    m_pWidget->activateTab(first->GetUuid());
    ASSERT_TRUE(m_pWidget->saveFile(target, false));
    m_pWidget->activateTab(second->GetUuid());
    ASSERT_TRUE(m_pWidget->saveFile(target, false));
    ASSERT_TRUE(first->GetPendingSave() && second->GetPendingSave());
    QStringList temporaries{first->GetPendingSave()->temporary, second->GetPendingSave()->temporary};
    ASSERT_TRUE(WaitUntil([&] { return !first->GetPendingSave() && !second->GetPendingSave(); }));
    Change(second, "Third");
    ASSERT_TRUE(m_pWidget->saveFile(target, false));
    ASSERT_NE(second->GetPendingSave(), nullptr);
    temporaries.append(second->GetPendingSave()->temporary);
    ASSERT_TRUE(WaitUntil([&] { return !second->GetPendingSave(); }));

    EXPECT_EQ(QSet<QString>(temporaries.begin(), temporaries.end()).size(), 3) << temporaries.join(", ").toStdString();
    EXPECT_EQ(SceneNodeNames(target), QStringList({"Third", "Second", "house", "house mesh"}));
    EXPECT_EQ(QDir(Path("a")).entryList(QDir::Files), QStringList({"house.mivoScene"}));
    EXPECT_EQ(first->GetDocument()->GetFileName(), target);
    EXPECT_EQ(second->GetDocument()->GetFileName(), target);
}
