/*
 * Shows the material settings panel in a real window and checks that it and the MaterialInfo
 * presenter follow each other. Changes go both ways: a material set on the presenter must appear
 * in the panel's list and layer sections, and mouse clicks in the panel must reach the presenter,
 * the material and the undo stack. Items are found by object name in the visual tree, and clicks
 * are sent to window positions, so the layout has to be up to date before each click. The
 * presenter is connected last and disconnected first, because it holds on to the view's context
 * and the panel.
 */
#include "MaterialInfo.h"

#include "QuickWidgetTest.h"
#include "ScrimoResources.h"
#include "SceneFixtures.h"
#include "host/ViewportItems.h"

#include "ICoreInstance.h"
#include "IMaterial.h"
#include "IMaterialManager.h"
#include "IModelLoader.h"
#include "IScene.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QUndoStack>

#include <algorithm>
#include <memory>

namespace {

// Initialised before main, so the variable is set before Qt Quick picks its render loop. The basic
// loop renders on the GUI thread.
[[maybe_unused]] const bool BasicRenderLoop = [] {
    qputenv("QSG_RENDER_LOOP", "basic");
    return true;
}();

// Walks the visual tree depth first, a parent before its descendants, and does not test the
// starting item. Visual children are used because delegates need not be QObject children of the
// item that shows them.
QList<QQuickItem*> FindItems(QQuickItem* item, const QString& name)
{
    QList<QQuickItem*> found;
    for (QQuickItem* child : item->childItems()) {
        if (child->objectName() == name)
            found.append(child);
        // Goes on below a match too, so nested items of the same name are also found.
        found.append(FindItems(child, name));
    }
    return found;
}

QQuickItem* FindItem(QQuickItem* item, const QString& name)
{
    const QList<QQuickItem*> found = FindItems(item, name);
    return found.isEmpty() ? nullptr : found.first();
}

int CountVisible(const QList<QQuickItem*>& items)
{
    // isVisible is false as well when an ancestor is hidden, so items in a collapsed section do
    // not count.
    return int(std::count_if(items.begin(), items.end(), [](QQuickItem* item) { return item->isVisible(); }));
}

// The panel in a shown window over a document of the materials "Floor", "Gold" and "Layered" (two layers), the
// panel itself being the root the presenter calls, as Main.qml forwards those calls to it.
class MaterialSettingsPanelTest : public QuickWidgetTest
{
protected:
    void SetUp() override
    {
        QuickWidgetTest::SetUp();
        // The base may skip the test. The pointers then stay null, which TearDown has to cope
        // with.
        if (IsSkipped())
            return;
        RegisterViewportItemTypes();
        m_pDocument = CreateDocument();
        ASSERT_NE(m_pDocument, nullptr);
        IMaterialManager* materials = m_pDocument->GetScene()->GetMaterialManager();
        // Owned by the document, which already holds "Floor"; the list rows are therefore Floor 0,
        // Gold 1 and Layered 2.
        m_pGold = materials->CreateMaterial("Gold");
        m_pLayered = materials->CreateMaterial("Layered");
        m_pLayered->AddLayer(1, QByteArray(), sModelLoadingContext());
        // Forgets the steps made by the setup, so a test can compare the undo count with its own
        // clicks.
        m_pDocument->GetScene()->GetUndoStack()->clear();
        m_pPresenter = std::make_unique<MaterialInfo>(m_pDocument->GetScene(), nullptr, nullptr);

        dummyScrimo();
        m_pView = std::make_unique<QQuickView>();
        m_pView->engine()->addImportPath(QStringLiteral(":/qml-shared"));
        m_pView->resize(278, 1600);
        m_pView->show();
        // Mouse events and grabs need a window that is really on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pView.get()));
        // Defines the names before the component is created, so bindings evaluated during creation
        // read null and not an undefined name.
        for (const char* name : {"materialsList", "materialModel", "materialPresenter"})
            m_pView->rootContext()->setContextProperty(name, QVariant::fromValue<QObject*>(nullptr));
        QQmlComponent component(m_pView->engine(), QUrl("qrc:/qml/MaterialSettings.qml"));
        m_pPanel.reset(qobject_cast<QQuickItem*>(component.create()));
        ASSERT_NE(m_pPanel, nullptr) << component.errorString().toStdString();
        // Gives the panel its place in the window's scene; ownership stays with m_pPanel.
        m_pPanel->setParentItem(m_pView->contentItem());
        m_pPanel->setSize(QSizeF(278, 1600));
        m_pPresenter->SetContext(m_pView->rootContext(), m_pPanel.get());
    }

