#pragma once

#include "geometry/BoundingBox.h"

#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

class IImage;
class IImageManager;
class ScalarParameterImpl;
class Scene;

// The scene's ground shadow: the computed and the displayed picture (256 x 256 grey, 1 where the ground sees the
// whole sky, the displayed one darkened by the shadow level), the ground area they cover, whether they match the
// scene, and the timer and pool task that compute them. The scene owns it and decides when a shadow is wanted (see
// Scene::calcShadow and Scene::onUpdateShadow); without an image manager there are no pictures and nothing is
// computed.
//
// Threads and holds of the scene's mutex:
// - The timer and StartTimer, IsTimerActive and Stop belong to the scene's thread. When the timer fires, that thread
//   waits for the previous task (cancelled first) and starts the next on a pool thread.
// - The task traces its rows with BlockingPoolMap under a shared hold kept until every row has returned, then blurs
//   and stores under an exclusive hold, each asked for in 10 ms tries after testing the cancel flag: a cancelled
//   task stores, emits and logs nothing and leaves the shadow invalid.
// - ComputeOnThisThread is for a thread that holds the mutex exclusively, and takes no hold of its own.
// - Clear takes an exclusive hold itself (nesting into the caller's); UpdateDisplayedPicture needs the caller's
//   exclusive hold (the scene's image lock).
// - Cancel, IsValid, SetValid and WaitForTask may run on any thread without a hold; the task's handle is read and
//   replaced under a mutex of its own, which nobody keeps while waiting. The pictures and the box change only under an
//   exclusive hold; read them under a hold of either kind, or on the scene's thread between its edits.
class GroundShadowState
{
public:
    // Reads the level (the scene's shadow level, 0 to 1) when it stores or darkens; makes the pictures with images
    // (none when null). Scene, level and images must outlive it.
    GroundShadowState(Scene& scene, const ScalarParameterImpl& level, IImageManager* images);
    // Stops (see Stop).
    ~GroundShadowState();
    GroundShadowState(const GroundShadowState&) = delete;
    GroundShadowState& operator=(const GroundShadowState&) = delete;

    bool HasPictures() const;
    // A computation in 500 ms, replacing one already due.
    void StartTimer();
    bool IsTimerActive() const;
    // Raises the cancel flag: a running task lets go of its hold within one try.
    void Cancel();
    // Stops the timer, cancels and waits for the task: the scene's destructor calls it before the task's tree, ray
    // scene and signals go.
    void Stop();
    // Any thread, holding no hold of the scene: the task asks for holds of its own. With the cancel flag clear, waits
    // for the last task started (none to wait for when there is none); returns the cancel flag.
    bool WaitForTask();
    // Traces, blurs and stores on this thread and the pool's, with a cancel flag of its own, so that a timer's task
    // or another thread's edit cannot stop it half-way. A failure is logged and leaves the shadow invalid.
    void ComputeOnThisThread();
    // Empty box, both pictures white, valid.
    void Clear();
    // The displayed picture again from the computed one at the current level.
    void UpdateDisplayedPicture();
    bool IsValid() const;
    void SetValid(bool valid);
    std::shared_ptr<IImage> GetComputedPicture() const;
    std::shared_ptr<IImage> GetDisplayedPicture() const;
    // The ground area the pictures cover (x and y widened by the margin); empty for an empty scene.
    sBoundingBox GetBox() const;
    // A test seam for meeting the task while it holds the scene: called on the task's thread inside its shared hold,
    // before the rows are traced (false) and after (true). Set it while no task runs.
    void SetTraceHook(std::function<void(bool traced)> hook);

private:
    struct sTrace;
    void StartTask();
    std::shared_future<void> CurrentTask();
    // Traces, blurs and stores; takeHolds for the task, which holds nothing yet. Returns quietly when cancelled;
    // throws what tracing throws.
    void Compute(std::atomic<bool>& cancel, bool takeHolds);
    // Traces every row on the pool and the calling thread and returns when all are done; the first failure's text,
    // empty when none. A row stops where it is once cancel is raised.
    QString TraceRows(sTrace& trace, std::atomic<bool>& cancel);
    void TraceRow(sTrace& trace, int row, const std::atomic<bool>& cancel);
    void Store(const sBoundingBox& box, const std::vector<float>& blurred);

    Scene& m_scene;
    const ScalarParameterImpl& m_level;
    IImageManager* m_pImages;
    std::shared_ptr<IImage> m_pComputed;
    std::shared_ptr<IImage> m_pDisplayed;
    sBoundingBox m_box;
    std::atomic<bool> m_bValid{true};
    std::atomic<bool> m_bCancel{true};
    QTimer m_timer;
    std::mutex m_taskMutex;
    std::shared_future<void> m_task; // guarded by m_taskMutex
    std::function<void(bool traced)> m_traceHook;
};

// displayed := (red of source - 1) level + 1, remade by images as grey bytes when null or of another size; nothing
// without source or images. The ground shadow and the baked lightmap are shown so.
void DarkenByShadowLevel(IImageManager* images, float level, std::shared_ptr<IImage>& displayed,
                         const std::shared_ptr<IImage>& source);
