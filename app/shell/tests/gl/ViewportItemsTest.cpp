#include "host/ViewportItems.h"

#include "FakeAppInterfaces.h"

#include <QGuiApplication>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Runs before the test main, which picks the offscreen platform only when none is chosen: with a display (Xvfb)
// the window is shown through X; without one the platform falls back to offscreen and the cases skip.
const bool PlatformChosen = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb;offscreen");
    return true;
}();

// What became of a renderer and of the item renderers it handed out, counted on whichever thread renders. Shared,
// since an item renderer may outlive the renderer that made it.
struct sRendererCounts
{
    std::atomic<int> made{0};
    std::atomic<int> drawn{0}; // item renderers that drew at least one frame
    std::atomic<int> deleted{0};
    int rendererDeleted = 0;
};

// An item renderer that draws nothing.
class CountedItemRenderer : public QQuickFramebufferObject::Renderer
{
public:
    explicit CountedItemRenderer(std::shared_ptr<sRendererCounts> counts) : m_pCounts(std::move(counts))
    {
        ++m_pCounts->made;
    }
    ~CountedItemRenderer() override { ++m_pCounts->deleted; }

protected:
    void render() override
    {
        if (!m_bDrawn)
            ++m_pCounts->drawn;
        m_bDrawn = true;
    }

private:
    const std::shared_ptr<sRendererCounts> m_pCounts;
    bool m_bDrawn = false;
};

// A document's renderer: notes the input it gets, as "<kind> <x>,<y>", and leaves each event ignored, or a hover
// as the test says.
class RendererDouble : public FakeRenderer
{
public:
    ~RendererDouble() override { ++counts->rendererDeleted; }

    void HoverMoveEvent(QHoverEvent* event) override
    {
        Note("hover", event->posF());
        event->setAccepted(hoverAccepted);
    }
    void MousePressEvent(QMouseEvent* event) override
    {
        Note("press", event->localPos());
        focusedAtPress = item && item->hasActiveFocus();
        event->ignore();
    }
    void MouseMoveEvent(QMouseEvent* event) override
    {
        Note("move", event->localPos());
        event->ignore();
    }
    void MouseReleaseEvent(QMouseEvent* event) override
    {
        Note("release", event->localPos());
        event->ignore();
    }
    void WheelEvent(QWheelEvent* event) override
    {
        Note("wheel", event->position());
        event->ignore();
    }
    QQuickFramebufferObject::Renderer* CreateItemRenderer() override { return new CountedItemRenderer(counts); }

    QStringList events;
    const QQuickItem* item = nullptr;
    bool focusedAtPress = false;
    bool hoverAccepted = false;
    const std::shared_ptr<sRendererCounts> counts = std::make_shared<sRendererCounts>();

private:
    void Note(const char* kind, const QPointF& at)
    {
        events << QStringLiteral("%1 %2,%3").arg(QLatin1String(kind)).arg(at.x()).arg(at.y());
    }
};

class ViewportItemsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { RegisterViewportItemTypes(); }

    void SetUp() override
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            GTEST_SKIP() << "needs a display";
        m_pWindow = std::make_unique<QQuickWindow>();
        m_pWindow->resize(160, 120);
        // Counted on the render thread, which emits it.
        QObject::connect(
            m_pWindow.get(), &QQuickWindow::frameSwapped, m_pWindow.get(), [this] { ++m_swappedFrames; },
            Qt::DirectConnection);
#if defined(__SANITIZE_ADDRESS__)
        // Mesa's software rasterizer keeps two small objects of the first quad a process draws. Only the leaks of
        // the first scene graph pass on Qt Quick's render thread go uncounted; the address checks still run.
        static thread_local bool t_firstPassDone = false;
        QObject::connect(
            m_pWindow.get(), &QQuickWindow::beforeRendering, m_pWindow.get(),
            [] {
                if (!t_firstPassDone)
                    __lsan_disable();
            },
            Qt::DirectConnection);
        QObject::connect(
            m_pWindow.get(), &QQuickWindow::afterRendering, m_pWindow.get(),
            [] {
                if (!t_firstPassDone)
                    __lsan_enable();
                t_firstPassDone = true;
            },
            Qt::DirectConnection);
