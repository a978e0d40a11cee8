#include "export/gltf/GLBPreview.h"

#include "Exceptions.h"
#include "ICoreRenderer.h"
#include "IImage.h"
#include "Loggers.h"
#include "ThreadCalls.h"

#include <QCoreApplication>
#include <QThread>

namespace {

constexpr int PreviewWidth = 800;
constexpr int PreviewHeight = 600;

} // namespace

void RunOnGuiThread(std::function<void()> task)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() == application->thread()) {
        task();
        return;
    }
    PostToThreadOf(application, std::move(task));
}

std::shared_ptr<GlbPreview> GlbPreview::Start(ICoreRenderer* renderer)
{
    auto preview = std::make_shared<GlbPreview>();
    if (!renderer) {
        preview->m_eState = eState::Done;
        return preview;
    }
    // The task holds the state, not the export: a late one finds it abandoned and leaves the renderer alone.
    RunOnGuiThread([preview, renderer] { preview->Run(renderer); });
    return preview;
}

void GlbPreview::Run(ICoreRenderer* renderer)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_eState != eState::Pending)
            return;
        m_eState = eState::Running;
    }
    std::shared_ptr<IImage> picture;
    try {
        picture = renderer->RenderImage(PreviewWidth, PreviewHeight);
    } catch (...) {
        // Nothing may leave a queued call; the export goes on without a preview.
        LogWarning() << ExceptionText(std::current_exception());
        picture.reset();
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pPicture = std::move(picture);
        m_eState = eState::Done;
    }
    m_changed.notify_all();
}

std::shared_ptr<IImage> GlbPreview::Wait(std::chrono::milliseconds startBound)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_changed.wait_for(lock, startBound, [this] { return m_eState != eState::Pending; })) {
        m_eState = eState::Abandoned;
        lock.unlock();
        LogWarning() << QStringLiteral("GLB preview was not rendered in time");
        return nullptr;
    }
    // Begun in time: the renderer bounds its own wait.
    m_changed.wait(lock, [this] { return m_eState == eState::Done; });
    return m_pPicture;
}
