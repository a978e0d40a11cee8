/*
 * Opens, imports and saves documents in the real main widget and checks tabs, titles, recent
 * files, error boxes and the time when a document's presenters appear. To look at a load halfway,
 * the tests register a reader whose first step stops on the worker thread until it is released.
 * Such a test resets the reader's flags, opens the file, waits for the `waiting` flag, makes its
 * checks, sets `released` and waits until the tab has presenters. Boxes are answered by
 * ModalAnswers, and the list of recent files is read from and written to the settings.
 */
#include "DocumentsFixture.h"

#include "ClassKeys.h"
#include "Exceptions.h"
#include "IModelLoader.h"
#include "IModelLoaderSteps.h"
#include "IModelLoadersRegistry.h"
#include "NodeInfo.h"

#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <stdexcept>

namespace {

// A stepwise reader of "*.shellsteps" files in two steps; it reads nothing from the file. Step 0 adds the plain
// node "Loaded" under the root, selects it when told to and waits until the test releases it; step 1 throws when
// told to. A file named "broken" breaks the reader as soon as it is asked. Runs on the load's worker.
class WaitingStepsReader : public IModelLoader, public IModelLoaderSteps
{
    Q_OBJECT
    Q_INTERFACES(IModelLoaderSteps)

public:
    // Static, because the reader is made from its registered class and a test has no object to
    // talk to. Atomic, because the test's thread and the load's worker both use them.
    static inline std::atomic<bool> selects{false};
    static inline std::atomic<bool> fails{false};
    static inline std::atomic<bool> waiting{false};
    static inline std::atomic<bool> released{false};

    // To be called before the load starts. The TearDown of the test before leaves `released` at
    // true, and with that the next load would run through without waiting.
    static void Reset(bool select, bool fail)
    {
        selects = select;
        fails = fail;
        waiting = false;
        released = false;
    }

    bool CanLoad(const sModelLoadingContext& context) override
    {
        const QFileInfo file(context.fileName);
        // Checked before the suffix, so "broken.shellsteps" throws instead of being accepted. The
        // exception is a plain standard one, unlike the Exception of the second step, so both
        // kinds are tried.
        if (file.baseName() == QLatin1String("broken"))
            throw std::runtime_error("Reader broke");
        return file.suffix() == QLatin1String("shellsteps");
    }
    bool NeedsCameraFit() override { return false; }
    // Keeps the scene for DoStep, which is not given it. The reader does not own it.
    void Open(sModelLoadingContext&, IScene* scene) override { m_pScene = scene; }
    int GetStepsCount() override { return 2; }
    // Step 1 does nothing unless it is to fail, and by then "Loaded" is in the scene, so a failure
    // comes after the document has changed.
    void DoStep(sModelLoadingContext&, int index, IMaterialCreator*) override
    {
        if (index == 1) {
            if (fails)
                throw Exception(QStringLiteral("Step failed."));
            return;
        }
        INode* node = m_pScene->GetRootNode()->CreateChildNode(QStringLiteral("Loaded"), SceneElementNode, true);
        if (selects)
            m_pScene->SetSelection({node}, SelectionReplace);
        // Set only after the node is made and selected, so a test that sees the flag knows both
        // are done. The worker then checks every millisecond whether it may go on, which leaves
        // the test's thread free to run its event loop.
        waiting = true;
        while (!released)
            QThread::msleep(1);
    }
    void LoadNodesFromData(INode*, IScene*, const QByteArray&) override {}

private:
    IScene* m_pScene = nullptr;
};

class MainWidgetDocumentsTest : public DocumentsFixture
{
protected:
    void SetUp() override
    {
        DocumentsFixture::SetUp();
        // The static variable makes this run once per program, in the first test's SetUp, so the
        // same key is not registered again for later tests. The key must be the same in both
        // calls, as it joins the loader's entry to the class.
        static const bool registered = [this] {
            RegisterClassKey<WaitingStepsReader>("models.loading.shellTestSteps");
            m_pContext->GetModelLoadersRegistry()->RegisterLoader(
                {"models.loading.shellTestSteps", "Shell test steps", {"shellsteps"}});
            return true;
        }();
        ASSERT_TRUE(registered);
    }

