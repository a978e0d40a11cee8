/*
 * Tests how an export runs as a whole: which thread draws the preview, how long the export waits
 * for it, and what state the scene is left in. PictureRenderer stands in for the real renderer and
 * records each request, while GlbDriverTest runs exports either directly or on another thread. The
 * application's thread must turn its event loop for a worker's preview to be drawn, and one test
 * withholds that. The last tests go through a core instance and through a context without savers.
 */
#include "GlbTestSupport.h"

#include "FakeAppInterfaces.h"

#include "materials/ImageManager.h"

#include "Exceptions.h"
#include "IImageSaver.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>

namespace {

// A renderer answering with a fixed picture; it records where and at what size it was asked, and the log lines
// written before the call. A render may be made to last a while.
class PictureRenderer : public FakeRenderer
{
public:
    // The log is borrowed and may be null, in which case no lines are recorded.
    explicit PictureRenderer(std::shared_ptr<IImage> picture, LogCapture* log = nullptr)
        : m_pPicture(std::move(picture)), m_pLog(log)
    {
    }

    std::shared_ptr<IImage> RenderImage(int width, int height) override
    {
        ++calls;
        thread = QThread::currentThread();
        size = QSize(width, height);
        // A snapshot taken during the call, so a test can tell which export steps were logged
        // before the render and which came later.
        if (m_pLog)
            linesBefore = m_pLog->Captured();
        if (renderTime.count() > 0) {
            // Nothing signals it: a render that takes its time.
            std::unique_lock<std::mutex> lock(m_mutex);
            m_never.wait_for(lock, renderTime);
        }
        return m_pPicture;
    }

    std::atomic<int> calls{0};
    std::atomic<QThread*> thread{nullptr};
    QSize size;
    QStringList linesBefore;
    // Zero, the default, skips the wait and returns the picture at once.
    std::chrono::milliseconds renderTime{0};

private:
    std::shared_ptr<IImage> m_pPicture;
    LogCapture* m_pLog;
    std::mutex m_mutex;
    std::condition_variable m_never;
};

class GlbDriverTest : public GlbExportTest
{
protected:
    // The picture is 80 x 60 although 800 x 600 is asked for, so the requested size and the stored
    // picture can be checked apart.
    GlbDriverTest() : m_renderer(Picture(80, 60, IImage::RGBA, IImage::Byte), &m_log) {}

    // Export on a pool thread while this, the application's thread, turns its event loop until it returns.
    sExportDataGLB ExportOnWorker(GLBExporter& exporter)
    {
        // The lambda holds references to the exporter and this fixture, which is sound because the
        // function does not return before the export has ended.
        std::future<sExportDataGLB> done =
            std::async(std::launch::async, [&] { return exporter.Export(&GetScene(), &m_renderer, Named("scene")); });
        // Polls with no waiting time and handles events in between. Blocking on the future instead
        // would keep the queued preview task from starting, and the export would give up on it.
        while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Also rethrows here whatever the export threw on its thread.
        return done.get();
    }

    // The picture encoded directly, at its own size and quality 90. Equality shows that the
    // preview is a JPEG that was not resized on the way.
    QByteArray ExpectedPreview()
    {
        return Images()
            .CreateImageSaver("image/jpeg")
            ->Save(Picture(80, 60, IImage::RGBA, IImage::Byte), &Images(), 90);
    }

