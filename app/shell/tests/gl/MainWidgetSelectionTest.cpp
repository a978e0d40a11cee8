/*
 * Checks how the main widget turns the scene's selection and undo stack into state for the
 * interface: flags, enabled actions, the show/hide text, and the node, material and callout style
 * given to the panels. A test opens a document, builds its elements, changes the selection or the
 * stack, and reads the widget straight afterwards, so those refreshes must be synchronous. Only
 * the text after a visibility change is waited for through the event loop. The signals are pinned
 * too: their order on a selection, and that writing an unchanged value stays silent.
 */
#include "MainWidgetSceneFixture.h"

#include "CalloutStyleInfo.h"
#include "IBooleanParameter.h"
#include "IMaterialManager.h"
#include "MaterialInfo.h"
#include "NodeInfo.h"

#include <QQmlContext>
#include <QSignalSpy>

#include <functional>

namespace {

// What a selection allows: the flags, and the node and material the panels are given.
struct sSelectionCase
{
    // Shown in the failure trace, to tell which row of the loop went wrong.
    const char* name;
    // Builds the scene and returns what to select; sets the node and material the panels should show.
    std::function<std::set<ISceneElement*>(MainWidgetSceneTest&, INode*& panelNode, IMaterial*& material)> build;
    // The rows fill these seven flags by position, so a flag added or moved here must be added or
    // moved in each row too; bools in the wrong order would still compile.
    bool hasSelection;
    bool hasNodeSelection;
    bool hasGeomSelection;
    bool hasCommonNodeSelection;
    bool canCombineMeshes;
    bool canGroupSelected;
    bool canOpenMetadataEditor;
};

} // namespace

class MainWidgetSelectionTest : public MainWidgetSceneTest
{
protected:
    // No case reads the lighting, the floor or the view's pictures.
    MainWidgetSelectionTest() { m_bLightDocuments = true; }
};

