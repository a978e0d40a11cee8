#pragma once

#include "scene/SceneToolLink.h"
#include "scene/parameters/SceneInternalModification.h"

#include "IParameterOwner.h"

#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <set>

class ISceneElement;
class QThread;
class Scene;

// The second base of every tool, after the tool's interface: the scene it works on, its parameters' owner, its
// registration with the scene, its write passes and its one task.
//
// A tool is made, driven and destroyed on the document's thread. It keeps untouched copies of what it may change,
// writes each result into the scene at once, and puts the copies back when destroyed without Accept. Its window may
// stay open while a file is opened into the document or history is discarded, so it never trusts its pointers into
// the scene: every write pass finds its elements again by id and pointer, and the scene detaches the tool before its
// tree goes (Scene::Clear and the scene's destructor). A detached tool writes nothing and never touches its scene
// again.
class SceneTool : public IParameterOwner
{
public:
    // IParameterOwner, the tool way: option edits take effect at once and never become steps of undo.
    // The scene's core instance, so that a parameter's command takes the scene lock; null once detached.
    ICoreInstance* GetCoreInstance() override;
    // Runs the command's redo at once, then deletes it, also when redo throws.
    void PushCommand(QUndoCommand* command) override;

    // Implementation only API.
    // The scene; use it only while the tool is attached (inside a write pass, or on the tool's thread after
    // IsDetached said false): a detached tool's scene may be gone.
    Scene* GetScene() const;
    eSceneInternalModification GetLockKind() const;
    bool IsDetached() const;

    // Runs write under a scoped lock of the tool's kind while the tool is attached, on the tool's thread. The
    // detached mark is tested before locking (the scene may be gone) and again inside the lock, which guards it (a
    // load's worker may have detached the tool while this thread waited for the lock). False when nothing ran;
    // a detached tool forgets its records at its first pass. What write throws leaves the lock released and goes
    // on to the caller.
    bool RunWritePass(const std::function<void()>& write);
    // Inside a write pass: the elements of the scene's tree whose ids are among ids. A tool keeps beside each
    // element's pointer the id it had when the tool was made, and counts the element as present while both match.
    std::set<ISceneElement*> CollectElementsInScene(const QSet<QString>& ids);

    // Test hooks; may be empty. detachMarked: on the detaching thread, once the tool is marked detached and its task
    // has ended, before the detach ends. awaitingDetach: in the destructor, before it waits for a detach that has
    // not ended.
    std::function<void()> detachMarked;
    std::function<void()> awaitingDetach;

protected:
    // Registers with the scene, on the document's thread.
    SceneTool(Scene* scene, eSceneInternalModification lockKind);
    // Unregisters unless detached; detached, returns only once the detach has ended (a load's worker may still be
    // in it). The tool's own destructor first stops its task, then restores what it changed unless accepted, while
    // its records still exist.
    virtual ~SceneTool();
    SceneTool(const SceneTool&) = delete;
    SceneTool& operator=(const SceneTool&) = delete;

    // On the tool's thread, once after it was detached: drops the records, which point at nothing any more.
    virtual void ForgetRecords() = 0;

    // The tool's one task on the global pool (the only worker a tool has). StartTask clears the cancel flag, then
    // starts task; false, with nothing started, while a task runs or once detached. The task tests CancelFlag
    // between its steps and never calls the task functions below. An exception leaving it is logged.
    bool StartTask(std::function<void()> task);
    bool IsTaskRunning();
    // Raises the cancel flag; the running task lets go as soon as it tests it.
    void CancelTask();
    // Returns once the task, if any, has returned.
    void WaitForTask();
    const std::atomic<bool>& CancelFlag() const;
    // The same flag for helpers that raise it themselves, as a bake's render does when one of its workers fails.
    std::atomic<bool>& CancelFlag();

private:
    // The scene's link to the tool. A member rather than a base: a load's worker may detach the tool while the
    // document's thread builds or destroys it, and a call through a base's table of virtual functions would then
    // race the rewriting of that table.
    class Link final : public SceneToolLink
    {
    public:
        explicit Link(SceneTool& tool) : m_tool(tool) {}
        void DetachFromScene() override;

    private:
        SceneTool& m_tool;
    };

    // From DetachFromScene: raises cancel, marks the tool detached and waits for its task, on any thread; on the
    // tool's thread it also forgets the records.
    void Detach();
    // False once detached; the first such answer on the tool's thread forgets the records.
    bool IsAttached();

    Scene* m_pScene;
    const eSceneInternalModification m_eLockKind;
    QThread* const m_pThread;
    std::atomic<bool> m_bDetached{false};
    std::atomic<bool> m_bCancel{false};
    // The tool's thread only.
    bool m_bRecordsForgotten = false;
    // Around the task's handle, so that a detach on a load's worker and the tool's thread agree on the task.
    std::mutex m_taskMutex;
    std::future<void> m_task;
    // Set when a detach has ended. The detaching thread keeps the promise alive while it sets it: the tool may be
    // gone the moment it is set.
    std::shared_ptr<std::promise<void>> m_pDetachEnd;
    std::shared_future<void> m_detachEnded;
    Link m_link;
};
