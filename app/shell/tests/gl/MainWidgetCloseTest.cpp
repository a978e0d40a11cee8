/*
 * Drives the real main widget through closing documents, importing, switching the gizmo and
 * changing the material preview. A closing test opens documents, changes them and scripts the
 * replies to the message boxes in a ModalAnswers object, then closes and compares the boxes shown
 * with the tabs and files left over. The ModalAnswers object has to exist before the call that
 * opens a box, and its replies are used up in order. Tests without a question leave it empty and
 * check that nothing was shown.
 */
#include "DocumentsFixture.h"

#include "ICoreInstance.h"
#include "ICoreRenderer.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QQuickItem>
#include <QSignalSpy>

namespace {

// Adds to the shared documents fixture a way to see which viewport QML shows and the exact wording
// of the save question.
class MainWidgetCloseTest : public DocumentsFixture
{
protected:
    // No case reads the lighting, the floor or the view's pictures.
    MainWidgetCloseTest() { m_bLightDocuments = true; }

    // The viewport item QML shows: the one visible item with a uuid; empty when QML shows none.
    QString ShownUuid() const
    {
        QQuickItem* root = m_pWidget->rootObject();
        // Without a loaded page there is nothing to search, and the answer is empty.
        if (!root)
            return {};
        QString shown;
        for (QQuickItem* item : root->findChildren<QQuickItem*>()) {
            // isVisible() also takes the parents into account, so the viewport of a tab behind the
            // current one does not count. Items without the property give an invalid QVariant.
            if (item->property("uuid").isValid() && item->isVisible())
                shown = item->property("uuid").toString();
        }
        return shown;
    }

    // Tests compare the whole text, so a change of wording or of the line break has to be made
    // here as well.
    static QString Question(const QString& title)
    {
        return "Project '" + title + "' has been changed.\nWould you like to save the changes?";
    }
};

} // namespace

TEST_F(MainWidgetCloseTest, CleanDocumentClosesWithoutAQuestion)
{
    ASSERT_NE(NewDocument(), nullptr);
    ModalAnswers answers;
    EXPECT_TRUE(m_pWidget->close());
    EXPECT_TRUE(answers.Shown().empty());
    EXPECT_EQ(m_pWidget->GetDocuments().GetTabCount(), 0);
}

// Closing all begins with the current tab, here "second". Cancelling its question ends the whole
// pass: "first" is never asked about and both tabs stay.
TEST_F(MainWidgetCloseTest, CancelWhileClosingAllKeepsBothChangedDocuments)
{
    DocumentTab* first = NewDocument();
    DocumentTab* second = NewDocument();
    ASSERT_TRUE(first && second);
    Change(first, "Changed");
    Change(second, "Changed");
    // The title gives this document a question of its own, which shows which of the two was asked
    // about first.
    second->SetTitle("second");
    // The first pass takes only the Cancel. The two No replies wait for the second pass.
    ModalAnswers answers({ModalAnswers::Press(QMessageBox::Cancel), ModalAnswers::Press(QMessageBox::No),
                          ModalAnswers::Press(QMessageBox::No)});

    EXPECT_FALSE(m_pWidget->CloseAllDocuments());

    ASSERT_EQ(answers.Shown().size(), 1u);
    EXPECT_EQ(answers.Shown()[0].text, Question("second"));
    EXPECT_EQ(m_pWidget->GetDocuments().GetTabCount(), 2);
    EXPECT_EQ(m_pWidget->GetCurrentTab(), second);

    // No to both questions closes both.
    EXPECT_TRUE(m_pWidget->CloseAllDocuments());
    // The count goes on from the first pass: one box then and two now.
    EXPECT_EQ(answers.Shown().size(), 3u);
    EXPECT_EQ(m_pWidget->GetDocuments().GetTabCount(), 0);
}

