#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class ICoreRenderer;
class IImage;

// Runs task on the application's thread: at once when the caller is that thread, else queued to its event loop
// (dropped when the application goes first).
void RunOnGuiThread(std::function<void()> task);

// The glTF export's preview: an 800 x 600 picture the renderer draws on the application's thread, which is its GL
// thread, while the export builds its container. The export and the task share this state; a task that begins after
// the export gave up on it only reads the state.
class GlbPreview
{
public:
    // Starts the preview through RunOnGuiThread; on the application's thread it is drawn before this returns.
    // Without a renderer nothing is started and Wait gives null.
    static std::shared_ptr<GlbPreview> Start(ICoreRenderer* renderer);

    // The picture, or null. Waits at most startBound for the task to begin, then for its end; when the bound passes
    // first, logs the warning "GLB preview was not rendered in time" and gives the task up.
    std::shared_ptr<IImage> Wait(std::chrono::milliseconds startBound);

private:
    enum class eState
    {
        Pending,
        Running,
        Done,
        Abandoned
    };
    void Run(ICoreRenderer* renderer);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    eState m_eState = eState::Pending;
    std::shared_ptr<IImage> m_pPicture;
};
