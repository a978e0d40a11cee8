/*
 * Loads the scene tree's QML panel into a real window, works it with mouse clicks and property
 * writes, and reads the effect back from the scene, its undo stack and a recording presenter.
 * SetUp works from the inside out: document and nodes, the tree over the scene, the view with its
 * context, then the panel. Clicks are aimed by row number and horizontal position, so they depend
 * on which rows are expanded at that moment. TearDown releases the panel, the view and the tree in
 * the reverse order.
 */
#include "NodeFilterProxyModel.h"
#include "SceneTree.h"
#include "SceneTreeModel.h"

#include "QuickWidgetTest.h"
#include "SceneFixtures.h"

#include "IBooleanParameter.h"
#include "ICoreInstance.h"
#include "IMeshNode.h"
#include "INode.h"
#include "IScene.h"

#include <QJSValue>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QUndoStack>

#include <memory>

namespace {

// Runs during static initialisation, before any Qt Quick window picks its render loop. The basic
// loop renders on the GUI thread. The variable exists just for the effect of its initialiser.
[[maybe_unused]] const bool BasicRenderLoop = [] {
    qputenv("QSG_RENDER_LOOP", "basic");
    return true;
}();

// The main widget's side of the panel: the names of the menus it was asked to pop up.
class RecordingPresenter : public QObject
{
    Q_OBJECT

public:
    // Called from QML with a JavaScript array, which is read through its length and indices. The
    // names of one menu become one string: items named Expand and Collapse give "Expand,
    // Collapse". The position is ignored.
    Q_INVOKABLE void showPopupMenu(int, int, const QJSValue& items)
    {
        QStringList names;
        for (int i = 0; i < items.property("length").toInt(); ++i)
            names.append(items.property(quint32(i)).property("name").toString());
        menus.append(names.join(", "));
    }

    // One entry per request, in the order of the calls, so the size also tells how often a menu
    // was asked for.
    QStringList menus;
};

// Searches depth first through the visual children, which can differ from the QObject children
// that findChild() follows. The starting item itself is not tested; without a match the result is
// null.
QQuickItem* FindItem(QQuickItem* item, const QString& name)
{
    for (QQuickItem* child : item->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem* found = FindItem(child, name))
            return found;
    }
    return nullptr;
}

// The panel in a shown window over a document with a mesh node M (two geometries, child C) and a node N.
class SceneTreePanelTest : public QuickWidgetTest
{
protected:
    void SetUp() override
    {
        QuickWidgetTest::SetUp();
        // A skip inside the base class ends only its own SetUp(), so it has to be asked for here.
        if (IsSkipped())
            return;
        m_pDocument = CreateDocument();
        ASSERT_NE(m_pDocument, nullptr);
        INode* root = Scene()->GetRootNode();
        INode* mesh = root->CreateChildNode("M", SceneElementMeshNode, true);
        qobject_cast<IMeshNode*>(mesh)->AddGeometry(nullptr);
        qobject_cast<IMeshNode*>(mesh)->AddGeometry(nullptr);
        mesh->CreateChildNode("C", SceneElementNode, true);
        m_pN = root->CreateChildNode("N", SceneElementNode, true);
        m_pTree = std::make_unique<SceneTree>(Scene());

        m_pView = std::make_unique<QQuickView>();
        // Both the presenter and the tree enter the context before the component is created, so
        // that the panel's bindings find them when they are first evaluated.
        m_pView->rootContext()->setContextProperty("presenter", &m_presenter);
        m_pTree->SetContext(m_pView->rootContext(), nullptr);
        m_pView->resize(300, 400);
        m_pView->show();
        // Mouse events and layout need a window that is really on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pView.get()));
        QQmlComponent component(m_pView->engine(), QUrl("qrc:/qml/SceneTree.qml"));
        // The caller owns what create() returns, hence the smart pointer.
        m_pPanel.reset(qobject_cast<QQuickItem*>(component.create()));
        ASSERT_NE(m_pPanel, nullptr) << component.errorString().toStdString();
        // This sets the visual parent only; the panel is still owned by m_pPanel.
        m_pPanel->setParentItem(m_pView->contentItem());
        m_pPanel->setSize(QSizeF(300, 400));
        m_pList = FindItem(m_pPanel.get(), "list");
        ASSERT_NE(m_pList, nullptr);
    }