#endif
    }

    void TearDown() override
    {
        m_pRoot.reset();
        m_pWindow.reset();
    }

    // Makes the QML scene, shows it and waits for its first frame; null (with a failure) if that fails.
    QQuickItem* Show(const QByteArray& qml)
    {
        QQmlComponent component(&m_engine);
        component.setData(qml, QUrl());
        m_pRoot.reset(qobject_cast<QQuickItem*>(component.create()));
        EXPECT_TRUE(m_pRoot) << component.errorString().toStdString();
        if (!m_pRoot)
            return nullptr;
        m_pRoot->setParentItem(m_pWindow->contentItem());
        const int before = m_swappedFrames.load();
        m_pWindow->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_swappedFrames.load() > before; }));
        return m_pRoot.get();
    }

    QQmlEngine m_engine;
    // The engine's: the items it makes take their renderers from it.
    ViewportRenderers* m_pRenderers = new ViewportRenderers(&m_engine);
    std::unique_ptr<QQuickWindow> m_pWindow;
    std::atomic<int> m_swappedFrames{0};
    std::unique_ptr<QQuickItem> m_pRoot;
};

} // namespace

TEST_F(ViewportItemsTest, ADocumentItemForwardsPointerInputToItsRenderer)
{
    RendererDouble renderer;
    m_pRenderers->SetNextDocumentItem(QStringLiteral("{0b7e}"), &renderer);
    // Placed off the window's corner, so the positions the renderer gets are the item's own.
    QQuickItem* item = Show("import QtQuick 2.15\nimport FbItem 1.0\nFbItem { x: 20; y: 10; width: 100; height: 80 }");
    ASSERT_TRUE(item);
    renderer.item = item;
    EXPECT_EQ(item->property("uuid").toString(), QStringLiteral("{0b7e}"));
    EXPECT_FALSE(item->hasActiveFocus());

    // Two moves: the first enters the item, the second hovers over it.
    QTest::mouseMove(m_pWindow.get(), QPoint(24, 14));
    QTest::mouseMove(m_pWindow.get(), QPoint(25, 15));
    EXPECT_TRUE(QTest::qWaitFor([&] { return renderer.events.contains(QStringLiteral("hover 5,5")); }));
    // Any button reaches the renderer; the item takes the press whatever the renderer left, so it gets the rest.
    QTest::mousePress(m_pWindow.get(), Qt::RightButton, Qt::NoModifier, QPoint(30, 18));
    QTest::mouseMove(m_pWindow.get(), QPoint(40, 22));
    QTest::mouseRelease(m_pWindow.get(), Qt::RightButton, Qt::NoModifier, QPoint(40, 22));
    QWheelEvent wheel(QPointF(50, 26), QPointF(m_pWindow->mapToGlobal(QPoint(50, 26))), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(m_pWindow.get(), &wheel);
    EXPECT_TRUE(wheel.isAccepted());

    QStringList pressed = renderer.events;
    pressed.erase(std::remove_if(pressed.begin(), pressed.end(),
                                 [](const QString& event) { return event.startsWith(QLatin1String("hover")); }),
                  pressed.end());
    EXPECT_EQ(pressed, QStringList({"press 10,8", "move 20,12", "release 20,12", "wheel 30,16"}));
    EXPECT_TRUE(renderer.focusedAtPress);
}

TEST_F(ViewportItemsTest, TheItemAcceptsPointerInputButLeavesAHoverAsTheRendererDoes)
{
    RendererDouble renderer;
    m_pRenderers->SetNextDocumentItem(QStringLiteral("{0b7e}"), &renderer);
    QQuickItem* item = Show("import QtQuick 2.15\nimport FbItem 1.0\nFbItem { width: 100; height: 80 }");
    ASSERT_TRUE(item);

    const QPointF at(5, 5);
    for (const bool accepted : {false, true}) {
        SCOPED_TRACE(accepted);
        renderer.hoverAccepted = accepted;
        QHoverEvent hover(QEvent::HoverMove, at, at);
        hover.setAccepted(!accepted);
        QCoreApplication::sendEvent(item, &hover);
        EXPECT_EQ(hover.isAccepted(), accepted);
    }
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseMove, QEvent::MouseButtonRelease}) {
        SCOPED_TRACE(type);
        QMouseEvent mouse(type, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        mouse.setAccepted(false);
        QCoreApplication::sendEvent(item, &mouse);
        EXPECT_TRUE(mouse.isAccepted());
    }
    QWheelEvent wheel(at, at, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    wheel.setAccepted(false);
    QCoreApplication::sendEvent(item, &wheel);
    EXPECT_TRUE(wheel.isAccepted());
    EXPECT_EQ(renderer.events.size(), 6);
}

TEST_F(ViewportItemsTest, TwoPreviewItemsShareARendererThatQtQuickNeverDeletes)
{
    auto renderer = std::make_unique<RendererDouble>();
    const std::shared_ptr<sRendererCounts> counts = renderer->counts;
    m_pRenderers->SetMaterialPreviewRenderer(renderer.get());
    ASSERT_TRUE(Show("import QtQuick 2.15\nimport MaterialPreviewItem 1.0\nItem {\n"
                     "  MaterialPreviewItem { width: 60; height: 40 }\n"
                     "  MaterialPreviewItem { x: 70; width: 30; height: 50 }\n}"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return counts->drawn.load() == 2; }));
    EXPECT_EQ(counts->made.load(), 2);

    // The items go first, then the window with its scene graph: Qt Quick deletes only what it was handed.
    m_pRoot.reset();
    m_pWindow.reset();
    EXPECT_EQ(counts->deleted.load(), 2);
    EXPECT_EQ(counts->rendererDeleted, 0);
    if (counts->rendererDeleted)
        renderer.release(); // already deleted: leave it to the address sanitizer's report
    renderer.reset();
    EXPECT_EQ(counts->rendererDeleted, 1);
}

