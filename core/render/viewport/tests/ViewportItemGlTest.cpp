#include "ViewportTestSupport.h"

#include "TestDocument.h"

#include "app/Application.h"
#include "render/GLMesh.h"
#include "render/GLProgram.h"

#include "IColorParameter.h"
#include "IEnumParameter.h"
#include "IImage.h"

#include <QFile>
#include <QQmlEngine>
#include <QQuickFramebufferObject>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QTest>

#include <atomic>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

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
#if defined(__SANITIZE_ADDRESS__)
        // Mesa's software rasterizer keeps two small vertex-state objects of the first quad a Qt Quick widget's
        // context draws and never frees them; the address checks still run, only this thread's leaks are not
        // counted while the widget lives.
        __lsan_disable();
#endif
        ASSERT_TRUE(TestApplicationContext());
        qmlRegisterType<TestViewportItem>("MivoTest", 1, 0, "TestViewport");
        m_pInstance = std::make_unique<CoreInstance>(static_cast<Application*>(QCoreApplication::instance()));
        TestViewportItem::s_pRenderer = m_pInstance->GetRenderer(1.0f, false);
        ASSERT_TRUE(m_folder.isValid());
        QFile qml(m_folder.filePath(QStringLiteral("view.qml")));
        ASSERT_TRUE(qml.open(QIODevice::WriteOnly));
        qml.write("import QtQuick 2.15\nimport MivoTest 1.0\nTestViewport { width: 320; height: 240 }\n");
        qml.close();
        m_qmlFile = qml.fileName();
        Scene& scene = m_pInstance->GetSceneImpl();
        scene.GetBackgroundModeParameter()->SetValueNoUndo(BackgroundVerticalGradient);
        scene.GetBackgroundColorParameter()->SetValueNoUndo(glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
        scene.GetBackgroundColor2Parameter()->SetValueNoUndo(glm::vec4(0.0f, 0.0f, 1.0f, 1.0f));
        m_pWidget = std::make_unique<QQuickWidget>();
        m_pWidget->setResizeMode(QQuickWidget::SizeRootObjectToView);
        m_pWidget->resize(320, 240);
        m_pWidget->setSource(QUrl::fromLocalFile(qml.fileName()));
        m_pWidget->show();
        if (!QTest::qWaitForWindowExposed(m_pWidget.get()) || !m_pWidget->quickWindow()->openglContext())
            GTEST_SKIP() << "no OpenGL context for Qt Quick";
    }

    void TearDown() override
    {
        m_pWidget.reset();
        m_pInstance.reset();
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
    }

    CoreRenderer* Renderer() const
    {
        return static_cast<CoreRenderer*>(TestViewportItem::s_pRenderer);
    }

    // The picture of a worker's RenderImage, with this thread's event loop turning meanwhile.
    std::shared_ptr<IImage> PictureFromAWorker(int width, int height)
    {
        std::shared_ptr<IImage> picture;
        std::atomic<bool> done{false};
        std::thread worker([&] {
            picture = Renderer()->RenderImage(width, height);
            done.store(true);
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 600000));
        worker.join();
        return picture;
    }

    QTemporaryDir m_folder;
    QString m_qmlFile;
    std::unique_ptr<CoreInstance> m_pInstance;
    std::unique_ptr<QQuickWidget> m_pWidget;
};

TEST_F(ViewportItemTest, AccumulatesThenStaysStill)
{
    auto* renderer = static_cast<CoreRenderer*>(TestViewportItem::s_pRenderer);
    QSignalSpy frames(m_pWidget->quickWindow(), &QQuickWindow::afterRendering);
    ASSERT_TRUE(QTest::qWaitFor([&] { return renderer->GetAccumulatedFrames() >= 16; }, 60000));
    EXPECT_NE(renderer->GetFramebufferObject(), nullptr);
    renderer->Invalidate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return renderer->GetAccumulatedFrames() >= 16; }, 60000));
    EXPECT_GE(frames.count(), 16);

    // Once accumulated, 15 timer intervals (0.3 s) pass without a frame.
    QSignalSpy ticks(&renderer->GetTimer(), &QTimer::timeout);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks.count() >= 1; }, 60000));
    const int still = frames.count();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks.count() >= 16; }, 60000));
    EXPECT_EQ(frames.count(), still);
    EXPECT_EQ(renderer->GetAccumulatedFrames(), 16u);
}

