#include "tools/SceneTool.h"

#include "scene/Scene.h"
#include "scene/parameters/SceneLockGuard.h"

#include "PoolTasks.h"

#include <QThread>
#include <QUndoCommand>

#include <chrono>
#include <memory>

SceneTool::SceneTool(Scene* scene, eSceneInternalModification lockKind)
    : m_pScene(scene), m_eLockKind(lockKind), m_pThread(QThread::currentThread()),
      m_pDetachEnd(std::make_shared<std::promise<void>>()), m_detachEnded(m_pDetachEnd->get_future().share()),
      m_link(*this)
{
    m_pScene->RegisterTool(&m_link);
}

SceneTool::~SceneTool()
{
    WaitForTask();
    // A detach on a load's worker may come between the test and the call: the scene then still exists, and its
    // list, which it holds until every detach has ended, no longer holds the link.
    if (!m_bDetached.load()) {
        m_pScene->UnregisterTool(&m_link);
        return;
    }
    // Marked, the detach may still be running on a load's worker, which touches the tool until it ends.
    if (m_detachEnded.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        if (awaitingDetach)
            awaitingDetach();
        m_detachEnded.wait();
    }
}

ICoreInstance* SceneTool::GetCoreInstance()
{
    return m_bDetached.load() ? nullptr : m_pScene->GetCoreInstance();
}

void SceneTool::PushCommand(QUndoCommand* command)
{
    const std::unique_ptr<QUndoCommand> owned(command);
    owned->redo();
}

Scene* SceneTool::GetScene() const
{
    return m_pScene;
}

eSceneInternalModification SceneTool::GetLockKind() const
{
    return m_eLockKind;
}

bool SceneTool::IsDetached() const
{
    return m_bDetached.load();
}

bool SceneTool::RunWritePass(const std::function<void()>& write)
{
    if (!IsAttached())
        return false;
    SceneLockGuard lock(m_pScene, m_eLockKind);
    if (!IsAttached())
        return false;
    write();
    return true;
}

std::set<ISceneElement*> SceneTool::CollectElementsInScene(const QSet<QString>& ids)
{
    std::set<ISceneElement*> elements;
    if (!ids.isEmpty())
        m_pScene->GetRoot().CollectElementsById(elements, ids);
    return elements;
}

bool SceneTool::StartTask(std::function<void()> task)
{
    std::lock_guard<std::mutex> lock(m_taskMutex);
    if (m_bDetached.load() || (m_task.valid() && m_task.wait_for(std::chrono::seconds(0)) != std::future_status::ready))
        return false;
    // Here rather than on the task: a cancel raised between this call and the task's start must not be lost.
    m_bCancel.store(false);
    const auto finished = std::make_shared<std::promise<void>>();
    m_task = finished->get_future();
    StartPoolTask([task = std::move(task), finished] {
        try {
            task();
        } catch (...) {
            finished->set_value();
            throw;
        }
        finished->set_value();
    });
    return true;
}

bool SceneTool::IsTaskRunning()
{
    std::lock_guard<std::mutex> lock(m_taskMutex);
    return m_task.valid() && m_task.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

void SceneTool::CancelTask()
{
    m_bCancel.store(true);
}

void SceneTool::WaitForTask()
{
    std::lock_guard<std::mutex> lock(m_taskMutex);
    if (m_task.valid())
        m_task.wait();
}

const std::atomic<bool>& SceneTool::CancelFlag() const
{
    return m_bCancel;
}

std::atomic<bool>& SceneTool::CancelFlag()
{
    return m_bCancel;
}

void SceneTool::Link::DetachFromScene()
{
    m_tool.Detach();
}

void SceneTool::Detach()
{
    const std::shared_ptr<std::promise<void>> end = m_pDetachEnd;
    {
        // Under the task's mutex, so that a task the tool's thread starts meanwhile either sees the mark or is
        // cancelled and waited for here.
        std::lock_guard<std::mutex> lock(m_taskMutex);
        m_bDetached.store(true);
        m_bCancel.store(true);
        if (m_task.valid())
            m_task.wait();
    }
    if (detachMarked)
        detachMarked();
    // Off the tool's thread nothing else of the tool is touched; its next write pass forgets the records.
    if (QThread::currentThread() == m_pThread)
        IsAttached();
    // The last touch of the tool: its destructor may run from here on.
    end->set_value();
}

bool SceneTool::IsAttached()
{
    if (!m_bDetached.load())
        return true;
    if (!m_bRecordsForgotten && QThread::currentThread() == m_pThread) {
        m_bRecordsForgotten = true;
        ForgetRecords();
    }
    return false;
}