    void TearDown() override
    {
        // A load the test left waiting ends before its document goes.
        WaitingStepsReader::released = true;
        DocumentsFixture::TearDown();
    }

    // A tab whose load waits in the reader's first step.
    DocumentTab* OpenWaiting(bool select, bool fail)
    {
        // The flags are set before the file is opened, since the worker may reach the first step
        // at any time after that.
        WaitingStepsReader::Reset(select, fail);
        const QString path = Path("waiting.shellsteps");
        // Creates an empty file: a path without a file would make no tab, and the reader needs
        // nothing but the name.
        QFile(path).open(QIODevice::WriteOnly);
        DocumentTab* tab = Open(path, true);
        EXPECT_NE(tab, nullptr);
        // On return the worker stands in step 0 and the document is still loading.
        EXPECT_TRUE(WaitUntil([] { return WaitingStepsReader::waiting.load(); }));
        return tab;
    }

    // Every presenter name reads null, or every one the stand-ins fill is set.
    void ExpectPresentersPublished(bool published) const
    {
        for (const QString& name : PresenterNames()) {
            // No animation is current right after an attach.
            if (published && name == "currentAnimation")
                continue;
            // Works in both directions: a name must be null exactly when nothing is published, so
            // a leftover fails as well as a missing one.
            EXPECT_EQ(IsNullObject(Published(name)), !published) << name.toStdString();
        }
    }

    // The newest file comes first.
    QStringList RecentFiles() const
    {
        return m_pContext->GetSettings()->GetValue("recentFiles", QStringList()).toStringList();
    }
    void SetRecentFiles(const QStringList& files) { m_pContext->GetSettings()->SetValue("recentFiles", files); }
};

} // namespace

// Moving between tabs needs at least two of them, so both actions stay off with one document and
// come on with the second.
TEST_F(MainWidgetDocumentsTest, NewDocumentIsUntitledAndTabNavigationNeedsTwo)
{
    QAction* previous = Action("Show Previous Tab");
    QAction* next = Action("Show Next Tab");
    ASSERT_TRUE(previous && next);

    // An empty path makes a new document. The answer is false although a tab appears.
    EXPECT_FALSE(m_pWidget->openFile(QString(), true));
    ASSERT_EQ(m_pWidget->GetDocuments().GetTabCount(), 1);
    EXPECT_EQ(m_pWidget->GetDocuments().GetTab(0)->GetTitle(), "Untitled");
    EXPECT_EQ(m_pWidget->GetDocuments().GetTab(0)->GetFilePath(), "");
    EXPECT_FALSE(previous->isEnabled());
    EXPECT_FALSE(next->isEnabled());

    NewDocument();
    EXPECT_TRUE(previous->isEnabled());
    EXPECT_TRUE(next->isEnabled());
}

// With false as the second argument openFile waits, and its answer tells whether the load
// succeeded.
TEST_F(MainWidgetDocumentsTest, WaitedOpenReturnsTheLoadsResult)
{
    const QString good = WriteSceneFile("good.mivoScene", "Group");
    const QString damaged = Path("damaged.mivoScene");
    {
        // The block ends the QFile's life, which writes its contents out and closes it before the
        // widget opens the same path.
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a scene");
    }
    ModalAnswers answers({ModalAnswers::Press(QMessageBox::Ok)});

    EXPECT_TRUE(m_pWidget->openFile(good, false));
    EXPECT_EQ(m_pWidget->GetDocuments().GetTab(0)->GetTitle(), "good");
    EXPECT_EQ(m_pWidget->GetDocuments().GetTab(0)->GetFilePath(), good);
    EXPECT_FALSE(m_pWidget->openFile(damaged, false));
    // The failed open keeps its tab, next to the one of the good file.
    EXPECT_EQ(m_pWidget->GetDocuments().GetTabCount(), 2);
    // The failure also reaches the user, once the event loop delivers it.
    ASSERT_TRUE(WaitUntil([&] { return !answers.Shown().empty(); }));
    EXPECT_TRUE(answers.Shown()[0].text.startsWith("Scene loading error\n\n")) << answers.Shown()[0].text.toStdString();
}