// Which neighbour takes over is left open. What must hold is that one of the two remaining tabs is
// current and that QML shows the same one.
TEST_F(MainWidgetCloseTest, ClosingTheCurrentOfThreeLeavesAnotherCurrentAndShown)
{
    NewDocument();
    DocumentTab* middle = NewDocument();
    NewDocument();
    // The last document made is current, so the middle one has to be activated before close() can
    // act on it.
    m_pWidget->activateTab(middle->GetUuid());

    EXPECT_TRUE(m_pWidget->close());

    ASSERT_EQ(m_pWidget->GetDocuments().GetTabCount(), 2);
    DocumentTab* current = m_pWidget->GetCurrentTab();
    ASSERT_NE(current, nullptr);
    EXPECT_TRUE(current == m_pWidget->GetDocuments().GetTab(0) || current == m_pWidget->GetDocuments().GetTab(1));
    // Compares the program's current tab with the page's only when a page is loaded.
    if (m_pWidget->rootObject()) {
        EXPECT_EQ(ShownUuid(), current->GetUuid());
    }
}

TEST_F(MainWidgetCloseTest, UnknownUuidActivatesNothing)
{
    NewDocument();
    DocumentTab* second = NewDocument();
    // Made after the documents, so the signals their creation caused are not counted.
    QSignalSpy undo(m_pWidget, &MainWidget::undoChanged);

    m_pWidget->activateTab("{00000000-0000-0000-0000-000000000000}");

    EXPECT_EQ(m_pWidget->GetCurrentTab(), second);
    EXPECT_EQ(undo.count(), 0);
}

// Goes from two tabs to one to none. Tab navigation already ends at one tab, while a current
// document exists until the last is closed.
TEST_F(MainWidgetCloseTest, ClosingTheLastLeavesNoneCurrentAndNoTabNavigation)
{
    QAction* previous = Action("Show Previous Tab");
    QAction* next = Action("Show Next Tab");
    ASSERT_TRUE(previous && next);
    NewDocument();
    NewDocument();
    ASSERT_TRUE(previous->isEnabled() && next->isEnabled());

    EXPECT_TRUE(m_pWidget->close());
    EXPECT_FALSE(previous->isEnabled());
    EXPECT_FALSE(next->isEnabled());
    ASSERT_NE(m_pWidget->GetCurrentTab(), nullptr);
    EXPECT_TRUE(m_pWidget->close());

    EXPECT_EQ(m_pWidget->GetDocuments().GetTabCount(), 0);
    EXPECT_EQ(m_pWidget->GetCurrentTab(), nullptr);
    EXPECT_EQ(m_pWidget->GetCurrentScene(), nullptr);
    EXPECT_FALSE(previous->isEnabled());
    EXPECT_FALSE(next->isEnabled());
    EXPECT_FALSE(Action("Save")->isEnabled());
    // With nothing left to close, the call answers false.
    EXPECT_FALSE(m_pWidget->close());
}

// "Yes" saves before the document goes; a save that does not happen keeps it.
TEST_F(MainWidgetCloseTest, YesSavesWaitedThenCloses)
{
    const QString path = WriteSceneFile("house.mivoScene", "house");
    // The false asks for a load that is waited for, so the scene is complete when it is changed
    // below.
    DocumentTab* tab = Open(path, false);
    ASSERT_NE(tab, nullptr);
    Change(tab, "Changed");
    ModalAnswers answers({ModalAnswers::Press(QMessageBox::Yes)});

    EXPECT_TRUE(m_pWidget->close());

    EXPECT_EQ(m_pWidget->GetDocuments().GetTabCount(), 0);
    ASSERT_EQ(answers.Shown().size(), 1u);
    EXPECT_EQ(answers.Shown()[0].text, Question("house"));
    // The node called "Changed" is in the file, so the change was written before the document
    // went.
    EXPECT_EQ(SceneNodeNames(path), QStringList({"Changed", "house", "house mesh"}));
    // No temporary file or folder of the save is left beside the scene.
    EXPECT_EQ(QDir(m_folder.path()).entryList({"house~tmp*"}, QDir::AllEntries), QStringList());
}