// Qt Quick renders every framebuffer item of the window, shown or not: a hidden one (a document tab in the
// background) draws nothing and asks for nothing, and accumulates again once shown.
TEST_F(ViewportItemTest, AHiddenItemDrawsNoFrameAndAsksForNoneUntilShown)
{
    CoreRenderer* renderer = Renderer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return renderer->GetAccumulatedFrames() >= 16; }, 60000));
    QQuickItem* item = m_pWidget->rootObject();
    ASSERT_NE(item, nullptr);
    item->setVisible(false);
    renderer->Invalidate();
    QSignalSpy frames(m_pWidget->quickWindow(), &QQuickWindow::afterRendering);
    QSignalSpy ticks(&renderer->GetTimer(), &QTimer::timeout);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks.count() >= 16; }, 60000));
    EXPECT_EQ(renderer->GetAccumulatedFrames(), 0u);
    // The invalidation's own request may still be drawn by the window, without the item.
    EXPECT_LE(frames.count(), 2);

    item->setVisible(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return renderer->GetAccumulatedFrames() >= 16; }, 60000));
}

TEST_F(ViewportItemTest, AWorkerGetsItsPictureWhileTheViewIsShownAndHidden)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return Renderer()->GetAccumulatedFrames() >= 1; }, 60000));
    // Sixteen passes at this size outlast the usual bound on the sanitizer build's software rasteriser, the more
    // so on a loaded machine; the bound only ends a failing wait.
    Renderer()->SetOffscreenTimeout(std::chrono::minutes(10));
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown);
        m_pWidget->setVisible(shown);
        const std::shared_ptr<IImage> picture = PictureFromAWorker(800, 600);
        ASSERT_TRUE(picture);
        ASSERT_EQ(picture->GetWidth(), 800);
        ASSERT_EQ(picture->GetHeight(), 600);
        const auto* bytes = static_cast<const uint8_t*>(picture->GetData());
        // Top-down: the first row holds the gradient's first colour.
        EXPECT_GE(bytes[0], 250);
        EXPECT_LE(bytes[2], 5);
        const uint8_t* last = bytes + size_t(599) * 800 * 4;
        EXPECT_LE(last[0], 5);
        EXPECT_GE(last[2], 250);
    }
}

TEST_F(ViewportItemTest, AnItemMadeAgainShowsTheSameRenderersPicture)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return Renderer()->GetAccumulatedFrames() >= 16; }, 60000));
    const QImage first = m_pWidget->grabFramebuffer();
    // A new item, and with its scene graph node a new item renderer.
    m_pWidget->setSource(QUrl());
    Renderer()->Invalidate();
    m_pWidget->setSource(QUrl::fromLocalFile(m_qmlFile));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Renderer()->GetAccumulatedFrames() >= 16; }, 60000));
    const QImage again = m_pWidget->grabFramebuffer();
    ASSERT_EQ(again.size(), first.size());
    for (const QPoint at : {QPoint(160, 0), QPoint(160, 120), QPoint(160, 239)})
        EXPECT_EQ(again.pixel(at), first.pixel(at)) << at.y();
}

// The shell mirrors its viewport items vertically when it makes them (the texture node takes the flag only then), so
// the view shows the frame in GL's orientation: the gradient's first colour, red, at the top. The picture must come
// out as the view shows it, also when read with no context current, as on the GUI thread between frames.
TEST_F(ViewportItemTest, TheGrabbedFramebufferIsUprightAsTheMirroredViewShowsIt)
{
    m_pWidget->setSource(QUrl());
    Renderer()->Invalidate();
    m_pWidget->setSource(QUrl::fromLocalFile(m_qmlFile));
    auto* item = qobject_cast<QQuickFramebufferObject*>(m_pWidget->rootObject());
    ASSERT_NE(item, nullptr);
    item->setMirrorVertically(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Renderer()->GetAccumulatedFrames() >= 16; }, 60000));
    ASSERT_NE(Renderer()->GetFramebufferObject(), nullptr);
    if (QOpenGLContext* current = QOpenGLContext::currentContext())
        current->doneCurrent();

    const QImage picture = Renderer()->GrabFramebufferImage();
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), Renderer()->GetFramebufferObject()->size());
    const QImage shown = m_pWidget->grabFramebuffer();
    ASSERT_EQ(shown.size(), picture.size());
    const int x = picture.width() / 20;
    const QColor top = picture.pixelColor(x, picture.height() / 4);
    const QColor bottom = picture.pixelColor(x, picture.height() * 3 / 4);
    EXPECT_GT(top.red(), top.blue());
    EXPECT_GT(bottom.blue(), bottom.red());
    EXPECT_EQ(shown.pixelColor(x, shown.height() / 4), top);
    EXPECT_EQ(shown.pixelColor(x, shown.height() * 3 / 4), bottom);

    Renderer()->Detach();
    EXPECT_TRUE(Renderer()->GrabFramebufferImage().isNull());
}

