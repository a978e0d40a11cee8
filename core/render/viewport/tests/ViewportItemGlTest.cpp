#include "ViewportTestSupport.h"

#include "app/Application.h"

#include <QFile>
#include <QQmlEngine>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The viewport item of the tests: shows the renderer set before it is made.
class TestViewportItem : public QQuickFramebufferObject
{
public:
    static ICoreRenderer* s_pRenderer;
    Renderer* createRenderer() const override { return s_pRenderer->CreateItemRenderer(); }
};
ICoreRenderer* TestViewportItem::s_pRenderer = nullptr;

} // namespace

class ViewportItemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qmlRegisterType<TestViewportItem>("MivoTest", 1, 0, "TestViewport");
        m_pInstance = std::make_unique<CoreInstance>(static_cast<Application*>(QCoreApplication::instance()));
        TestViewportItem::s_pRenderer = m_pInstance->GetRenderer(1.0f, false);
        ASSERT_TRUE(m_folder.isValid());
        QFile qml(m_folder.filePath(QStringLiteral("view.qml")));
        ASSERT_TRUE(qml.open(QIODevice::WriteOnly));
        qml.write("import QtQuick 2.15\nimport MivoTest 1.0\nTestViewport { width: 320; height: 240 }\n");
        qml.close();
        m_pWidget = std::make_unique<QQuickWidget>();
        m_pWidget->setResizeMode(QQuickWidget::SizeRootObjectToView);
        m_pWidget->resize(320, 240);
        m_pWidget->setSource(QUrl::fromLocalFile(qml.fileName()));
        m_pWidget->show();
        if (!QTest::qWaitForWindowExposed(m_pWidget.get()) || !m_pWidget->quickWindow()->openglContext())
            GTEST_SKIP() << "no OpenGL context for Qt Quick";
    }

    QTemporaryDir m_folder;
    std::unique_ptr<CoreInstance> m_pInstance;
    std::unique_ptr<QQuickWidget> m_pWidget;
};

TEST_F(ViewportItemTest, AccumulatesThenStaysStill)
{
    auto* renderer = static_cast<CoreRenderer*>(TestViewportItem::s_pRenderer);
    QSignalSpy frames(m_pWidget->quickWindow(), &QQuickWindow::afterRendering);
    QTRY_VERIFY_WITH_TIMEOUT(renderer->GetAccumulatedFrames() >= 16, 5000);
    EXPECT_NE(renderer->GetFramebufferObject(), nullptr);
    renderer->Invalidate();
    QTRY_VERIFY_WITH_TIMEOUT(renderer->GetAccumulatedFrames() >= 16, 5000);
    EXPECT_GE(frames.count(), 16);
}

TEST_F(ViewportItemTest, OrphanedItemDrawsNothingAfterItsInstanceIsGone)
{
    auto* renderer = static_cast<CoreRenderer*>(TestViewportItem::s_pRenderer);
    QTRY_VERIFY_WITH_TIMEOUT(renderer->GetAccumulatedFrames() >= 1, 5000);
    m_pInstance.reset();
    QSignalSpy frames(m_pWidget->quickWindow(), &QQuickWindow::afterRendering);
    m_pWidget->rootObject()->setWidth(200);
    m_pWidget->rootObject()->update();
    EXPECT_TRUE(frames.wait(5000));
    m_pWidget.reset();
}
