/*
 * Exercises dragging and dropping in the scene tree from both ends: the data a drag produces, the
 * answer to whether a drop would be accepted, and the drop itself. Dragged nodes travel as a
 * comma-separated list of source model rows, while the drop target is a proxy row plus an offset,
 * so a case has to expand M before it can aim at anything inside it. Materials arrive as a URL
 * instead, either a link to one in the document or a file to import. Cases compare the scene and
 * the length of the undo stack before and after a drop, because a successful drop counts as one
 * step and a refused one as none.
 */
#include "SceneTreeFixture.h"

#include "DroppedMaterial.h"
#include "SceneTypes.h"

#include <QFile>
#include <QUrl>

namespace {

using Role = SceneTreeModel::eRole;

QVariantMap Rows(const QString& rows)
{
    // The text part stays empty: these cases put what matters to a drop into the row list alone.
    return {{"mivo/dragged-rows", rows}, {"text/plain", ""}};
}

class SceneTreeDropTest : public SceneTreeTest
{
protected:
    QString WriteFile(const QString& name, const QByteArray& content) const
    {
        // The file is closed, and so flushed, when the local QFile goes out of scope; the caller
        // gets a path whose content is complete.
        QFile file(m_folder.filePath(name));
        // EXPECT rather than ASSERT, since a fatal assertion needs a function that returns void.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    }

    // One byte more than a dropped material may have; sparse, so that nothing is written or read.
    QString WriteLargeFile(const QString& name) const
    {
        QFile file(m_folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.resize(MaxDroppedMaterialBytes + 1));
        return file.fileName();
    }

    IMaterialManager* Materials() const { return Scene()->GetMaterialManager(); }
    // Looks the material up by name on each call, so it can also be used after an undo or a failed
    // import to see what the document holds then.
    IMaterial* Material(const QString& name) const { return Materials()->FindMaterial(name); }
};

} // namespace

TEST_F(SceneTreeDropTest, DragDataListsTheSelectedMovableNodesInSelectionOrder)
{
    INode* callout = Scene()->GetRootNode()->CreateChildNode("K", SceneElementCalloutNode, true);
    MakeTree();
    // With just the callout selected both entries come out empty, but they are present: a node
    // that may not be moved adds neither a row nor a name.
    Scene()->SetSelection({callout}, SelectionReplace);
    EXPECT_EQ(m_pTree->createDragMimeData(5), QVariantMap({{"mivo/dragged-rows", ""}, {"text/plain", ""}}));

    // C is source row 3, N row 4; the selection lists them by address.
    Scene()->SetSelection({m_pC, m_pN}, SelectionReplace);
    // The order of the two addresses differs from run to run, so the expectation is built from the
    // order the scene reports: C first gives "3,4" with "C; N", otherwise "4,3" with "N; C".
    const bool cFirst = Scene()->GetSelectedNodes().front() == m_pC;
    const QVariantMap expected{{"mivo/dragged-rows", cFirst ? "3,4" : "4,3"}, {"text/plain", cFirst ? "C; N" : "N; C"}};
    EXPECT_EQ(m_pTree->createDragMimeData(0), expected);
}

TEST_F(SceneTreeDropTest, CanDropRowsOntoParentsAndMaterialsOntoGeometries)
{
    // While M is collapsed, the geometries and C have no proxy row to drop on.
    ASSERT_TRUE(SetData(m_pM, true, Role::ExpandedRole));
    Scene()->SetSelection({m_pC}, SelectionReplace);
    // Proxy rows: M 0, G1 1, G2 2, C 3, N 4.
    struct sCase
    {
        const char* name;
        QVariantMap mime;
        QString url;
        int row;
        // -1 is above the row, 0 onto it and 1 below it.
        int delta;
        bool accepted;
    };
    // None of the named files exists, so acceptance here rests on the URL's text. For rows the
    // offset picks the receiving parent: row 3 with 0 means C itself, which is selected and
    // refuses, while row 3 with -1 means C's parent M, which accepts. For materials on a
    // geometry's row the offset makes no difference. Row 5 is one past the last row: it stands for
    // the root when rows are dropped and for no geometry when a material is.
    const std::vector<sCase> cases{
        {"rows onto a selected row", Rows("3"), "", 3, 0, false},
        {"rows onto an unselected plain node", Rows("3"), "", 4, 0, true},
        {"rows onto a geometry", Rows("3"), "", 1, 0, false},
        {"rows above a geometry", Rows("3"), "", 1, -1, false},
        {"rows below the last row: the root", Rows("3"), "", 5, 0, true},
        {"rows above a top-level node: the root", Rows("3"), "", 4, -1, true},
        {"rows below the expanded mesh node: into it", Rows("3"), "", 0, 1, true},
        {"rows above the selected node: into its parent", Rows("3"), "", 3, -1, true},
        {"link onto a geometry", {}, "mivo://material/Gold", 1, 0, true},
        {"link onto a node", {}, "mivo://material/Gold", 4, 0, false},
        {"material file", {}, "x.mivoMaterial", 2, 1, true},
        {"material file in another case", {}, "x.MivoMaterial", 2, 0, false},
        {"index of refraction table", {}, "x.ior", 2, 0, true},
        {"measured table in capitals", {}, "x.TXT", 2, -1, true},
        {"material below the last row", {}, "mivo://material/Gold", 5, 0, false},
        {"nothing", {}, "", 1, 0, false},
    };
    for (const sCase& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(m_pTree->canDropMimeData(test.mime, QUrl(test.url), test.row, test.delta), test.accepted);
    }
}

TEST_F(SceneTreeDropTest, DroppedRowsMoveAsOneUndoStep)
{
    Scene()->SetSelection({m_pC, m_pN}, SelectionReplace);
    const QString rows = m_pTree->createDragMimeData(0).value("mivo/dragged-rows").toString();
    // With the selection emptied after the drag data was taken, the drop has nothing but the row
    // list to tell it what to move.
    Scene()->SetSelection({}, SelectionReplace);
    const int steps = Undo()->count();

    // M is collapsed, so the proxy has two rows and the target is row 2, one past the end, meaning
    // the root. The dragged rows still name C as 3, although C is not shown at all.
    EXPECT_TRUE(m_pTree->dropMimeData(Rows(rows), QUrl(), Proxy()->rowCount(), 0));

    INode* root = Scene()->GetRootNode();
    EXPECT_EQ(m_pC->GetParent(SceneElementAll), root);
    EXPECT_EQ(root->GetChild(0, SceneElementNode), m_pM);
    // Two nodes were dragged, yet a single undo has to bring both back.
    EXPECT_EQ(Undo()->count(), steps + 1);
    Undo()->undo();
    EXPECT_EQ(m_pC->GetParent(SceneElementAll), m_pM);
    EXPECT_EQ(root->GetChildCount(SceneElementNode), 2u);
    // Undo restores the place among the siblings as well as the parent: N is the root's second
    // child again.
    EXPECT_EQ(root->GetChild(1, SceneElementNode), m_pN);
    EXPECT_EQ(SourceNames(), QStringList({"M", "mesh 0", "mesh 1", "C", "N"}));
}

TEST_F(SceneTreeDropTest, DroppedRowsFromElsewhereSkipWhatIsNoRow)
{
    // Geometry rows, rows out of range and empty parts are skipped; "x" reads as row 0 (M), which may not go
    // into N's... parent, the root, where it stays.
    ASSERT_TRUE(SetData(m_pM, true, Role::ExpandedRole));
    // Proxy row 4 is N. Of the list, 1 is the geometry G1, which stays in M; the empty part, 99
    // and -1 name no row; and 3 is C, which is moved once although it is listed twice.
    EXPECT_TRUE(m_pTree->dropMimeData(Rows("1,,99,-1,3,3"), QUrl(), 4, 0));
    EXPECT_EQ(m_pC->GetParent(SceneElementAll), m_pN);
    EXPECT_EQ(m_pG1->GetParent(SceneElementAll), m_pM);

    // A drop target in the selection refuses the rows; without a material the drop fails.
    Scene()->SetSelection({m_pM}, SelectionReplace);
    const int steps = Undo()->count();
    EXPECT_FALSE(m_pTree->dropMimeData(Rows("4"), QUrl(), 0, 0));
    EXPECT_EQ(Undo()->count(), steps);
    EXPECT_EQ(m_pN->GetParent(SceneElementAll), Scene()->GetRootNode());
}

TEST_F(SceneTreeDropTest, MaterialLinkGoesToTheGeometryOrToEverySelectedGeometry)
{
    ASSERT_TRUE(SetData(m_pM, true, Role::ExpandedRole));
    IMaterial* gold = Material("Gold");
    IMaterial* rubber = Material("Rubber");
    const int steps = Undo()->count();

    // Nothing is selected, so the link affects the one geometry it is dropped on.
    EXPECT_TRUE(m_pTree->dropMimeData({}, QUrl("mivo://material/Rubber"), 1, 0));
    EXPECT_EQ(m_pG1->GetMaterial(), rubber);
    EXPECT_EQ(Undo()->count(), steps + 1);

    Scene()->SetSelection({m_pG1, m_pG2}, SelectionReplace);
    // G2 is part of the selection, so the drop on its row reaches G1 too, and both assignments
    // share one undo step.
    EXPECT_TRUE(m_pTree->dropMimeData({}, QUrl("mivo://material/Gold"), 2, 1));
    EXPECT_EQ(m_pG1->GetMaterial(), gold);
    EXPECT_EQ(m_pG2->GetMaterial(), gold);
    EXPECT_EQ(Undo()->count(), steps + 2);
    EXPECT_EQ(Data(m_pG2, Role::MaterialRole), QVariant("Gold"));

    // A link to a name the document lacks fails even on a geometry, and a valid link fails on row
    // 4, the plain node N.
    EXPECT_FALSE(m_pTree->dropMimeData({}, QUrl("mivo://material/Silver"), 2, 0));
    EXPECT_FALSE(m_pTree->dropMimeData({}, QUrl("mivo://material/Gold"), 4, 0));
    EXPECT_EQ(Undo()->count(), steps + 2);
    // QUndoStack::count() includes undone steps, so an equal count alone would not show that an
    // earlier step had been taken back.
    EXPECT_FALSE(Undo()->canRedo());
}

TEST_F(SceneTreeDropTest, DroppedMaterialFileIsImportedAndAssignedAsOneUndoStep)
{
    ASSERT_TRUE(SetData(m_pM, true, Role::ExpandedRole));
    // The count before the drop doubles as the index of the imported material: with two materials
    // present, the new one is number 2, counted from zero.
    const size_t materials = Materials()->GetMaterialCount();
    const int steps = Undo()->count();
    const QString file = WriteFile("Steel.mivoMaterial", "<material/>");

    EXPECT_TRUE(m_pTree->dropMimeData({}, QUrl::fromLocalFile(file), 1, 0));

    ASSERT_EQ(Materials()->GetMaterialCount(), materials + 1);
    EXPECT_EQ(m_pG1->GetMaterial(), Materials()->GetMaterial(int(materials)));
    EXPECT_EQ(m_pG2->GetMaterial(), Material("Rubber"));
    EXPECT_EQ(Undo()->count(), steps + 1);
    Undo()->undo();
    // One undo takes back both halves of the drop, the import and the assignment.
    EXPECT_EQ(Materials()->GetMaterialCount(), materials);
    EXPECT_EQ(m_pG1->GetMaterial(), Material("Gold"));
}

TEST_F(SceneTreeDropTest, MaterialFileThatCannotBeUsedOnlyLogsOneError)
{
    ASSERT_TRUE(SetData(m_pM, true, Role::ExpandedRole));
    const QString missing = m_folder.filePath("missing.mivoMaterial");
    const QString large = WriteLargeFile("large.mivoMaterial");
    // Well-formed XML that even contains a material element, but its root element is another one,
    // and that is enough to refuse it.
    const QString other = WriteFile("other.mivoMaterial", "<?xml version=\"1.0\"?><scene><material/></scene>");
    const QString text = WriteFile("text.mivoMaterial", "not XML at all");
    struct sCase
    {
        QString path;
        QString error; // empty: any text
    };
    const std::vector<sCase> cases{
        {missing, ""},
        {large, "Material file too large: " + large},
        {other, "Not a material file: " + other},
        {text, "Not a material file: " + text},
    };
    const size_t materials = Materials()->GetMaterialCount();
    const int steps = Undo()->count();
    for (const sCase& test : cases) {
        SCOPED_TRACE(test.path.toStdString());
        // Declared inside the loop so that the capture ends with each case. The collected lines
        // outlive the object, which is why they are cleared before the drop.
        ErrorLines errors;
        ErrorLines::Lines().clear();
        EXPECT_FALSE(m_pTree->dropMimeData({}, QUrl::fromLocalFile(test.path), 1, 0));
        // Fatal on purpose: the check below takes the first line, which exists only if the list is
        // not empty.
        ASSERT_EQ(ErrorLines::Lines().size(), 1) << ErrorLines::Lines().join('\n').toStdString();
        if (!test.error.isEmpty()) {
            EXPECT_EQ(ErrorLines::Lines().front(), test.error);
        }
        EXPECT_EQ(Undo()->count(), steps);
        EXPECT_FALSE(Undo()->canRedo());
        EXPECT_EQ(Materials()->GetMaterialCount(), materials);
        EXPECT_EQ(m_pG1->GetMaterial(), Material("Gold"));
    }
}
