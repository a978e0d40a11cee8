/*
 * Drives the main widget's edit commands (copy, cut, paste, show/hide, group and combine) on small
 * scenes built in code, then checks the scene, the clipboard and the undo history. A typical case
 * builds and selects elements, notes the undo index, calls the command and compares, so the steps
 * made during setup don't count. The clipboard belongs to the application and outlives a case, so
 * a case that depends on it fills it first. Where a command ends in a modal box, the object that
 * answers it has to exist before the call, which blocks until the box closes.
 */
#include "MainWidgetSceneFixture.h"

#include "Exceptions.h"
#include "IBooleanParameter.h"

#include <QClipboard>
#include <QMimeData>

namespace {

// Lets a case put bytes of its own where copied nodes would be, without going through editCopy.
const QString CopiedNodesFormat = QStringLiteral("com.mivo3/copied-nodes");

void PutOnClipboard(const QString& format, const QByteArray& data)
{
    auto* mime = new QMimeData;
    mime->setData(format, data);
    // The clipboard takes ownership of the mime object, so it must not be deleted here. Its former
    // contents are replaced as a whole.
    QApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
}

bool IsVisible(INode* node)
{
    return node->GetVisibilityParameter()->GetValue();
}

} // namespace

// GoogleTest constructs the fixture anew for each case and before SetUp, so the flag already holds
// when the first document is made.
class MainWidgetEditTest : public MainWidgetSceneTest
{
protected:
    // No case reads the lighting, the floor or the view's pictures.
    MainWidgetEditTest() { m_bLightDocuments = true; }
};

TEST_F(MainWidgetEditTest, CopyOfGeometriesOnlyLeavesTheClipboardAndCutStillDeletes)
{
    NewDocument();
    INode* mesh = AddNode("Mesh", SceneElementMeshNode);
    IGeometry* first = AddTriangle(mesh);
    IGeometry* second = AddTriangle(mesh);
    // Known text shows both kinds of damage: a copy that overwrites the clipboard and one that
    // merely clears it.
    QApplication::clipboard()->setText("kept");
    Select({first, second});

    m_pWidget->editCopy();
    EXPECT_EQ(QApplication::clipboard()->text(), "kept");

    const int undoIndex = UndoIndex();
    m_pWidget->editCut();
    EXPECT_EQ(QApplication::clipboard()->text(), "kept");
    EXPECT_EQ(qobject_cast<IMeshNode*>(mesh)->GetGeometryCount(), 0u);
    // Both triangles go in a single undo step.
    EXPECT_EQ(UndoIndex(), undoIndex + 1);
}

TEST_F(MainWidgetEditTest, CutKeepsWhatItCouldNotCopy)
{
    NewDocument();
    // A name longer than a scene file holds: the copy throws.
    INode* node = AddNode(QString(70000, QLatin1Char('n')), SceneElementNode);
    Select({node});
    QApplication::clipboard()->setText("kept");
    const int undoIndex = UndoIndex();
    QString shown;
    ModalAnswer ok([&shown](QWidget* box) {
        if (auto* message = qobject_cast<QMessageBox*>(box))
            shown = message->text();
        Press(box, QMessageBox::Ok);
    });

    m_pWidget->editCut();

    EXPECT_TRUE(shown.contains("Text too long to be saved")) << shown.toStdString();
    // The failed copy stops the cut before it deletes: the node is still the root's only child and
    // no undo step was added.
    EXPECT_EQ(ChildNodes(Root()), std::vector<INode*>{node});
    EXPECT_EQ(UndoIndex(), undoIndex);
    EXPECT_EQ(QApplication::clipboard()->text(), "kept");
}

TEST_F(MainWidgetEditTest, NodesCopiedInOneDocumentPasteUnderTheTargetOfAnother)
{
    struct sPasteCase
    {
        const char* name;
        bool calloutTarget;
    };
    // With A and B selected there is no single target, so the root takes the node: 2 children
    // become 3, and undo brings back 2. A lone selected callout takes it itself.
    for (const sPasteCase& row : {sPasteCase{"two nodes selected: under the root", false},
                                  sPasteCase{"one callout selected: under it", true}}) {
        SCOPED_TRACE(row.name);
        NewDocument();
        Select({AddNode("Copied", SceneElementMeshNode)});
        m_pWidget->editCopy();

        // The second document becomes the current one, so the nodes have to come from the
        // clipboard and not from the scene they were copied in.
        NewDocument();
        QAction* paste = Action("Paste");
        ASSERT_NE(paste, nullptr);
        EXPECT_TRUE(paste->isEnabled());
        EXPECT_TRUE(m_pWidget->getHasCopiedNodes());
        INode* target = Root();
        if (row.calloutTarget) {
            target = AddCallout("Callout");
            Select({target});
        } else {
            Select({AddNode("A", SceneElementNode), AddNode("B", SceneElementNode)});
        }
        const size_t childCount = ChildNodes(target).size();
        const int undoIndex = UndoIndex();

        m_pWidget->editPaste();
        const std::vector<INode*> children = ChildNodes(target);
        ASSERT_EQ(children.size(), childCount + 1);
        // A pasted node is appended after the target's existing children.
        EXPECT_EQ(children.back()->GetName(), "Copied");
        EXPECT_EQ(UndoIndex(), undoIndex + 1);
        m_pWidget->undo();
        EXPECT_EQ(ChildNodes(target).size(), childCount);
    }
}

