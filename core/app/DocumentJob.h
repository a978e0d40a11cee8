#pragma once

#include "CoreGlobal.h"

#include "scene/parameters/SceneInternalModification.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

class Scene;
class WorkerObjects;

// One load, import or save of a document on a worker of Qt's global pool, and the hold of the document it has
// meanwhile. Start takes the scene lock on the caller's thread and promises it to the worker: from then on no
// LockScene proceeds on any thread, the caller's included, until the worker's last release. The worker adopts
// the hold, runs the work, sends the objects it made to the document's thread, releases the hold and ends.
class CORE_EXPORT DocumentJob
{
public:
    // The scene must outlive the job.
    explicit DocumentJob(Scene& scene);
    // Waits until a worker that has just ended has left the job.
    ~DocumentJob();
    DocumentJob(const DocumentJob&) = delete;
    DocumentJob& operator=(const DocumentJob&) = delete;

    // On the caller's side: takes the scene lock of kind, promises it and starts work on a pool worker. The work
    // must not throw. The caller keeps one job running at a time.
    void Start(eSceneInternalModification kind, std::function<void()> work);
    bool IsRunning() const;
    // Asks the running work to stop; it tests IsCancelled between its steps.
    void Cancel();
    bool IsCancelled() const;
    // Waits until the worker has ended; on the application's thread at most the waiting bound when bounded.
    // False when the bound ran out.
    bool Wait(bool bounded);

    // On the worker, inside the work.
    // Whether the worker has adopted the hold (always, unless the scene lost its lock, a programming error).
    bool HoldsDocument() const;
    // Sends the objects made so far to the document's thread and ends the hold; the end of the work does it
    // otherwise. Nothing of the document may be touched afterwards.
    void ReleaseDocument();

    // Test only: runs on the worker before it adopts the hold, so a test can hold it back there.
    static void (*s_beforeAdoptingHook)();

private:
    void Run(const std::function<void()>& work);
    // Clears the running flag and wakes the waiting threads; the worker's last touch of the job.
    void End();

    Scene& m_scene;
    eSceneInternalModification m_eKind = SceneModificationReadOnly;
    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_bCancelled{false};
    // Touched by the worker only.
    bool m_bHolding = false;
    // The collection of the objects the worker makes, while the work runs.
    WorkerObjects* m_pMadeObjects = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_ended;
};
