#include "ViewportTestSupport.h"

#include "LogCapture.h"
#include "MeshTestScene.h"
#include "TestDocument.h"

#include "app/Application.h"
#include "scene/camera/Camera.h"

#include "IApplicationContext.h"
#include "IBooleanParameter.h"
#include "IColorParameter.h"
#include "IEnumParameter.h"
#include "IImage.h"
#include "IImageManager.h"
#include "IScalarParameter.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QTest>

#include <atomic>
#include <thread>

namespace {

bool HasLine(const QStringList& lines, const QString& text)
{
    return std::any_of(lines.begin(), lines.end(), [&](const QString& line) { return line.contains(text); });
}

QString Refusal(int width, int height, const char* reason)
{
    return QStringLiteral("WARNING Off-screen picture %1x%2 not rendered: %3")
        .arg(width)
        .arg(height)
        .arg(QString::fromLatin1(reason));
}

// The RGBA bytes of one pixel of a top-down picture.
QColor PictureColour(IImage& picture, int x, int y)
{
    const uint8_t* pixel = static_cast<const uint8_t*>(picture.GetData()) + (size_t(y) * picture.GetWidth() + x) * 4;
    return QColor(pixel[0], pixel[1], pixel[2]);
}

bool Near(const QColor& actual, const QColor& expected, int tolerance = 2)
{
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

// A RenderImage call on a thread of its own.
class PictureCall
{
public:
    PictureCall(CoreRenderer* renderer, int width, int height)
        : m_thread([this, renderer, width, height] {
              m_picture = renderer->RenderImage(width, height);
              m_done.store(true);
          })
    {
    }
    ~PictureCall() { Join(); }
    bool IsDone() const { return m_done.load(); }
    std::shared_ptr<IImage> Join()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_picture;
    }

private:
    std::shared_ptr<IImage> m_picture;
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

} // namespace

// The renderer's document with the running application's image manager, which off-screen pictures need.
class OffscreenPictureTest : public ViewportTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TestApplicationContext());
        ViewportTest::SetUp();
    }

    // The renderer with a bound on picture requests that only a failing wait meets, also on a loaded machine
    // under the sanitizers: the bound counts from the request, lock waits included.
    CoreRenderer* MakeRenderer()
    {
        CoreRenderer* renderer = ViewportTest::MakeRenderer();
        renderer->SetOffscreenTimeout(std::chrono::minutes(10));
        return renderer;
    }

    // Red in the top row, blue in the bottom one, and a selected node: what only the view shows (outline,
    // letterbox of a camera aspect other than the picture's) would change the rows.
    void MakeGradientScene()
    {
        GetScene().GetFloorEnabledParameter()->SetValueNoUndo(false);
        GetScene().GetBackgroundModeParameter()->SetValueNoUndo(BackgroundVerticalGradient);
        GetScene().GetBackgroundColorParameter()->SetValueNoUndo(glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
        GetScene().GetBackgroundColor2Parameter()->SetValueNoUndo(glm::vec4(0.0f, 0.0f, 1.0f, 1.0f));
        GetScene().GetCameraImpl().GetAspectParameter()->SetValueNoUndo(2.0f);
        MeshNode* node = AddMeshNode(GetScene().GetRoot(), "selected");
        GetScene().SetSelection(std::set<ISceneElement*>{node}, SelectionReplace);
    }

    // Row centres of a small picture sit a little way into the gradient: within 4.
    static void ExpectGradientPicture(const std::shared_ptr<IImage>& picture, int width, int height)
    {
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->GetWidth(), width);
        EXPECT_EQ(picture->GetHeight(), height);
        EXPECT_EQ(picture->GetFormat(), IImage::RGBA);
        EXPECT_EQ(picture->GetDataType(), IImage::Byte);
        for (const int x : {0, width / 2, width - 1}) {
            const QColor top = PictureColour(*picture, x, 0);
            const QColor bottom = PictureColour(*picture, x, height - 1);
            EXPECT_TRUE(Near(top, QColor(255, 0, 0), 4)) << x << ": " << qPrintable(top.name());
            EXPECT_TRUE(Near(bottom, QColor(0, 0, 255), 4)) << x << ": " << qPrintable(bottom.name());
        }
    }
};