// Each row gets a document of its own, builds its elements, selects them, and compares the widget
// with the expected flags. What the actions should do is derived from the same flags, so a row
// states its expectation once.
TEST_F(MainWidgetSelectionTest, SelectionDecidesFlagsActionsNodePanelAndMaterial)
{
    const sSelectionCase cases[] = {
        {"nothing", [](MainWidgetSceneTest&, INode*&, IMaterial*&) { return std::set<ISceneElement*>(); }, false, false,
         false, false, false, false, false},
        {"two geometries of one mesh node",
         [](MainWidgetSceneTest& test, INode*& panelNode, IMaterial*& material) {
             // A material of the list: the hidden default material is never the panel's.
             material = test.Scene()->GetMaterialManager()->CreateMaterial("Own");
             // Both geometries belong to this node, so the node panel shows it although no node is
             // selected: panelNode is set while hasNodeSelection stays false.
             INode* mesh = test.AddNode("Mesh", SceneElementMeshNode);
             IGeometry* first = AddTriangle(mesh, material);
             IGeometry* second = AddTriangle(mesh, material);
             panelNode = mesh;
             return std::set<ISceneElement*>{first, second};
         },
         true, false, true, false, true, false, false},
        {"geometries of two mesh nodes with two materials",
         [](MainWidgetSceneTest& test, INode*&, IMaterial*&) {
             IMaterial* red = test.Scene()->GetMaterialManager()->CreateMaterial("Red");
             IGeometry* first = AddTriangle(test.AddNode("A", SceneElementMeshNode), red);
             // No material is passed, so this triangle gets the scene's default one. With two
             // owners and two materials there is nothing in common, and both expected pointers
             // stay null.
             IGeometry* second = AddTriangle(test.AddNode("B", SceneElementMeshNode));
             return std::set<ISceneElement*>{first, second};
         },
         true, false, true, false, true, false, false},
        {"geometries of two mesh nodes sharing a material",
         [](MainWidgetSceneTest& test, INode*&, IMaterial*& material) {
             // The counterpart of the row before: the owners still differ, so no node is expected,
             // but the common material is.
             material = test.Scene()->GetMaterialManager()->CreateMaterial("Shared");
             IGeometry* first = AddTriangle(test.AddNode("A", SceneElementMeshNode), material);
             IGeometry* second = AddTriangle(test.AddNode("B", SceneElementMeshNode), material);
             return std::set<ISceneElement*>{first, second};
         },
         true, false, true, false, true, false, false},
        {"one callout",
         [](MainWidgetSceneTest& test, INode*& panelNode, IMaterial*&) {
             // A single callout reaches the node panel and allows the metadata editor, yet does
             // not count as a common node selection, which keeps the floor and pivot actions
             // disabled.
             panelNode = test.AddCallout("Callout");
             return std::set<ISceneElement*>{panelNode};
         },
         true, true, false, false, false, false, true},
        {"two plain nodes",
         [](MainWidgetSceneTest& test, INode*&, IMaterial*&) {
             // Several nodes give the panel no single node to show, so panelNode stays null.
             return std::set<ISceneElement*>{test.AddNode("A", SceneElementNode), test.AddNode("B", SceneElementNode)};
         },
         true, true, false, true, false, true, false},
        {"a plain node and a decal",
         [](MainWidgetSceneTest& test, INode*&, IMaterial*&) {
             // Differs from the row of two plain nodes in one flag only: the decal turns
             // canGroupSelected from true to false.
             return std::set<ISceneElement*>{test.AddNode("A", SceneElementNode),
                                             test.AddNode("Decal", SceneElementDecalNode)};
         },
         true, true, false, true, false, false, false},
    };

    for (const sSelectionCase& row : cases) {
        SCOPED_TRACE(row.name);
        DocumentTab* tab = NewDocument();
        ASSERT_NE(tab, nullptr);
        // Both start as null, so a row whose builder leaves them alone expects the panels to be
        // empty.
        INode* panelNode = nullptr;
        IMaterial* material = nullptr;
        const std::set<ISceneElement*> selection = row.build(*this, panelNode, material);
        Select(selection);

        EXPECT_EQ(m_pWidget->getHasSelection(), row.hasSelection);
        EXPECT_EQ(m_pWidget->getHasNodeSelection(), row.hasNodeSelection);
        EXPECT_EQ(m_pWidget->getHasGeomSelection(), row.hasGeomSelection);
        EXPECT_EQ(m_pWidget->getHasCommonNodeSelection(), row.hasCommonNodeSelection);
        EXPECT_EQ(m_pWidget->getCanCombineMeshes(), row.canCombineMeshes);
        EXPECT_EQ(m_pWidget->getCanGroupSelected(), row.canGroupSelected);
        EXPECT_EQ(m_pWidget->getCanOpenMetadataEditor(), row.canOpenMetadataEditor);

        // Pairs each action with the flag that should enable it. For two geometries of one mesh
        // node, Cut, Copy, Delete, Extract Meshes and Combine Meshes are enabled, and the other
        // three are not.
        const struct
        {
            const char* action;
            bool enabled;
        } actions[] = {
            {"Cut", row.hasSelection},
            {"Copy", row.hasSelection},
            {"Delete", row.hasSelection},
            {"Extract Meshes", row.hasGeomSelection},
            {"Combine Meshes", row.canCombineMeshes},
            {"Group Selected", row.canGroupSelected},
            {"Put On The Floor", row.hasCommonNodeSelection},
            {"Edit Pivot Points...", row.hasCommonNodeSelection},
        };
        for (const auto& expected : actions) {
            QAction* action = Action(expected.action);
            ASSERT_NE(action, nullptr) << expected.action;
            EXPECT_EQ(action->isEnabled(), expected.enabled) << expected.action;
        }

        NodeInfo* node = tab->GetNodePresenter();
        // A missing presenter and a presenter without a node count the same here: neither shows a
        // node.
        EXPECT_EQ(node ? node->GetNode() : nullptr, panelNode);
        const QVariant nodeModel = m_pWidget->rootContext()->contextProperty("nodeModel");
        // Only the type of the QML context property is compared: it holds a map exactly when there
        // is a node to show.
        EXPECT_EQ(nodeModel.userType() == QMetaType::QVariantMap, panelNode != nullptr);
        ASSERT_NE(tab->GetMaterialPresenter(), nullptr);
        // The presenter must exist in every row; without a common material it is its current
        // material that is null.
        EXPECT_EQ(tab->GetMaterialPresenter()->GetCurrentMaterial(), material);
        // The fixture answers one question when it closes the documents: the rows leave none changed.
        Scene()->GetUndoStack()->setClean();
    }
}