TEST_F(MainWidgetDocumentsTest, MissingFileMakesNoTabAndLeavesTheRecentFiles)
{
    const QString missing = Path("missing.mivoScene");
    // The missing path stands in the middle, so the test also shows that the entries around it
    // stay in order.
    SetRecentFiles({"/elsewhere/a.mivoScene", missing, "/elsewhere/b.mivoScene"});
    ModalAnswers answers({ModalAnswers::Press(QMessageBox::Ok)});

    EXPECT_FALSE(m_pWidget->openFile(missing, true));

    EXPECT_EQ(m_pWidget->GetDocuments().GetTabCount(), 0);
    // The box has been shown by the time openFile returns, so no waiting is needed.
    ASSERT_EQ(answers.Shown().size(), 1u);
    EXPECT_EQ(answers.Shown()[0].caption, "Error");
    EXPECT_EQ(answers.Shown()[0].text, "Unable to open file\n" + missing);
    EXPECT_EQ(RecentFiles(), QStringList({"/elsewhere/a.mivoScene", "/elsewhere/b.mivoScene"}));
}

// Opening such a scene gives a document without a file of its own. It therefore does not enter the
// recent files, and saving asks for a name instead of writing into the resources.
TEST_F(MainWidgetDocumentsTest, SceneOfTheResourcesFolderIsUntitledAndAsksForANameOnSave)
{
    const QString ball = m_pContext->GetResourcesFolder().absoluteFilePath("Preview/Ball.mivoScene");
    ASSERT_TRUE(QFileInfo::exists(ball));
    SetRecentFiles({"/elsewhere/a.mivoScene"});

    DocumentTab* tab = Open(ball, false);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->GetTitle(), "Untitled");
    EXPECT_EQ(tab->GetFilePath(), "");
    EXPECT_EQ(RecentFiles(), QStringList({"/elsewhere/a.mivoScene"}));

    // Rejecting the dialog gives up the save, and the document stays without a file.
    ModalAnswers answers({ModalAnswers::Reject()});
    Action("Save")->trigger();
    ASSERT_EQ(answers.Shown().size(), 1u);
    EXPECT_EQ(answers.Shown()[0].caption, "Save As");
    EXPECT_EQ(tab->GetFilePath(), "");
}

// Covers a new file pushing out the oldest entry and a listed file moving up without a second
// entry.
TEST_F(MainWidgetDocumentsTest, RecentFilesKeepFiftyAndMoveAListedFileToTheFront)
{
    QStringList fifty;
    for (int i = 0; i < 50; ++i)
        fifty.append(QStringLiteral("/elsewhere/%1.mivoScene").arg(i));
    const QString first = WriteSceneFile("first.mivoScene", "First");
    const QString listed = WriteSceneFile("listed.mivoScene", "Listed");

    SetRecentFiles(fifty);
    ASSERT_TRUE(m_pWidget->openFile(first, false));
    // The new file goes to the front and entries 0 to 48 follow, which makes 50. Entry 49, the
    // oldest, drops out.
    EXPECT_EQ(RecentFiles(), QStringList{first} + fifty.mid(0, 49));

    QStringList withListed = fifty;
    withListed[25] = listed;
    SetRecentFiles(withListed);
    ASSERT_TRUE(m_pWidget->openFile(listed, false));
    // The file at 25 moves to the front, followed by 0 to 24 and 26 to 49: 1 + 25 + 24 is again
    // 50.
    EXPECT_EQ(RecentFiles(), QStringList{listed} + fifty.mid(0, 25) + fifty.mid(26));
}