    // The presenter lets go of the context and the panel while both exist, the panel goes before
    // the view that owns its engine, and the presenter outlives the bindings that read it.
    void TearDown() override
    {
        // Null when SetUp returned early.
        if (m_pPresenter)
            m_pPresenter->SetContext(nullptr, nullptr);
        m_pPanel.reset();
        m_pView.reset();
        m_pPresenter.reset();
        QuickWidgetTest::TearDown();
    }

    // Lays the panel out as it is now: a grab polishes the layouts before it renders.
    void LayOut() { m_pView->grabWindow(); }

    void Click(const QString& name)
    {
        // After a change the layouts are pending, and an item's old position would send the click
        // elsewhere.
        LayOut();
        QQuickItem* item = FindItem(m_pPanel.get(), name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        ASSERT_TRUE(item->isVisible()) << name.toStdString();
        // The view fills the window with the scene, so scene coordinates serve as window
        // coordinates.
        const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(m_pView.get(), Qt::LeftButton, Qt::NoModifier, centre);
    }

    // Declared first and so destroyed last: the presenter and both material pointers refer into
    // it.
    std::unique_ptr<ICoreInstance> m_pDocument;
    IMaterial* m_pGold = nullptr;
    IMaterial* m_pLayered = nullptr;
    std::unique_ptr<MaterialInfo> m_pPresenter;
    std::unique_ptr<QQuickView> m_pView;
    std::unique_ptr<QQuickItem> m_pPanel;
};

} // namespace

TEST_F(MaterialSettingsPanelTest, ShowsTheCurrentMaterialWithASectionPerLayer)
{
    QQuickItem* list = FindItem(m_pPanel.get(), "materialsList");
    ASSERT_NE(list, nullptr);
    // Floor, Gold and Layered.
    EXPECT_EQ(list->property("count").toInt(), 3);
    EXPECT_EQ(list->property("currentIndex").toInt(), -1);
    EXPECT_EQ(CountVisible(FindItems(m_pPanel.get(), "layerHeader")), 0);

    m_pPresenter->SetCurrentMaterial(m_pLayered);

    EXPECT_EQ(list->property("currentIndex").toInt(), 2);
    EXPECT_EQ(m_pPanel->property("layerRow").toInt(), 1);
    EXPECT_EQ(CountVisible(FindItems(m_pPanel.get(), "layerHeader")), 2);
    // One roughness control for each of the two layers.
    EXPECT_EQ(CountVisible(FindItems(m_pPanel.get(), "roughness")), 2);
    // The panel's width holds every row, a textured value's with its slider and button too.
    LayOut();
    // The panel sits at x 0 of the scene, so the list's right edge compares directly with the
    // panel's width.
    EXPECT_LE(list->mapToScene(QPointF(list->width(), 0)).x(), m_pPanel->width());
}

TEST_F(MaterialSettingsPanelTest, LayerButtonsActOnThePanelsRow)
{
    m_pPresenter->SetCurrentMaterial(m_pLayered);

    Click("addLayer");
    EXPECT_EQ(m_pLayered->GetLayerCount(), 3u);
    EXPECT_EQ(m_pPanel->property("layerRow").toInt(), 2);
    EXPECT_EQ(CountVisible(FindItems(m_pPanel.get(), "layerHeader")), 3);

    Click("deleteLayer");
    EXPECT_EQ(m_pLayered->GetLayerCount(), 2u);
    EXPECT_EQ(m_pPanel->property("layerRow").toInt(), 2);
    // One step for each button; SetUp left the stack empty.
    EXPECT_EQ(m_pDocument->GetScene()->GetUndoStack()->count(), 2);
}

TEST_F(MaterialSettingsPanelTest, ARowClickMakesItsMaterialCurrent)
{
    QQuickItem* list = FindItem(m_pPanel.get(), "materialsList");
    ASSERT_NE(list, nullptr);
    const qreal rowHeight = m_pPanel->property("rowHeight").toReal();
    LayOut();
    // One and a half row heights is the middle of the second row, which is Gold at index 1. A
    // height of 20, for example, gives y 30, between 20 and 40.
    QTest::mouseClick(m_pView.get(), Qt::LeftButton, Qt::NoModifier,
                      list->mapToScene(QPointF(40, rowHeight * 1.5)).toPoint());

    EXPECT_EQ(m_pPresenter->GetCurrentMaterial(), m_pGold);
    EXPECT_EQ(list->property("currentIndex").toInt(), 1);
}
