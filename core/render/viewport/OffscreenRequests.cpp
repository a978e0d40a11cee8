#include "render/viewport/OffscreenRequests.h"

#include "render/viewport/CoreRenderer.h"

#include "IImage.h"
#include "Loggers.h"
#include "ThreadCalls.h"

#include <QOpenGLContext>
#include <QString>
#include <QThread>
#include <QTimer>

namespace {

// How often a RenderImage caller looks at its request, and how soon a locked scene is tried again.
constexpr int OffscreenPollInterval = 50; // ms
// Off-screen pictures beyond this many pixels are refused whatever the GL limits.
constexpr int64_t MaxPicturePixels = int64_t(1) << 26;

} // namespace

// One off-screen picture asked for by RenderImage, shared by its caller and the renderer: whichever side lets go
// last frees it, so the renderer never fills a request nobody waits for in freed memory.
struct sOffscreenRequest
{
    sOffscreenRequest(int w, int h) : width(w), height(h) {}

    const int width;
    const int height;
    std::mutex mutex;
    std::condition_variable ended;
    // Set while the GL thread draws the picture: the caller's wait is not bounded then.
    bool drawing = false;
    bool done = false;
    std::shared_ptr<IImage> picture;
    QString reason;
};

std::shared_ptr<IImage> OffscreenRequests::RenderImage(int width, int height)
{
    auto refuse = [width, height](const QString& reason) {
        LogWarning() << QStringLiteral("Off-screen picture %1x%2 not rendered: %3").arg(width).arg(height).arg(reason);
        return std::shared_ptr<IImage>();
    };
    QThread* glThread = nullptr;
    {
        std::lock_guard<std::recursive_mutex> use(m_renderer.GetSceneUseMutex());
        if (!m_renderer.GetScene())
            return refuse(QStringLiteral("detached"));
        QOpenGLContext* context = m_renderer.GetGLContext();
        if (!context || !m_renderer.GetRenderContext())
            return refuse(QStringLiteral("no GL context"));
        glThread = context->thread();
    }
    // Sizes come from exporters and automation: refused before anything is allocated.
    const int maxSide = m_maxPictureSide.load();
    if (width < 1 || height < 1 || width > maxSide || height > maxSide ||
        int64_t(width) * int64_t(height) > MaxPicturePixels)
        return refuse(QStringLiteral("invalid size"));

    const auto request = std::make_shared<sOffscreenRequest>(width, height);
    std::shared_ptr<sOffscreenRequest> replaced;
    {
        std::lock_guard<std::mutex> lock(m_requestMutex);
        replaced = std::exchange(m_pRequest, request);
        ++m_callers;
    }
    // The last touch of this renderer: its destructor may go on once the count is back.
    struct sLeave
    {
        OffscreenRequests* requests;
        ~sLeave()
        {
            std::lock_guard<std::mutex> lock(requests->m_requestMutex);
            if (--requests->m_callers == 0)
                requests->m_callersGone.notify_all();
        }
    } leave{this};
    if (replaced)
        Finish(replaced, nullptr, QStringLiteral("replaced by a newer request"));

    // On the GL thread the picture is rendered here; the application's thread serves a posted request whether or
    // not Qt Quick draws the item; any other GL thread serves it in its next render.
    const bool onGlThread = QThread::currentThread() == glThread;
    if (!onGlThread) {
        // The renderer is the context: the call goes with it, and with it this object.
        if (glThread == m_renderer.thread())
            PostToThreadOf(&m_renderer,
                           [this, weak = std::weak_ptr<sOffscreenRequest>(request)] { ServePosted(weak); });
        else
            m_renderer.RequestFrame();
    }
    // The bound is on the wait for the GL thread to take the request up. A picture being drawn is waited for to its
    // end: the GL thread spends that time either way, and a slow software rasterizer would otherwise draw every
    // picture for nobody. A draw that gives the request back (the scene got locked) starts the bound again.
    const long long timeout = m_timeout.load();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
    for (;;) {
        if (onGlThread)
            Serve(request);
        {
            std::unique_lock<std::mutex> lock(request->mutex);
            if (request->ended.wait_for(lock, std::chrono::milliseconds(OffscreenPollInterval),
                                        [&] { return request->done; }))
                break;
        }
        if (m_pollHook)
            m_pollHook();
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline &&
            Finish(request, nullptr,
                   QStringLiteral("timed out after %1 s").arg(QString::number(double(timeout) / 1000.0)),
                   UnlessDrawing))
            break;
        std::lock_guard<std::mutex> lock(request->mutex);
        if (request->drawing)
            deadline = now + std::chrono::milliseconds(timeout);
    }
    std::shared_ptr<IImage> picture;
    QString reason;
    {
        std::lock_guard<std::mutex> lock(request->mutex);
        picture = request->picture;
        reason = request->reason;
    }
    return picture ? picture : refuse(reason);
}

bool OffscreenRequests::ServePending()
{
    std::shared_ptr<sOffscreenRequest> request;
    {
        std::lock_guard<std::mutex> lock(m_requestMutex);
        request = m_pRequest;
    }
    if (!request)
        return false;
    Serve(request);
    return true;
}

void OffscreenRequests::EndPending(const QString& reason)
{
    std::shared_ptr<sOffscreenRequest> pending;
    {
        std::lock_guard<std::mutex> lock(m_requestMutex);
        pending = m_pRequest;
    }
    if (pending)
        Finish(pending, nullptr, reason);
}

void OffscreenRequests::WaitForCallers()
{
    std::unique_lock<std::mutex> lock(m_requestMutex);
    m_callersGone.wait(lock, [this] { return m_callers == 0; });
}

bool OffscreenRequests::Finish(const std::shared_ptr<sOffscreenRequest>& request, std::shared_ptr<IImage> picture,
                               const QString& reason, FinishMode mode)
{
    {
        std::lock_guard<std::mutex> lock(m_requestMutex);
        std::lock_guard<std::mutex> requestLock(request->mutex);
        if (mode == UnlessDrawing && request->drawing && !request->done)
            return false;
        if (m_pRequest == request)
            m_pRequest.reset();
        if (request->done)
            return true;
        request->done = true;
        request->drawing = false;
        request->picture = std::move(picture);
        request->reason = reason;
    }
    request->ended.notify_all();
    return true;
}

void OffscreenRequests::ServePosted(const std::weak_ptr<sOffscreenRequest>& weak)
{
    const std::shared_ptr<sOffscreenRequest> request = weak.lock();
    // A locked scene is tried again later: the application's thread never blocks on it.
    if (request && !Serve(request))
        QTimer::singleShot(OffscreenPollInterval, &m_renderer, [this, weak] { ServePosted(weak); });
}

bool OffscreenRequests::Serve(const std::shared_ptr<sOffscreenRequest>& request)
{
    // The renderer's scene-use lock spans the check and the end: Detach, which takes it, ends a request either
    // before it is drawn or after it holds its picture.
    std::lock_guard<std::recursive_mutex> use(m_renderer.GetSceneUseMutex());
    {
        std::lock_guard<std::mutex> lock(request->mutex);
        if (request->done)
            return true;
        request->drawing = true;
    }
    if (m_drawHook)
        m_drawHook();
    QString failure;
    std::shared_ptr<IImage> picture = m_renderer.DrawRequestedPicture(request->width, request->height, failure);
    if (!picture && failure.isEmpty()) {
        std::lock_guard<std::mutex> lock(request->mutex);
        request->drawing = false;
        return false;
    }
    Finish(request, std::move(picture), failure);
    return true;
}