TEST_F(OffscreenPictureTest, OnTheGlThreadThePictureComesBackAtOnce)
{
    MakeGradientScene();
    MakeRenderer();
    // Rendered here, with the event loop not running.
    ExpectGradientPicture(m_pRenderer->RenderImage(320, 240), 320, 240);

    // With no context current, the renderer's own surface serves and nothing stays current.
    QOpenGLContext* context = QOpenGLContext::currentContext();
    QSurface* surface = context->surface();
    context->doneCurrent();
    const std::shared_ptr<IImage> picture = m_pRenderer->RenderImage(64, 48);
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
    context->makeCurrent(surface);
    ExpectGradientPicture(picture, 64, 48);
}

TEST_F(OffscreenPictureTest, WithoutAContextOrAfterDetachNullAtOnce)
{
    m_pRenderer = static_cast<CoreRenderer*>(m_pInstance->GetRenderer(1.0f, false));
    LogCapture log;
    EXPECT_FALSE(m_pRenderer->RenderImage(64, 48));
    EXPECT_TRUE(HasLine(log.Captured(), Refusal(64, 48, "no GL context")));
    MakeRenderer();
    m_pRenderer->Detach();
    EXPECT_FALSE(m_pRenderer->RenderImage(64, 48));
    EXPECT_TRUE(HasLine(log.Captured(), Refusal(64, 48, "detached")));
}

TEST_F(OffscreenPictureTest, InvalidSizesAreRefusedBeforeAnythingIsDrawn)
{
    MakeRenderer();
    RenderFrames(16);
    const QSize sizes[] = {{0, 600}, {-1, 1}, {20000, 100}, {8193, 8193}};
    for (const QSize& size : sizes) {
        LogCapture log;
        EXPECT_FALSE(m_pRenderer->RenderImage(size.width(), size.height()));
        EXPECT_TRUE(HasLine(log.Captured(), Refusal(size.width(), size.height(), "invalid size"))) << size.width();
        // Drawing an off-screen picture resizes the targets, which logs the size and restarts the view.
        EXPECT_FALSE(HasLine(log.Captured(), QStringLiteral("Preview size:")));
        EXPECT_EQ(m_pRenderer->GetAccumulatedFrames(), 16u);
    }
}

TEST_F(OffscreenPictureTest, AWorkerThePictureThreadWaitsForTimesOutAndBothGoOn)
{
    MakeRenderer();
    m_pRenderer->SetOffscreenTimeout(std::chrono::milliseconds(200));
    LogCapture log;
    PictureCall call(m_pRenderer, 64, 48);
    // This thread owns the GL context and waits for the worker without turning its event loop.
    EXPECT_FALSE(call.Join());
    EXPECT_TRUE(HasLine(log.Captured(), Refusal(64, 48, "timed out after 0.2 s")));
    // The posted render finds its request withdrawn and draws nothing.
    QCoreApplication::processEvents();
    EXPECT_FALSE(HasLine(log.Captured(), QStringLiteral("Preview size: 64x48")));
}

// A slow rasterizer draws a picture for longer than the wait for it may last: the caller takes the picture.
TEST_F(OffscreenPictureTest, APictureTheGlThreadHasStartedIsWaitedForPastTheBound)
{
    MakeGradientScene();
    MakeRenderer();
    m_pRenderer->SetOffscreenTimeout(std::chrono::seconds(1));
    std::atomic<int> polls{0};
    m_pRenderer->SetOffscreenPollHook([&] { polls.fetch_add(1); });
    // Held at its start until the caller has polled for twice the bound, at least 50 ms apart.
    m_pRenderer->SetOffscreenDrawHook([&] {
        const int from = polls.load();
        while (polls.load() < from + 40)
            std::this_thread::yield();
    });
    LogCapture log;
    PictureCall call(m_pRenderer, 64, 48);
    ASSERT_TRUE(QTest::qWaitFor([&] { return call.IsDone(); }, 60000));
    ExpectGradientPicture(call.Join(), 64, 48);
    EXPECT_FALSE(HasLine(log.Captured(), QStringLiteral("timed out")));
}