TEST_F(MainWidgetEditTest, WithoutADocumentNothingPastes)
{
    // With the format present, the lack of a document is what must keep paste disabled.
    PutOnClipboard(CopiedNodesFormat, "nodes");
    QAction* paste = Action("Paste");
    ASSERT_NE(paste, nullptr);
    EXPECT_FALSE(paste->isEnabled());
    EXPECT_FALSE(m_pWidget->getHasCopiedNodes());
    EXPECT_FALSE(m_pWidget->canPasteAnimationKeyframe());
    // Calling the slot directly bypasses the disabled action, so the slot itself must cope without
    // a document and must not open one.
    m_pWidget->editPaste();
    EXPECT_EQ(m_pWidget->GetDocuments().GetTabCount(), 0);
}

TEST_F(MainWidgetEditTest, ShowHideHidesAllWhenOneIsVisibleThenShowsAll)
{
    NewDocument();
    INode* visible = AddNode("Visible", SceneElementNode, true);
    INode* hidden = AddNode("Hidden", SceneElementNode, false);
    Select({visible, hidden});
    const int undoIndex = UndoIndex();

    // From visible/hidden the first call gives hidden/hidden and the second visible/visible, one
    // undo step each.
    m_pWidget->editShowHide();
    EXPECT_FALSE(IsVisible(visible));
    EXPECT_FALSE(IsVisible(hidden));
    m_pWidget->editShowHide();
    EXPECT_TRUE(IsVisible(visible));
    EXPECT_TRUE(IsVisible(hidden));
    EXPECT_EQ(UndoIndex(), undoIndex + 2);
}

TEST_F(MainWidgetEditTest, GroupMovesThePlainAndMeshNodesIntoANewGroup)
{
    NewDocument();
    INode* first = AddNode("First", SceneElementMeshNode);
    INode* second = AddNode("Second", SceneElementMeshNode);
    INode* decal = AddNode("Decal", SceneElementDecalNode);
    Select({first, second, decal});

    m_pWidget->groupSelected();
    const std::vector<INode*> children = ChildNodes(Root());
    ASSERT_EQ(children.size(), 2u);
    // The decal isn't grouped and stays under the root. The new group is appended, so it comes
    // after it.
    EXPECT_EQ(children[0], decal);
    EXPECT_EQ(children[1]->GetName(), "Group");
    // They keep the selection's order, which is by address.
    const std::vector<INode*> grouped = ChildNodes(children[1]);
    EXPECT_EQ(std::set<INode*>(grouped.begin(), grouped.end()), std::set<INode*>({first, second}));

    // Callouts are no common nodes: nothing to group.
    Select({AddCallout("A"), AddCallout("B")});
    const int undoIndex = UndoIndex();
    m_pWidget->groupSelected();
    // The four are the decal, the earlier group and the two callouts.
    EXPECT_EQ(ChildNodes(Root()).size(), 4u);
    EXPECT_EQ(UndoIndex(), undoIndex);
}

TEST_F(MainWidgetEditTest, CombineLeavesExactlyTheNewGeometrySelected)
{
    NewDocument();
    IGeometry* first = AddTriangle(AddNode("A", SceneElementMeshNode));
    IGeometry* second = AddTriangle(AddNode("B", SceneElementMeshNode));
    Select({first, second});

    m_pWidget->combineMeshes();
    const std::set<ISceneElement*> selection = Scene()->GetSelection();
    ASSERT_EQ(selection.size(), 1u);
    ISceneElement* merged = *selection.begin();
    EXPECT_EQ(merged->GetType(), SceneElementGeometry);
    EXPECT_NE(merged, first);
    EXPECT_NE(merged, second);
    // Two triangles of 3 indices each give 6.
    EXPECT_EQ(qobject_cast<IGeometry*>(merged)->GetIndexCount(), 6u);
}

TEST_F(MainWidgetEditTest, DamagedPayloadShowsTheReadersErrorAndChangesNothing)
{
    const QByteArray damaged("not a scene");
    // The expected text is taken from the reader itself, by pasting the same bytes into a separate
    // document, so the case doesn't depend on its wording.
    QString readerError;
    {
        const std::unique_ptr<ICoreInstance> other = CreateDocument();
        ASSERT_NE(other, nullptr);
        try {
            other->GetScene()->GetRootNode()->PasteNodes(damaged);
        } catch (const Exception& exception) {
            readerError = exception.GetErrorText();
        }
    }
    // Without an exception the text would stay empty, and the comparison below could then match a
    // box that shows nothing.
    ASSERT_FALSE(readerError.isEmpty());

    NewDocument();
    AddNode("Kept", SceneElementNode);
    PutOnClipboard(CopiedNodesFormat, damaged);
    const int undoIndex = UndoIndex();

    QString title;
    QString text;
    ModalAnswer answer([&](QWidget* dialog) {
        // Title and text are read before the press, which closes the box.
        title = dialog->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
            text = box->text();
        Press(dialog, QMessageBox::Ok);
    });
    m_pWidget->editPaste();
    EXPECT_TRUE(answer.WasAnswered());
    EXPECT_EQ(title, "Error");
    EXPECT_EQ(text, readerError);
    EXPECT_EQ(ChildNodes(Root()).size(), 1u);
    EXPECT_EQ(UndoIndex(), undoIndex);
}