// A file's name is shown as written, never read as markup, in its tab and in the question.
TEST_F(MainWidgetCloseTest, AFileNamedLikeMarkupShowsItsBrackets)
{
    const QString title = QStringLiteral("<b>x<b>");
    // The tab's title is the file's name without its extension, so the brackets reach both the tab
    // and the question.
    DocumentTab* tab = Open(WriteSceneFile(title + ".mivoScene", "x"), false);
    ASSERT_NE(tab, nullptr);
    Change(tab, "Changed");

    const QQuickItem* shownTitle = nullptr;
    for (const QQuickItem* item : m_pWidget->rootObject()->findChildren<QQuickItem*>()) {
        // The property holds the raw title even when it is drawn as markup, so the width is
        // compared further down.
        if (item->inherits("QQuickText") && item->property("text").toString() == title)
            shownTitle = item;
    }
    ASSERT_NE(shownTitle, nullptr);
    // Markup would show a bold "x" alone, far narrower than the whole text.
    const QFontMetricsF metrics(shownTitle->property("font").value<QFont>());
    EXPECT_GE(shownTitle->implicitWidth(), metrics.horizontalAdvance(title) - 1);

    ModalAnswers answers({ModalAnswers::Press(QMessageBox::Cancel)});
    EXPECT_FALSE(m_pWidget->close());
    ASSERT_EQ(answers.Shown().size(), 1u);
    EXPECT_EQ(answers.Shown()[0].text, Question(title));
    // By default a message box guesses whether its text is markup, so the format has to be set to
    // plain explicitly.
    EXPECT_EQ(answers.Shown()[0].textFormat, Qt::PlainText);
}

