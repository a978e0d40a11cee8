#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class CoreRenderer;
class IImage;
class QString;
struct sOffscreenRequest;

// The off-screen pictures callers ask of a renderer (ICoreRenderer::RenderImage): the one pending request, shared
// with the caller that waits for it, the bound on its size, the caller a newer request replaces and the one whose
// wait times out. Made and owned by its renderer, which draws the pictures (CoreRenderer::DrawRequestedPicture)
// and ends the pending request when it detaches; any thread may ask for a picture.
class OffscreenRequests
{
public:
    // The largest side of a picture whatever the GL limits.
    static constexpr int MaxPictureSide = 16384;

    explicit OffscreenRequests(CoreRenderer& renderer) : m_renderer(renderer) {}

    // ICoreRenderer::RenderImage: waits for the picture, drawing it here on the GL context's thread.
    std::shared_ptr<IImage> RenderImage(int width, int height);
    // From the renderer's render call: serves the pending request and returns true, or false when none is pending.
    bool ServePending();
    // Ends the pending request with null and reason; the renderer holds its scene-use lock.
    void EndPending(const QString& reason);
    // Returns once no caller is inside RenderImage; the renderer's destructor waits here after detaching.
    void WaitForCallers();

    // The largest side the GL context allows, from the renderer's GL set-up.
    void SetMaxPictureSide(int side) { m_maxPictureSide.store(side); }
    // How long RenderImage waits for the GL thread to start drawing its picture (10 s); a drawing under way is
    // waited for to its end. Tests shorten it.
    void SetTimeout(std::chrono::milliseconds timeout) { m_timeout.store(timeout.count()); }
    // Test hook: called by a RenderImage caller each time it polls its pending request. Set before any call.
    void SetPollHook(std::function<void()> hook) { m_pollHook = std::move(hook); }
    // Test hook: called on the GL thread as it starts drawing a request. Set before any call.
    void SetDrawHook(std::function<void()> hook) { m_drawHook = std::move(hook); }

private:
    // Draws a pending request on the GL context's thread; false while the scene is locked (the request stays
    // pending), true once the request holds its picture or its failure.
    bool Serve(const std::shared_ptr<sOffscreenRequest>& request);
    // Serve from the event loop of the GL context's thread, again 50 ms later while the scene is locked.
    void ServePosted(const std::weak_ptr<sOffscreenRequest>& request);
    enum FinishMode
    {
        Always,
        UnlessDrawing,
    };
    // Ends request with its picture, or with null and the reason; nothing when it has ended already. With
    // UnlessDrawing a request the GL thread draws stays pending and the call returns false.
    bool Finish(const std::shared_ptr<sOffscreenRequest>& request, std::shared_ptr<IImage> picture,
                const QString& reason, FinishMode mode = Always);

    CoreRenderer& m_renderer;
    // The one pending picture, shared with its caller, which keeps it alive while it waits.
    std::mutex m_requestMutex;
    std::shared_ptr<sOffscreenRequest> m_pRequest;
    // Callers inside RenderImage; the renderer's destructor waits for them once Detach has ended their requests.
    int m_callers = 0;
    std::condition_variable m_callersGone;
    std::atomic<long long> m_timeout{10000}; // ms
    std::function<void()> m_pollHook;
    std::function<void()> m_drawHook;
    std::atomic<int> m_maxPictureSide{MaxPictureSide};
};