TEST_F(ViewportItemTest, AClosedDocumentLeavesNoGlObjectsLive)
{
    CoreRenderer* renderer = Renderer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return renderer->GetAccumulatedFrames() >= 16; }, 60000));
    std::vector<GLuint> textures;
    std::vector<GLuint> framebuffers;
    for (int role = 0; role < RenderTargetCount; ++role) {
        textures.push_back(renderer->GetRenderTarget(eRenderTarget(role)).GetTexture());
        framebuffers.push_back(renderer->GetRenderTarget(eRenderTarget(role)).GetFramebuffer());
    }
    std::vector<GLuint> programs;
    std::vector<GLuint> buffers;
    for (int program = 0; program < OverlayProgramCount; ++program)
        programs.push_back(renderer->GetRenderContext()->GetProgram(eOverlayProgram(program)).GetProgram());
    for (int mesh = 0; mesh < OverlayMeshCount; ++mesh)
        buffers.push_back(renderer->GetRenderContext()->GetMesh(eOverlayMesh(mesh)).GetVertexBuffer());

    m_pInstance.reset();
    m_pWidget->quickWindow()->openglContext()->makeCurrent(m_pWidget->quickWindow());
    QOpenGLExtraFunctions* gl = QOpenGLContext::currentContext()->extraFunctions();
    for (const GLuint texture : textures)
        EXPECT_FALSE(texture && gl->glIsTexture(texture)) << texture;
    for (const GLuint framebuffer : framebuffers)
        EXPECT_FALSE(framebuffer && gl->glIsFramebuffer(framebuffer)) << framebuffer;
    for (const GLuint program : programs)
        EXPECT_FALSE(program && gl->glIsProgram(program)) << program;
    for (const GLuint buffer : buffers)
        EXPECT_FALSE(buffer && gl->glIsBuffer(buffer)) << buffer;
}

TEST_F(ViewportItemTest, OrphanedItemDrawsNothingAfterItsInstanceIsGone)
{
    auto* renderer = static_cast<CoreRenderer*>(TestViewportItem::s_pRenderer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return renderer->GetAccumulatedFrames() >= 1; }, 60000));
    m_pInstance.reset();
    QSignalSpy frames(m_pWidget->quickWindow(), &QQuickWindow::afterRendering);
    m_pWidget->rootObject()->setWidth(200);
    m_pWidget->rootObject()->update();
    EXPECT_TRUE(frames.wait(5000));
    m_pWidget.reset();
}

TEST_F(ViewportItemTest, AMaterialPreviewAsksForItsFrameWhenTheSceneIsUnlocked)
{
    // The material preview has no timer: only the unlock can ask for the frame a locked scene left out.
    auto preview = std::make_unique<CoreInstance>(static_cast<Application*>(QCoreApplication::instance()));
    auto* renderer = static_cast<CoreRenderer*>(preview->GetRenderer(1.0f, true));
    TestViewportItem::s_pRenderer = renderer;
    m_pWidget->setSource(QUrl());
    m_pWidget->setSource(QUrl::fromLocalFile(m_qmlFile));
    ASSERT_TRUE(QTest::qWaitFor([&] { return renderer->GetAccumulatedFrames() == 16; }, 60000));

    Scene& scene = preview->GetSceneImpl();
    scene.LockScene(SceneModificationMaterials);
    renderer->Invalidate();
    QSignalSpy frames(m_pWidget->quickWindow(), &QQuickWindow::afterRendering);
    ASSERT_TRUE(frames.wait(60000));
    EXPECT_EQ(renderer->GetAccumulatedFrames(), 0u);
    scene.UnlockScene(SceneModificationMaterials);
    EXPECT_TRUE(QTest::qWaitFor([&] { return renderer->GetAccumulatedFrames() == 16; }, 60000));
}
