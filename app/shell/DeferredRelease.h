#pragma once

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class ICoreInstance;

// Keeps what a background task still uses after its presenter has gone: the task's own objects until it answers
// that it no longer runs, and its document until no such task of the document remains. A presenter's destructor
// hands its running task over here instead of waiting on the GUI thread for work that may itself wait for that
// thread. One per main widget, which registers it as the current one; tests make their own. GUI thread.
class DeferredRelease : public QObject
{
    Q_OBJECT

public:
    DeferredRelease();
    // Whatever still runs is left unreleased (the tasks may still use it) and no longer current.
    ~DeferredRelease() override;

    DeferredRelease(const DeferredRelease&) = delete;
    DeferredRelease& operator=(const DeferredRelease&) = delete;

    // The one its owner registered; null when none is.
    static DeferredRelease* Current();
    // Null unregisters. The release's destructor unregisters it too.
    static void SetCurrent(DeferredRelease* release);

    // Keeps owned until running answers false; it is asked every 50 ms, first at the next poll. The document is a
    // key only, never used: while an entry of it remains, ReleaseWhenIdle keeps it. task names the work in the exit
    // log ("Export").
    void Keep(ICoreInstance* document, const QString& task, std::function<bool()> running,
              std::unique_ptr<QObject> owned = {});
    // Released at once without an entry of the document, else when its last entry ends.
    void ReleaseWhenIdle(QSharedPointer<ICoreInstance> document);

    bool IsEmpty() const { return m_entries.empty(); }
    // The task names of the entries held, in the order they came.
    QStringList GetRunningTasks() const;
    // Turns the event loop (no user input) until nothing is held or boundMs have passed; true when nothing is.
    bool WaitUntilEmpty(int boundMs);

signals:
    // The last entry has ended.
    void emptied();

private:
    struct sEntry
    {
        ICoreInstance* document = nullptr;
        QString task;
        std::function<bool()> running;
        std::unique_ptr<QObject> owned;
    };

    void Poll();
    void ReleaseIdleDocuments();

    std::vector<sEntry> m_entries;
    std::vector<QSharedPointer<ICoreInstance>> m_documents;
    QTimer m_timer;
};