TEST_F(MainWidgetDocumentsTest, OpenRecentListsThePathsThenClearMenu)
{
    QAction* recentEntry = Action("Open Recent");
    ASSERT_TRUE(recentEntry && recentEntry->menu());
    QMenu* recent = recentEntry->menu();
    const QString scene = WriteSceneFile("scene.mivoScene", "Group");
    SetRecentFiles({scene, "/elsewhere/b.mivoScene"});

    // The menu is filled when it is about to show, so the signal is sent by hand and no menu has
    // to open.
    emit recent->aboutToShow();
    QList<QAction*> entries = recent->actions();
    // Two paths, a separator and "Clear Menu".
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0]->text(), scene);
    EXPECT_EQ(entries[0]->toolTip(), scene);
    EXPECT_EQ(entries[1]->text(), "/elsewhere/b.mivoScene");
    EXPECT_TRUE(entries[2]->isSeparator());
    EXPECT_EQ(entries[3]->text(), "Clear Menu");
    EXPECT_TRUE(entries[3]->isEnabled());

    entries[0]->trigger();
    ASSERT_EQ(m_pWidget->GetDocuments().GetTabCount(), 1);
    EXPECT_EQ(m_pWidget->GetDocuments().GetTab(0)->GetFilePath(), scene);

    // The menu was not filled again since the list was fetched, so this is still the same action.
    entries[3]->trigger();
    EXPECT_EQ(RecentFiles(), QStringList());
    emit recent->aboutToShow();
    // Fetched anew, because filling the menu replaces its entries and the old pointers may no
    // longer be valid.
    entries = recent->actions();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_TRUE(entries[0]->isSeparator());
    EXPECT_EQ(entries[1]->text(), "Clear Menu");
    EXPECT_FALSE(entries[1]->isEnabled());
    // Ends the first load before the document goes.
    ASSERT_TRUE(WaitUntil([&] { return m_pWidget->GetDocuments().GetTab(0)->HasPresenters(); }));
}