TEST_F(OffscreenPictureTest, ASecondRequestReplacesThePendingOne)
{
    MakeGradientScene();
    MakeRenderer();
    std::atomic<int> polls{0};
    m_pRenderer->SetOffscreenPollHook([&] { polls.fetch_add(1); });
    LogCapture log;
    PictureCall first(m_pRenderer, 32, 24);
    // The event loop stands still, so the first request stays pending until it is polled.
    while (polls.load() == 0 && !first.IsDone())
        std::this_thread::yield();
    PictureCall second(m_pRenderer, 64, 48);
    EXPECT_FALSE(first.Join());
    EXPECT_TRUE(HasLine(log.Captured(), Refusal(32, 24, "replaced by a newer request")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.IsDone(); }, 60000));
    ExpectGradientPicture(second.Join(), 64, 48);
}

TEST_F(OffscreenPictureTest, APostedRequestWaitsOutALockedSceneWithoutBlocking)
{
    MakeGradientScene();
    MakeRenderer();
    std::atomic<int> polls{0};
    m_pRenderer->SetOffscreenPollHook([&] { polls.fetch_add(1); });
    GetScene().LockScene(SceneModificationReadOnly);
    PictureCall call(m_pRenderer, 64, 48);
    // The posted render meets the lock and tries again later; this thread's loop keeps turning meanwhile.
    ASSERT_TRUE(QTest::qWaitFor([&] { return polls.load() >= 3; }, 60000));
    EXPECT_FALSE(call.IsDone());
    GetScene().UnlockScene(SceneModificationReadOnly);
    ASSERT_TRUE(QTest::qWaitFor([&] { return call.IsDone(); }, 60000));
    ExpectGradientPicture(call.Join(), 64, 48);
}

TEST_F(OffscreenPictureTest, RenderToImageFillsItsTarget)
{
    GetScene().GetFloorEnabledParameter()->SetValueNoUndo(false);
    GetScene().GetBackgroundModeParameter()->SetValueNoUndo(BackgroundPlain);
    GetScene().GetBackgroundColorParameter()->SetValueNoUndo(glm::vec4(0.2f, 0.4f, 0.6f, 1.0f));
    MakeRenderer();
    const std::shared_ptr<IImage> target =
        TestApplicationContext()->GetImageManager()->CreateImage(40, 30, IImage::RGBA, IImage::Byte);
    std::fill_n(static_cast<uint8_t*>(target->GetData()), 40 * 30 * 4, uint8_t(0));
    m_pInstance->RenderToImage(target);
    EXPECT_TRUE(Near(PictureColour(*target, 0, 0), QColor(51, 102, 153)));
    EXPECT_TRUE(Near(PictureColour(*target, 39, 29), QColor(51, 102, 153)));
}

TEST_F(OffscreenPictureTest, PreviewOfAspectTwoIsMadeFromAFourTimesLargerRender)
{
    GetScene().GetCameraImpl().GetAspectParameter()->SetValueNoUndo(2.0f);
    MakeRenderer();
    LogCapture log;
    const QImage preview = GetScene().RenderPreviewImage();
    EXPECT_EQ(preview.size(), QSize(200, 100));
    EXPECT_TRUE(HasLine(log.Captured(), QStringLiteral("Preview size: 800x400")));
}

TEST_F(OffscreenPictureTest, ADocumentWithoutARendererGivesTheNullPreviewAndMakesNone)
{
    LogCapture log;
    EXPECT_TRUE(GetScene().RenderPreviewImage().isNull());
    EXPECT_TRUE(GetScene().RenderPreviewImage().isNull());
    EXPECT_FALSE(HasLine(log.Captured(), QStringLiteral("INFO new")));
}

TEST_F(OffscreenPictureTest, ClosingTheDocumentEndsAWaitingRequest)
{
    MakeRenderer();
    std::atomic<int> polls{0};
    m_pRenderer->SetOffscreenPollHook([&] { polls.fetch_add(1); });
    LogCapture log;
    PictureCall call(m_pRenderer, 64, 48);
    while (polls.load() == 0 && !call.IsDone())
        std::this_thread::yield();
    // The renderer waits for the caller to leave the call before it goes.
    m_pInstance.reset();
    EXPECT_FALSE(call.Join());
    EXPECT_TRUE(HasLine(log.Captured(), Refusal(64, 48, "detached")));
}