// One visible node in the selection is enough for the text to offer hiding; it offers showing only
// when all selected nodes are hidden.
TEST_F(MainWidgetSelectionTest, ShowHideTextFollowsTheVisibilityOfTheSelectedNodes)
{
    NewDocument();
    INode* visible = AddNode("Visible", SceneElementNode, true);
    INode* hidden = AddNode("Hidden", SceneElementNode, false);
    // Fetched once and kept, because the text used to ask for it changes in the steps below.
    QAction* action = Action("Hide Selection");
    ASSERT_NE(action, nullptr);

    Select({hidden});
    EXPECT_EQ(action->text(), "Show Selection");
    Select({visible, hidden});
    EXPECT_EQ(action->text(), "Hide Selection");

    // A visibility change refreshes the text on the next turn of the event loop, without a selection change.
    QSignalSpy selectionChanges(m_pWidget, &MainWidget::selectionChanged);
    // Hides the last visible node of the selection, so both are hidden now. This goes through the
    // undo stack, which the undo further down relies on.
    visible->GetVisibilityParameter()->SetValue(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return action->text() == "Show Selection"; }));
    EXPECT_EQ(selectionChanges.count(), 0);

    // Makes the first node visible again while the other stays hidden, so the selection is mixed
    // once more and the text returns.
    Scene()->GetUndoStack()->undo();
    EXPECT_TRUE(QTest::qWaitFor([&] { return action->text() == "Hide Selection"; }));

    // Without a selection the action is disabled and reads "Hide Selection".
    Select({});
    EXPECT_FALSE(action->isEnabled());
    EXPECT_EQ(action->text(), "Hide Selection");
}

// Selecting callouts of one style makes that style current; a selection with two styles has no
// single answer and keeps the style shown before.
TEST_F(MainWidgetSelectionTest, CalloutsOfTwoStylesLeaveTheCurrentStyle)
{
    DocumentTab* tab = NewDocument();
    ICalloutStyleManager* styles = Scene()->GetCalloutStyleManager();
    ICalloutStyle* first = styles->AddStyle();
    ICalloutStyle* second = styles->AddStyle();
    // Style values count from 1, as 0 means none: 1 is the first added style and 2 the second.
    INode* firstCallout = AddCallout("First", 1);
    INode* secondCallout = AddCallout("Second", 2);
    CalloutStyleInfo* presenter = tab->GetCalloutStylePresenter();
    ASSERT_NE(presenter, nullptr);

    Select({secondCallout});
    EXPECT_EQ(presenter->GetCurrentStyle(), second);
    Select({firstCallout});
    EXPECT_EQ(presenter->GetCurrentStyle(), first);
    // The first style is current from the step before and must remain so.
    Select({firstCallout, secondCallout});
    EXPECT_EQ(presenter->GetCurrentStyle(), first);
    // Without a callout the first listed style is shown.
    Select({secondCallout});
    // The second style was made current just before, so that falling back to the first one is a
    // visible change.
    Select({AddNode("Plain", SceneElementNode)});
    EXPECT_EQ(presenter->GetCurrentStyle(), first);
}