// Until its first load ends a document is its worker's: nothing of it is published or read for a selection.
TEST_F(MainWidgetDocumentsTest, PresentersComeOnceTheFirstLoadEnds)
{
    const struct
    {
        const char* name;
        bool fails;
        const char* box;
    } rows[] = {{"loaded", false, nullptr}, {"failed", true, "Scene loading error\n\n"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ModalAnswers answers({ModalAnswers::Press(QMessageBox::Ok)});
        // The reader selects its node while the load is still running, the very moment at which
        // the widget must not read the selection.
        DocumentTab* tab = OpenWaiting(true, row.fails);
        ASSERT_NE(tab, nullptr);
        ASSERT_EQ(m_pWidget->GetCurrentTab(), tab);
        // Called by hand to stand for a selection change in the middle of the load; nothing may be
        // built or published from it.
        m_pWidget->onSelectionChanged();

        EXPECT_FALSE(tab->HasPresenters());
        EXPECT_EQ(tab->GetNodePresenter(), nullptr);
        EXPECT_TRUE(IsNullObject(Published("nodeModel")));
        ExpectPresentersPublished(false);

        WaitingStepsReader::released = true;
        ASSERT_TRUE(WaitUntil([&] { return tab->HasPresenters(); }));
        // Holds in both rows: a failed load still ends with a complete set of presenters.
        ExpectPresentersPublished(true);
        if (row.box) {
            // The presenters may be there before the box, so the test waits for it separately.
            ASSERT_TRUE(WaitUntil([&] { return !answers.Shown().empty(); }));
            EXPECT_TRUE(answers.Shown()[0].text.startsWith(row.box)) << answers.Shown()[0].text.toStdString();
            EXPECT_TRUE(answers.Shown()[0].text.contains("Step failed.")) << answers.Shown()[0].text.toStdString();
        } else {
            // The node the reader selected now has its panel.
            ASSERT_NE(tab->GetNodePresenter(), nullptr);
            EXPECT_EQ(tab->GetNodePresenter()->GetNode()->GetName(), "Loaded");
            EXPECT_FALSE(IsNullObject(Published("nodeModel")));
        }
        // The next row again begins without a tab.
        EXPECT_TRUE(m_pWidget->close());
    }
}

TEST_F(MainWidgetDocumentsTest, NewDocumentPublishesItsPresentersAtOnce)
{
    m_pWidget->openFile(QString(), true);
    ASSERT_EQ(m_pWidget->GetDocuments().GetTabCount(), 1);
    EXPECT_TRUE(m_pWidget->GetDocuments().GetTab(0)->HasPresenters());
    // The published names follow the current tab, so this one is made current before they are
    // read.
    m_pWidget->activateTab(m_pWidget->GetDocuments().GetTab(0)->GetUuid());
    ExpectPresentersPublished(true);
}

// A cancelled load is not an error: no box appears, and the node it had already added is not
// selected.
TEST_F(MainWidgetDocumentsTest, CancelledLoadShowsAndSelectsNothing)
{
    ModalAnswers answers;
    DocumentTab* tab = OpenWaiting(false, false);
    ASSERT_NE(tab, nullptr);
    // Cancelled while the worker waits in step 0. The reader does not look at the cancellation, so
    // it has to be released before the load can end.
    tab->GetDocument()->CancelProgress();
    WaitingStepsReader::released = true;
    ASSERT_TRUE(WaitUntil([&] { return tab->HasPresenters(); }));
    // Whatever the load left to select has been offered by now.
    QCoreApplication::processEvents();

    EXPECT_TRUE(answers.Shown().empty());
    EXPECT_TRUE(tab->GetScene()->GetSelection().empty());
}

TEST_F(MainWidgetDocumentsTest, LoadThatEndsBehindAnotherTabSelectsInItsOwnDocument)
{
    // The reader is told not to select anything, so a selection found later was made by the end of
    // the load.
    DocumentTab* loading = OpenWaiting(false, false);
    ASSERT_NE(loading, nullptr);
    DocumentTab* other = NewDocument();
    ASSERT_NE(other, nullptr);
    // Gives the current document a node that could be selected by mistake.
    other->GetScene()->GetRootNode()->CreateChildNode("Other", SceneElementNode, true);

    WaitingStepsReader::released = true;
    ASSERT_TRUE(WaitUntil([&] { return loading->HasPresenters(); }));
    QCoreApplication::processEvents();

    ASSERT_EQ(loading->GetScene()->GetSelection().size(), 1u);
    EXPECT_EQ((*loading->GetScene()->GetSelection().begin())->GetName(), "Loaded");
    EXPECT_TRUE(other->GetScene()->GetSelection().empty());
}

// Only one load or save may run in a document, and a save asked for during the load is refused at
// once.
TEST_F(MainWidgetDocumentsTest, SaveDuringALoadShowsTheCoreRefusal)
{
    DocumentTab* tab = OpenWaiting(false, false);
    ASSERT_NE(tab, nullptr);
    ModalAnswers answers({ModalAnswers::Press(QMessageBox::Ok)});

    m_pWidget->saveFile(Path("during.mivoScene"), false);

    ASSERT_EQ(answers.Shown().size(), 1u);
    EXPECT_EQ(answers.Shown()[0].caption, "Error");
    EXPECT_TRUE(answers.Shown()[0].text.contains("Another load or save is in progress"))
        << answers.Shown()[0].text.toStdString();
    // The refusal leaves no save behind to be carried out later.
    EXPECT_EQ(tab->GetPendingSave(), nullptr);
    WaitingStepsReader::released = true;
    ASSERT_TRUE(WaitUntil([&] { return tab->HasPresenters(); }));
    // Checked after the load has ended, which shows that the save was turned down and not just put
    // off.
    EXPECT_FALSE(QFileInfo::exists(Path("during.mivoScene")));
}

// The load never starts, so the tab stays with its empty document, complete and usable.
TEST_F(MainWidgetDocumentsTest, UnsupportedFileLeavesAUsableTab)
{
    // The file exists but no reader takes its suffix, so the refusal concerns the format and not a
    // missing file.
    const QString path = Path("model.unknownformat");
    QFile(path).open(QIODevice::WriteOnly);
    ModalAnswers answers({ModalAnswers::Press(QMessageBox::Ok)});

    EXPECT_FALSE(m_pWidget->openFile(path, true));

    ASSERT_EQ(answers.Shown().size(), 1u);
    EXPECT_EQ(answers.Shown()[0].caption, "Error");
    EXPECT_TRUE(answers.Shown()[0].text.contains("Format is not supported")) << answers.Shown()[0].text.toStdString();
    ASSERT_EQ(m_pWidget->GetDocuments().GetTabCount(), 1);
    DocumentTab* tab = m_pWidget->GetDocuments().GetTab(0);
    EXPECT_TRUE(tab->HasPresenters());
    // Made current so that the published names belong to this tab.
    m_pWidget->activateTab(tab->GetUuid());
    ExpectPresentersPublished(true);
}

// The reader throws when it is asked whether it can read the file. Both ways in have to catch that
// and show its message alone, without the heading that a failed load puts in front.
TEST_F(MainWidgetDocumentsTest, ReaderFailureOfAnyKindEndsInTheErrorBox)
{
    // The import needs a document to put its nodes into.
    ASSERT_NE(NewDocument(), nullptr);
    const QString path = Path("broken.shellsteps");
    QFile(path).open(QIODevice::WriteOnly);
    // One reply for the import's box and one for the open's.
    ModalAnswers answers({ModalAnswers::Press(QMessageBox::Ok), ModalAnswers::Press(QMessageBox::Ok)});

    EXPECT_FALSE(m_pWidget->importFile(path));
    EXPECT_FALSE(m_pWidget->openFile(path, true));

    ASSERT_EQ(answers.Shown().size(), 2u);
    for (const sShownModal& shown : answers.Shown()) {
        EXPECT_EQ(shown.caption, "Error");
        EXPECT_EQ(shown.text, "Reader broke");
    }
}

// A damaged file leaves an empty document that must never replace the file: its tab has no file, so Save asks.
TEST_F(MainWidgetDocumentsTest, FailedOpenLeavesAnUntitledTabThatSaveCannotWriteOver)
{
    const QString path = WriteSceneFile("house.mivoScene", "House");
    QByteArray damaged = Contents(path);
    // Half of a real scene file: it begins like a proper one and breaks off in the middle.
    damaged.truncate(damaged.size() / 2);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }
    for (const bool asynchronous : {true, false}) {
        SCOPED_TRACE(asynchronous ? "asynchronous" : "waited");
        // The first reply closes the error box, the second gives up the "Save As" dialog.
        ModalAnswers answers({ModalAnswers::Press(QMessageBox::Ok), ModalAnswers::Reject()});

        DocumentTab* tab = Open(path, asynchronous);
        ASSERT_NE(tab, nullptr);
        // Waits for both, since the box and the presenters may arrive in either order when the
        // load runs in the background.
        ASSERT_TRUE(WaitUntil([&] { return tab->HasPresenters() && !answers.Shown().empty(); }));

        EXPECT_TRUE(answers.Shown()[0].text.startsWith("Scene loading error\n\n"))
            << answers.Shown()[0].text.toStdString();
        EXPECT_EQ(tab->GetTitle(), "Untitled");
        EXPECT_EQ(tab->GetFilePath(), QString());
        // The window must not name the file either, as the document no longer belongs to it.
        EXPECT_EQ(m_pWindow->windowFilePath(), QString());
        // Ctrl+S.
        EXPECT_FALSE(m_pWidget->saveFile(tab->GetFilePath(), false));
        ASSERT_EQ(answers.Shown().size(), 2u);
        EXPECT_EQ(answers.Shown()[1].caption, "Save As");
        // Compared byte for byte: even the damaged file is left exactly as it was.
        EXPECT_EQ(Contents(path), damaged);
    }
}

#include "MainWidgetDocumentsTest.moc"