TEST_F(ViewportItemsTest, ItemsWithoutARendererShowAnEmptyPicture)
{
    m_pRenderers->SetNextDocumentItem(QStringLiteral("{0b7e}"), nullptr);
    m_pRenderers->SetMaterialPreviewRenderer(nullptr);
    QQuickItem* root = Show("import QtQuick 2.15\nimport FbItem 1.0\nimport MaterialPreviewItem 1.0\nItem {\n"
                            "  FbItem { width: 60; height: 40 }\n"
                            "  MaterialPreviewItem { x: 70; width: 30; height: 50 }\n}");
    ASSERT_TRUE(root);
    // And again at another size, with a new framebuffer.
    const int before = m_swappedFrames.load();
    root->childItems().at(1)->setWidth(40);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_swappedFrames.load() > before; }));
    // Input without a renderer is taken and goes nowhere.
    QTest::mouseClick(m_pWindow.get(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_TRUE(root->childItems().at(0)->hasActiveFocus());
}

TEST_F(ViewportItemsTest, EachDocumentItemTakesOnlyTheRendererSetForIt)
{
    RendererDouble renderer;
    m_pRenderers->SetNextDocumentItem(QStringLiteral("{0b7e}"), &renderer);
    // The second item comes without a new document: it must not show the first one's renderer, which may be gone.
    QQuickItem* root = Show("import QtQuick 2.15\nimport FbItem 1.0\nItem {\n"
                            "  FbItem { width: 60; height: 40 }\n"
                            "  FbItem { x: 70; width: 30; height: 50 }\n}");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->childItems().at(0)->property("uuid").toString(), QStringLiteral("{0b7e}"));
    EXPECT_EQ(root->childItems().at(1)->property("uuid").toString(), QString());
    EXPECT_EQ(renderer.counts->made.load(), 1);
    QTest::mouseClick(m_pWindow.get(), Qt::LeftButton, Qt::NoModifier, QPoint(80, 10));
    EXPECT_TRUE(renderer.events.isEmpty());
}

// Each view's items read only its own engine's renderers.
TEST_F(ViewportItemsTest, ItemsTakeNoRendererSetForAnotherEngine)
{
    RendererDouble renderer;
    QQmlEngine other;
    (new ViewportRenderers(&other))->SetNextDocumentItem(QStringLiteral("{0d2e}"), &renderer);
    QQuickItem* item = Show("import QtQuick 2.15\nimport FbItem 1.0\nFbItem { width: 100; height: 80 }");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->property("uuid").toString(), QString());
    QTest::mouseClick(m_pWindow.get(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_TRUE(renderer.events.isEmpty());
    EXPECT_EQ(renderer.counts->made.load(), 0);
}

// A tab's document, and with it the renderer, may go before QML deletes the tab's item.
TEST_F(ViewportItemsTest, AnItemWhoseRendererIsGoneForwardsNothing)
{
    auto renderer = std::make_unique<RendererDouble>();
    const std::shared_ptr<sRendererCounts> counts = renderer->counts;
    m_pRenderers->SetNextDocumentItem(QStringLiteral("{0c1d}"), renderer.get());
    QQuickItem* item = Show("import QtQuick 2.15\nimport FbItem 1.0\nFbItem { width: 100; height: 80 }");
    ASSERT_TRUE(item);
    renderer.reset();
    ASSERT_EQ(counts->rendererDeleted, 1);

    QTest::mouseClick(m_pWindow.get(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QWheelEvent wheel(QPointF(20, 20), QPointF(m_pWindow->mapToGlobal(QPoint(20, 20))), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(m_pWindow.get(), &wheel);
    EXPECT_TRUE(item->hasActiveFocus());
    EXPECT_EQ(item->property("uuid").toString(), QStringLiteral("{0c1d}"));
}