TEST_F(MainWidgetSelectionTest, RefreshSignalsTheGizmoFirstAndWritesSignalOnlyChanges)
{
    NewDocument();
    INode* node = AddNode("Node", SceneElementNode);
    QStringList signalOrder;
    // Declared after signalOrder and so destroyed before it, which drops the connections while the
    // list they write to still exists.
    QObject receiver;
    QObject::connect(m_pWidget, &MainWidget::gizmoChanged, &receiver, [&] { signalOrder << "gizmo"; });
    QObject::connect(m_pWidget, &MainWidget::selectionChanged, &receiver, [&] { signalOrder << "selection"; });
    Select({node});
    // Compares the whole list, so a signal sent twice fails as well as a wrong order.
    EXPECT_EQ(signalOrder, QStringList({"gizmo", "selection"}));

    const struct
    {
        const char* property;
        const char* notifier;
        void (*set)(MainWidget&, bool);
    } flags[] = {
        {"hasSelection", SIGNAL(selectionChanged()), [](MainWidget& w, bool v) { w.setHasSelection(v); }},
        {"hasNodeSelection", SIGNAL(selectionChanged()), [](MainWidget& w, bool v) { w.setHasNodeSelection(v); }},
        {"hasGeomSelection", SIGNAL(selectionChanged()), [](MainWidget& w, bool v) { w.setHasGeomSelection(v); }},
        {"hasCommonNodeSelection", SIGNAL(selectionChanged()),
         [](MainWidget& w, bool v) { w.setHasCommonNodeSelection(v); }},
        {"hasCopiedNodes", SIGNAL(clipboardChanged()), [](MainWidget& w, bool v) { w.setHasCopiedNodes(v); }},
        {"canCombineMeshes", SIGNAL(selectionChanged()), [](MainWidget& w, bool v) { w.setCanCombineMeshes(v); }},
        {"canGroupSelected", SIGNAL(selectionChanged()), [](MainWidget& w, bool v) { w.setCanGroupSelected(v); }},
        {"canOpenMetadataEditor", SIGNAL(selectionChanged()),
         [](MainWidget& w, bool v) { w.setCanOpenMetadataEditor(v); }},
    };
    for (const auto& flag : flags) {
        SCOPED_TRACE(flag.property);
        // Starts from whatever value the selected node left. If hasSelection is true, writing true
        // must stay silent, and writing false must signal once.
        const bool value = m_pWidget->property(flag.property).toBool();
        // A new spy for each flag: seven of the eight share selectionChanged, so one spy would add
        // up their signals.
        QSignalSpy spy(m_pWidget, flag.notifier);
        flag.set(*m_pWidget, value);
        EXPECT_EQ(spy.count(), 0);
        flag.set(*m_pWidget, !value);
        EXPECT_EQ(m_pWidget->property(flag.property).toBool(), !value);
        EXPECT_EQ(spy.count(), 1);
        // QML can no longer write a derived flag.
        EXPECT_FALSE(m_pWidget->setProperty(flag.property, value));
        EXPECT_EQ(m_pWidget->property(flag.property).toBool(), !value);
    }
}

// Follows one undoable step through undo, redo and a cleared stack, checking that the actions, the
// widget's properties and the window's modified mark agree at each stage.
TEST_F(MainWidgetSelectionTest, UndoStateFollowsTheStackAndItsClearing)
{
    NewDocument();
    QAction* undo = Action("Undo");
    QAction* redo = Action("Redo");
    ASSERT_NE(undo, nullptr);
    ASSERT_NE(redo, nullptr);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(m_pWindow->isWindowModified());

    QSignalSpy undoChanges(m_pWidget, &MainWidget::undoChanged);
    Scene()->GetMaterialManager()->CreateMaterial("Changed");
    // One step must give exactly one signal, although it changes both the undo state and the
    // modified mark.
    EXPECT_EQ(undoChanges.count(), 1);
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_TRUE(m_pWidget->getUndoEnabled());
    EXPECT_TRUE(m_pWindow->isWindowModified());

    m_pWidget->undo();
    EXPECT_FALSE(m_pWidget->getUndoEnabled());
    EXPECT_TRUE(m_pWidget->getRedoEnabled());
    EXPECT_TRUE(redo->isEnabled());
    // Undoing the only step brings the stack back to its clean position, so the document no longer
    // counts as modified.
    EXPECT_FALSE(m_pWindow->isWindowModified());

    // A completed save clears the stack: the modified mark goes with it.
    m_pWidget->redo();
    EXPECT_TRUE(m_pWindow->isWindowModified());
    // Called directly in place of a save. QUndoStack::clear drops the commands and returns the
    // stack to the clean state, so undo is disabled as well.
    Scene()->GetUndoStack()->clear();
    EXPECT_FALSE(m_pWindow->isWindowModified());
    EXPECT_FALSE(m_pWidget->getUndoEnabled());
    EXPECT_FALSE(undo->isEnabled());
}