// A "Yes" that leads to no saved file must not lose the document. Each row makes the save fail at
// another point: no name was given, the file cannot be written, or the written file cannot take
// its place.
TEST_F(MainWidgetCloseTest, YesWithoutASaveKeepsTheDocument)
{
    const QString path = WriteSceneFile("house.mivoScene", "house");
    // No file can be made in a missing folder, nor can the written file replace a folder.
    ASSERT_TRUE(QDir().mkpath(Path("folder.mivoScene")));
    // A null filePath stands for a new document without a file. secondQuestion is the caption of
    // whatever follows the "Yes": the save dialog or the error box.
    const struct
    {
        const char* name;
        const char* filePath;
        const char* secondQuestion;
    } rows[] = {{"save dialog cancelled", nullptr, "Save As"},
                {"writer failed", "missing/unwritable.mivoScene", "Mivo"},
                {"replacement failed", "folder.mivoScene", "Mivo"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        DocumentTab* tab = row.filePath ? Open(path, false) : NewDocument();
        ASSERT_NE(tab, nullptr);
        // The scene comes from the good file and only the target of the save is changed, so the
        // file at `path` should stay as it was.
        if (row.filePath)
            tab->SetFilePath(Path(row.filePath));
        Change(tab, "Changed");
        ModalAnswers answers({ModalAnswers::Press(QMessageBox::Yes), ModalAnswers::Press(QMessageBox::Ok)});

        EXPECT_FALSE(m_pWidget->close());

        EXPECT_EQ(m_pWidget->GetDocuments().GetTabCount(), 1);
        EXPECT_EQ(m_pWidget->GetCurrentTab(), tab);
        // The change still counts as unsaved, so a later close would ask again.
        EXPECT_TRUE(m_pWindow->isWindowModified());
        ASSERT_EQ(answers.Shown().size(), 2u);
        EXPECT_EQ(answers.Shown()[1].caption, row.secondQuestion);
        if (row.filePath) {
            EXPECT_TRUE(answers.Shown()[1].text.startsWith("Scene saving error\n\n"))
                << answers.Shown()[1].text.toStdString();
        }
        // Each row ends with a changed document still open, while the next one expects exactly one
        // tab.
        StartAfresh();
    }
    // "Changed" is missing here: none of the failed saves wrote to the file the scenes came from.
    EXPECT_EQ(SceneNodeNames(path), QStringList({"house", "house mesh"}));
}

TEST_F(MainWidgetCloseTest, ImportNeedsAnExistingFileOrAResourceAndSelectsTranslation)
{
    DocumentTab* tab = NewDocument();
    ASSERT_NE(tab, nullptr);
    ModalAnswers answers;

    EXPECT_FALSE(m_pWidget->importFile(Path("missing.mivoScene")));
    EXPECT_FALSE(m_pWidget->importFile(QString()));
    // The refused imports left the gizmo at 0, so the 1 read later comes from the import that
    // worked.
    EXPECT_EQ(m_pWidget->getGizmo(), 0);

    // Not a file on disk, but a place in the shipped resources.
    EXPECT_TRUE(m_pWidget->importFile("mivo:///Preview/Ball.mivoScene"));
    INode* root = tab->GetScene()->GetRootNode();
    ASSERT_EQ(root->GetChildCount(SceneElementNode), 1u);
    EXPECT_EQ(root->GetChild(0, SceneElementNode)->GetName(), "Ball");
    EXPECT_EQ(m_pWidget->getGizmo(), 1);
    EXPECT_TRUE(Action("Translation")->isChecked());
    // The whole import is one undo step, whatever number of nodes it brings.
    EXPECT_EQ(tab->GetScene()->GetUndoStack()->count(), 1);
    // Gives a message box that was queued the chance to appear before the check that none did.
    QCoreApplication::processEvents();
    EXPECT_TRUE(answers.Shown().empty());
}

// With no document there is no renderer to hold a mode: the write is dropped and no signal is
// sent.
TEST_F(MainWidgetCloseTest, GizmoWithoutADocumentIsMinusOneAndWritesNothing)
{
    QSignalSpy changed(m_pWidget, &MainWidget::gizmoChanged);
    EXPECT_EQ(m_pWidget->getGizmo(), -1);
    m_pWidget->setGizmo(2);
    EXPECT_EQ(m_pWidget->getGizmo(), -1);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(MainWidgetCloseTest, GizmoOutsideTheModesReachesTheRendererAndChecksNoAction)
{
    DocumentTab* tab = NewDocument();
    ASSERT_NE(tab, nullptr);
    // Puts the check mark on a known action first, so the loop can tell whether it moves.
    m_pWidget->setGizmo(3);
    QAction* scaling = Action("Scaling");
    ASSERT_TRUE(scaling && scaling->isChecked());
    // One number above the modes that have an action and one below. The -1 is also what getGizmo
    // answers without a document, yet here it is stored like any other mode.
    for (int mode : {7, -1}) {
        SCOPED_TRACE(mode);
        QSignalSpy changed(m_pWidget, &MainWidget::gizmoChanged);
        m_pWidget->setGizmo(mode);
        EXPECT_EQ(tab->GetRenderer()->GetGizmoMode(), mode);
        EXPECT_EQ(m_pWidget->getGizmo(), mode);
        EXPECT_EQ(changed.count(), 1);
        // No action belongs to such a mode, so the earlier mark simply stays.
        EXPECT_TRUE(scaling->isChecked());
    }
}

TEST_F(MainWidgetCloseTest, MaterialPreviewSceneIsStoredAndLoadedOnReturn)
{
    ICoreInstance* preview = m_pWidget->GetMaterialPreviewDocument();
    ASSERT_NE(preview, nullptr);
    // A node that only a new load takes away.
    preview->GetScene()->GetRootNode()->CreateChildNode("Extra", SceneElementNode, true);
    // A different stored name makes the later "Ball" proof that the setter wrote it. Set before
    // the spy exists, so it cannot add to the count.
    m_pContext->GetSettings()->SetValue("materialPreview", "Other");
    QSignalSpy changed(m_pWidget, &MainWidget::materialPreviewSceneChanged);

    m_pWidget->setMaterialPreviewScene("Ball");

    EXPECT_EQ(m_pContext->GetSettings()->GetValue("materialPreview", QString()).toString(), "Ball");
    EXPECT_EQ(m_pWidget->getMaterialPreviewScene(), "Ball");
    EXPECT_EQ(changed.count(), 1);
    // The load is over when the setter returns, and the scene can be read without waiting.
    EXPECT_FALSE(preview->IsLoading());
    INode* root = preview->GetScene()->GetRootNode();
    // Exactly one child: the "Extra" node is gone, so the scene was loaded anew and not just
    // renamed in the settings.
    ASSERT_EQ(root->GetChildCount(SceneElementNode), 1u);
    EXPECT_EQ(root->GetChild(0, SceneElementNode)->GetName(), "Ball");
}
