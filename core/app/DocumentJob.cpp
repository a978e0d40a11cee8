#include "app/DocumentJob.h"

#include "scene/Scene.h"
#include "scene/parameters/WorkerObjects.h"

#include "Loggers.h"
#include "PoolTasks.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>

namespace {

// How long a wait on the application's thread lasts before it gives up, so that a stuck reader or writer
// cannot freeze the editor for good.
constexpr std::chrono::seconds WaitingBound{600};

} // namespace

void (*DocumentJob::s_beforeAdoptingHook)() = nullptr;

DocumentJob::DocumentJob(Scene& scene) : m_scene(scene) {}

DocumentJob::~DocumentJob()
{
    // A worker that has just cleared its flag may still be inside End, holding the mutex.
    std::lock_guard<std::mutex> lock(m_mutex);
}

void DocumentJob::Start(eSceneInternalModification kind, std::function<void()> work)
{
    m_eKind = kind;
    m_bCancelled.store(false);
    m_bRunning.store(true);
    m_scene.LockScene(kind);
    m_scene.PromiseSceneLock();
    try {
        StartPoolTask([this, work = std::move(work)] { Run(work); });
    } catch (...) {
        // No worker will adopt the hold.
        m_scene.AdoptSceneLock();
        m_scene.UnlockScene(kind);
        End();
        throw;
    }
}

bool DocumentJob::IsRunning() const
{
    return m_bRunning.load();
}

void DocumentJob::Cancel()
{
    m_bCancelled.store(true);
}

bool DocumentJob::IsCancelled() const
{
    return m_bCancelled.load();
}

bool DocumentJob::Wait(bool bounded)
{
    const auto ended = [this] { return !m_bRunning.load(); };
    std::unique_lock<std::mutex> lock(m_mutex);
    const QCoreApplication* application = QCoreApplication::instance();
    if (bounded && application && QThread::currentThread() == application->thread())
        return m_ended.wait_for(lock, WaitingBound, ended);
    m_ended.wait(lock, ended);
    return true;
}

bool DocumentJob::HoldsDocument() const
{
    return m_bHolding;
}

void DocumentJob::ReleaseDocument()
{
    if (!m_bHolding)
        return;
    // Before the unlock: once it is released, the document's thread may use them.
    if (m_pMadeObjects)
        m_pMadeObjects->SendHome();
    m_bHolding = false;
    try {
        m_scene.UnlockScene(m_eKind);
    } catch (...) {
        LogError() << QStringLiteral("Unlocking the scene after a load or save failed");
    }
}

void DocumentJob::Run(const std::function<void()>& work)
{
    if (s_beforeAdoptingHook)
        s_beforeAdoptingHook();
    m_bHolding = m_scene.AdoptSceneLock();
    {
        WorkerObjects made(m_scene.thread());
        m_pMadeObjects = &made;
        try {
            work();
        } catch (...) {
            // The work handles its own errors; only a receiver of its signals can get here.
            LogError() << QStringLiteral("Unknown error");
        }
        ReleaseDocument();
        m_pMadeObjects = nullptr;
    }
    End();
}

void DocumentJob::End()
{
    // Notified under the mutex: a destructor woken by it cannot get past the wait before this returns.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bRunning.store(false);
    m_ended.notify_all();
}