    // Declared before m_renderer, which keeps a pointer to it: members are built in this order and
    // destroyed in reverse, so the log outlives the renderer.
    LogCapture m_log;
    PictureRenderer m_renderer;
};

TEST_F(GlbDriverTest, OnTheApplicationsThreadThePreviewIsDrawnBeforeTheContainer)
{
    AddMesh("Box", MakeTestCube());
    const sExportDataGLB result = Export(Named("scene"), &m_renderer);
    EXPECT_EQ(m_renderer.calls, 1);
    EXPECT_EQ(m_renderer.thread, QCoreApplication::instance()->thread());
    EXPECT_EQ(m_renderer.size, QSize(800, 600));
    // The two log checks place the render between steps: the binary data has been totalled, but
    // the file size is not yet reported.
    EXPECT_FALSE(m_renderer.linesBefore.filter("INFO Total binary data size:").isEmpty());
    EXPECT_TRUE(m_renderer.linesBefore.filter("INFO File size:").isEmpty());
    EXPECT_EQ(result.preview, ExpectedPreview());
    // The export must have given back each lock it took on the scene.
    EXPECT_EQ(GetScene().GetLockCount(), 0);
}

TEST_F(GlbDriverTest, OnAWorkerTheApplicationsThreadDrawsThePreviewEvenWhenItOutlastsTheBound)
{
    AddMesh("Box", MakeTestCube());
    // Longer than the one-second bound below. The bound covers only the start of the task; once
    // Run has set the state to Running, Wait stays until the picture is done, so 1500 ms still
    // yields a preview.
    m_renderer.renderTime = std::chrono::milliseconds(1500);
    GLBExporter exporter(std::chrono::seconds(1));
    const sExportDataGLB result = ExportOnWorker(exporter);
    EXPECT_EQ(m_renderer.calls, 1);
    EXPECT_EQ(m_renderer.thread, QCoreApplication::instance()->thread());
    EXPECT_EQ(m_renderer.size, QSize(800, 600));
    EXPECT_EQ(result.preview, ExpectedPreview());
    EXPECT_TRUE(m_log.Captured().filter("GLB preview").isEmpty());
    EXPECT_FALSE(result.glb.isEmpty());
}

TEST_F(GlbDriverTest, AnApplicationThreadThatNeverAnswersCostsThePreviewOnly)
{
    AddMesh("Box", MakeTestCube());
    GLBExporter exporter(std::chrono::seconds(1));
    // This thread only waits: the queued preview task cannot begin until the export has given up on it.
    const sExportDataGLB result =
        std::async(std::launch::async, [&] { return exporter.Export(&GetScene(), &m_renderer, Named("scene")); }).get();
    // Wait ran into its bound, marked the preview as abandoned and returned null; the container is
    // still complete.
    EXPECT_TRUE(result.preview.isEmpty());
    EXPECT_FALSE(result.glb.isEmpty());
    EXPECT_TRUE(m_log.Captured().contains("WARNING GLB preview was not rendered in time"));
    // The late task runs now and asks for nothing.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    // The queued task keeps the shared state alive, finds it abandoned and returns before it
    // reaches RenderImage.
    EXPECT_EQ(m_renderer.calls, 0);
}

// With a null renderer the preview is marked done from the start, so Wait returns null without
// waiting.
TEST_F(GlbDriverTest, WithoutARendererThereIsNoPreview)
{
    EXPECT_TRUE(Export(Named("scene"), nullptr).preview.isEmpty());
}

TEST_F(GlbDriverTest, TheCoreInstanceExportsItsDocument)
{
    // CreateCoreInstance returns a raw pointer that the caller owns here.
    std::unique_ptr<ICoreInstance> document(GlbApp().CreateCoreInstance());
    const sExportDataGLB result = document->ExportGLB(Named("scene"));
    const sParsedGlb glb = ParseGlb(result.glb);
    EXPECT_EQ(qint64(glb.total), result.glb.size());
    // A new document has no meshes, so its nodes are the root and the camera's.
    EXPECT_EQ(glb.root.value("nodes").toList().size(), 2);
}

// The scene is empty and there is no renderer, so nothing needs encoding; the export must still
// fail, as it asks for its savers regardless. The error names JPEG, the first one requested.
TEST(GlbDriver, WithoutSaversTheExportFailsAndLeavesTheSceneUnlocked)
{
    // A document whose image manager knows no saver at all: the first one asked for ends the export.
    class ContextWithoutSavers : public IApplicationContext
    {
    public:
        // Holds its own image manager and borrows the running application for the rest, so the
        // missing savers are the difference that matters to the export.
        ContextWithoutSavers() : m_running(GlbApp()), m_images(GlbApp().GetMainFactory(), GlbApp().GetLog(), false) {}
        IImageManager* GetImageManager() override { return &m_images; }
        IModelLoadersRegistry* GetModelLoadersRegistry() override { return m_running.GetModelLoadersRegistry(); }
        IModelSaversRegistry* GetModelSaversRegistry() override { return m_running.GetModelSaversRegistry(); }
        ILog* GetLog() override { return m_running.GetLog(); }
        ISettings* GetSettings() override { return m_running.GetSettings(); }
        QDir GetResourcesFolder() const override { return m_running.GetResourcesFolder(); }
        QString GetShortResourcePath(const QString& path) const override
        {
            return m_running.GetShortResourcePath(path);
        }
        QString GetFullResourcePath(const QString& path) const override { return m_running.GetFullResourcePath(path); }
        bool IsInternalResource(const QString& path) const override { return m_running.IsInternalResource(path); }
        QString GetCorrectResourcePath(const QString& path, const QString& folder) const override
        {
            return m_running.GetCorrectResourcePath(path, folder);
        }
        ICoreInstance* CreateCoreInstance() override { return nullptr; }
        QByteArray GetCoreJS() const override { return m_running.GetCoreJS(); }
        sMaterialInformation LoadMaterialInformation(const QByteArray& data) const override
        {
            return m_running.LoadMaterialInformation(data);
        }

    private:
        IApplicationContext& m_running;
        ImageManager m_images;
    } context;
    // The document gets the context's address, so the context is declared first and destroyed
    // last.
    TestDocument document(&context);
    Scene& scene = document.GetSceneImpl();
    GLBExporter exporter;
    try {
        exporter.Export(&scene, nullptr, sExportOptions());
        // Reached only if Export returns normally, which would otherwise let the test pass without
        // checking the error.
        ADD_FAILURE() << "exported without savers";
    } catch (const Exception& exception) {
        // The text the core instance logs as the export's error.
        EXPECT_EQ(exception.GetErrorText(), "Can't find saving plugin for MIME type 'image/jpeg'");
    }
    // The lock must be released on the throwing path too.
    EXPECT_EQ(scene.GetLockCount(), 0);
    // A real edit backs up the counter: the new child must actually appear under the root.
    scene.GetRoot().CreateChildNode(QStringLiteral("After"), SceneElementNode, true);
    EXPECT_EQ(scene.GetRoot().GetChildCount(SceneElementAllNodes), 1u) << "a following edit is not blocked";
}

} // namespace
