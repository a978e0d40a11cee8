/*
 * Polls background tasks on the GUI thread and frees their objects, then their documents, once
 * they have ended. Keep adds an entry and starts the timer; each Poll removes the ended entries,
 * lets go of documents that no remaining entry names, and stops the timer when none is left. Keep
 * has to come before ReleaseWhenIdle for the same document, because a document without an entry is
 * not held at all.
 */
#include "DeferredRelease.h"

#include "ICoreInstance.h"

#include <QEventLoop>
#include <QPointer>

#include <algorithm>

namespace {

QPointer<DeferredRelease>& CurrentRelease()
{
    static QPointer<DeferredRelease> current;
    return current;
}

// What a release destroyed with running tasks leaves behind. Reachable from here, so the leak check does not
// report what is deliberately never freed.
struct sAbandoned
{
    std::vector<std::function<bool()>> running;
    std::vector<std::unique_ptr<QObject>> owned;
    std::vector<QSharedPointer<ICoreInstance>> documents;
};

sAbandoned& Abandoned()
{
    // Allocated with new and never deleted, so no static destructor frees these objects at exit
    // while a task may still run.
    static sAbandoned* abandoned = new sAbandoned;
    return *abandoned;
}

} // namespace

DeferredRelease::DeferredRelease()
{
    m_timer.setInterval(50);
    connect(&m_timer, &QTimer::timeout, this, &DeferredRelease::Poll);
}

DeferredRelease::~DeferredRelease()
{
    if (CurrentRelease() == this)
        CurrentRelease() = nullptr;
    sAbandoned& abandoned = Abandoned();
    for (sEntry& entry : m_entries) {
        abandoned.running.push_back(std::move(entry.running));
        if (entry.owned) {
            // Detached from its parent, which would otherwise delete the object while its task
            // still uses it.
            entry.owned->setParent(nullptr);
            abandoned.owned.push_back(std::move(entry.owned));
        }
    }
    for (QSharedPointer<ICoreInstance>& document : m_documents)
        abandoned.documents.push_back(std::move(document));
}

DeferredRelease* DeferredRelease::Current()
{
    return CurrentRelease();
}

void DeferredRelease::SetCurrent(DeferredRelease* release)
{
    CurrentRelease() = release;
}

void DeferredRelease::Keep(ICoreInstance* document, const QString& task, std::function<bool()> running,
                           std::unique_ptr<QObject> owned)
{
    m_entries.push_back({document, task, std::move(running), std::move(owned)});
    if (!m_timer.isActive())
        m_timer.start();
}

void DeferredRelease::ReleaseWhenIdle(QSharedPointer<ICoreInstance> document)
{
    if (!document)
        return;
    // Without a matching entry the reference is simply dropped when this method returns.
    const bool held = std::any_of(m_entries.begin(), m_entries.end(),
                                  [&document](const sEntry& entry) { return entry.document == document.data(); });
    if (held)
        m_documents.push_back(std::move(document));
}

QStringList DeferredRelease::GetRunningTasks() const
{
    QStringList tasks;
    for (const sEntry& entry : m_entries)
        tasks << entry.task;
    return tasks;
}

bool DeferredRelease::WaitUntilEmpty(int boundMs)
{
    if (IsEmpty())
        return true;
    QEventLoop loop;
    connect(this, &DeferredRelease::emptied, &loop, &QEventLoop::quit);
    // The bound quits the same loop as the signal, so the result is read from the entries
    // afterwards and not from what ended the loop.
    QTimer::singleShot(boundMs, &loop, &QEventLoop::quit);
    // Poll is driven by the timer, so emptied can arrive only while events are processed. A task
    // that ends after 120 ms is noticed at about 150 ms.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return IsEmpty();
}

void DeferredRelease::Poll()
{
    // Moved out before anything is deleted: an owned object's destructor may call back here.
    std::vector<sEntry> ended;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // An entry with an empty running function counts as ended.
        if (it->running && it->running()) {
            ++it;
            continue;
        }
        ended.push_back(std::move(*it));
        it = m_entries.erase(it);
    }
    // A task's objects go before its document.
    ended.clear();
    ReleaseIdleDocuments();
    // Checked after the deletions, since a destructor may have called Keep; the timer then goes on
    // for the new entry.
    if (m_entries.empty()) {
        m_timer.stop();
        emit emptied();
    }
}

void DeferredRelease::ReleaseIdleDocuments()
{
    // Collected here and freed on return, when m_documents is consistent again and a document's
    // destructor may safely lead back into this object.
    std::vector<QSharedPointer<ICoreInstance>> idle;
    for (auto it = m_documents.begin(); it != m_documents.end();) {
        const bool held = std::any_of(m_entries.begin(), m_entries.end(),
                                      [&it](const sEntry& entry) { return entry.document == it->data(); });
        if (held) {
            ++it;
            continue;
        }
        idle.push_back(std::move(*it));
        it = m_documents.erase(it);
    }
}