    void TearDown() override
    {
        // The panel lives in the view's engine and the view's context refers to the tree, so each
        // goes before what it uses. The document is left to the destruction of the members.
        m_pPanel.reset();
        m_pView.reset();
        m_pTree.reset();
        QuickWidgetTest::TearDown();
    }

    IScene* Scene() const { return m_pDocument->GetScene(); }
    // The list's own count, which changes with expanding and filtering, not the number of elements
    // in the scene.
    int ShownRows() const { return m_pList->property("count").toInt(); }

    // The centre of the proxy row's name, and of its box, in the window.
    QPoint RowPoint(int row, qreal x) const
    {
        // Half a row is added to hit the middle: with a row height of 20, row 4 gives 20 * 4.5 =
        // 90. The point is taken relative to the list item, so it fits the row only while the list
        // is not scrolled.
        const qreal rowHeight = m_pPanel->property("rowHeight").toReal();
        return m_pList->mapToScene(QPointF(x, rowHeight * (row + 0.5))).toPoint();
    }

    // Declared first and therefore destroyed last of these members, after the tree that was built
    // on its scene.
    std::unique_ptr<ICoreInstance> m_pDocument;
    INode* m_pN = nullptr;
    std::unique_ptr<SceneTree> m_pTree;
    RecordingPresenter m_presenter;
    std::unique_ptr<QQuickView> m_pView;
    std::unique_ptr<QQuickItem> m_pPanel;
    // Borrowed from inside the panel and invalid once m_pPanel is reset.
    QQuickItem* m_pList = nullptr;
};

} // namespace

TEST_F(SceneTreePanelTest, ShowsTheRowsAndDrivesThePresenter)
{
    EXPECT_EQ(m_pPanel->property("title").toString(), "Scene Tree");
    // M and N, with M still collapsed.
    EXPECT_EQ(ShownRows(), 2);

    // Opening row 0 adds the two geometries and the child C of M, so 2 rows become 5. The QML
    // function takes its argument as a QVariant.
    QMetaObject::invokeMethod(m_pPanel.get(), "expandItem", Q_ARG(QVariant, 0));
    EXPECT_EQ(ShownRows(), 5);
    // The rows' delegates come with the next polish.
    QMetaObject::invokeMethod(m_pList, "forceLayout");

    // N is the last row; a click selects it, one beside the rows clears the selection.
    QTest::mouseClick(m_pView.get(), Qt::LeftButton, Qt::NoModifier, RowPoint(4, 120));
    EXPECT_EQ(Scene()->GetSelection(), std::set<ISceneElement*>{m_pN});
    // With five rows, 0 to 4, position 8 lies below the last one.
    QTest::mouseClick(m_pView.get(), Qt::LeftButton, Qt::NoModifier, RowPoint(8, 120));
    EXPECT_TRUE(Scene()->GetSelection().empty());

    // The box sits after the arrow, past the row's indent.
    const int steps = Scene()->GetUndoStack()->count();
    // The sum puts the click at x = 32, left of the 120 used for the name, so it changes the
    // visibility and not the selection.
    QTest::mouseClick(m_pView.get(), Qt::LeftButton, Qt::NoModifier, RowPoint(4, 4 + 16 + 2 + 10));
    EXPECT_FALSE(m_pN->GetVisibilityParameter()->GetValue());
    EXPECT_EQ(Scene()->GetUndoStack()->count(), steps + 1);

    QTest::mouseClick(m_pView.get(), Qt::RightButton, Qt::NoModifier, RowPoint(4, 120));
    // The comparison covers the whole list, so exactly one menu must have been requested up to
    // here.
    EXPECT_EQ(m_presenter.menus, QStringList({"Expand, Expand All, Collapse, Collapse All"}));

    QQuickItem* filter = FindItem(m_pPanel.get(), "filter");
    ASSERT_NE(filter, nullptr);
    filter->setProperty("text", "n");
    EXPECT_EQ(ShownRows(), 1);
    // All five rows return, so M stayed expanded while the filter was on.
    filter->setProperty("text", "");
    EXPECT_EQ(ShownRows(), 5);
}

#include "SceneTreePanelTest.moc"
