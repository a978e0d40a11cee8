#pragma once

#include "ContextPublication.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStandardItemModel>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class ISnapshot;
class ISnapshotManager;
class QQmlContext;
class SnapshotProxy;

// The snapshots panel's presenter, one per document: one SnapshotProxy per snapshot in list order, whose maps the
// list model "snapshotsList" holds under the role "snapshot" (257), rebuilt whole at every change of the list; the
// current snapshot, which it tells the panel through the root's setSnapshot(index); and the panel's commands.
// Creating and updating a snapshot render a picture, so they run as tasks on the global pool, each posting its end
// back here; while HasRunningTasks() the presenter must not be deleted (the tab hands it to DeferredRelease
// instead), since its tasks call back into it. GUI thread, save the tasks.
class SnapshotInfo : public QObject
{
    Q_OBJECT
    // Entries of the current snapshot's start-up animation list; 0 without a current snapshot. The panel reads it
    // afresh; nothing here emits the notification.
    Q_PROPERTY(int numAnimations READ GetNumAnimations NOTIFY numAnimationsChanged)

public:
    // Lists the manager's snapshots at once; a null manager gives no rows and commands that do nothing.
    explicit SnapshotInfo(ISnapshotManager* snapshots);
    ~SnapshotInfo() override;

    SnapshotInfo(const SnapshotInfo&) = delete;
    SnapshotInfo& operator=(const SnapshotInfo&) = delete;

    // Nothing for the context used now. Otherwise "snapshotsList" and "snapshotPresenter" become null objects on
    // the context used before and the model and this presenter on the new one (none for null); the root is the
    // object whose setSnapshot the presenter calls. The current index is not sent here.
    void SetContext(QQmlContext* context, QObject* root);

    // A create or update task has not yet posted its end.
    bool HasRunningTasks() const { return m_iRunningTasks > 0; }

    QStandardItemModel* GetModel() { return &m_model; }
    // Null when none is current or the manager no longer lists it.
    ISnapshot* GetCurrentSnapshot() const { return ListedCurrent(); }
    int GetNumAnimations() const;

    // With a current snapshot, its position (-1 for none) as last sent to the panel.
    int GetCurrentIndex() const { return m_iCurrentIndex; }

    // Makes the snapshot at the index current; nothing out of range.
    Q_INVOKABLE void setSnapshot(int index);
    // Appends a new snapshot of the current view, made on the pool; it becomes current once the list reports it.
    Q_INVOKABLE void createSnapshot();
    Q_INVOKABLE void deleteSnapshot();
    // Captures the current view into the current snapshot on the pool, then refreshes the picture of the row then
    // current without rebuilding the list.
    Q_INVOKABLE void updateSnapshot();
    Q_INVOKABLE void activateSnapshot();
    // Whether one of the URLs is a snapshot link ("mivo://snapshot/" and the position); the index is not used.
    Q_INVOKABLE bool canDropUrls(const QList<QUrl>& urls, int index);
    // Moves each linked snapshot to the index (clamped to the list once), one less while the current snapshot lies
    // above it; links out of range move nothing.
    Q_INVOKABLE void dropUrls(const QList<QUrl>& urls, int index);

signals:
    void numAnimationsChanged();

public slots:
    // Rebuilds the rows and proxies, publishes the model again and makes the snapshot current (none for null).
    void onSnapshotListChanged(ISnapshot* activeSnapshot);

private:
    void Rebuild(ISnapshot* activeSnapshot);
    void MakeCurrent(ISnapshot* snapshot);
    void SendIndex();
    // Position in the manager's list; -1 when not listed (null included).
    int IndexOf(const ISnapshot* snapshot) const;
    // The current snapshot while the manager lists it, else null.
    ISnapshot* ListedCurrent() const;
    // Runs the work on the pool; its end, thrown or not, is posted back here.
    void StartTask(std::function<void()> work);
    void RefreshCurrentPreview();

    QPointer<ISnapshotManager> m_pSnapshots;
    // Replaced at every change of the list; read only once the manager still lists it, since a load clears the
    // list without telling.
    ISnapshot* m_pCurrent = nullptr;
    int m_iCurrentIndex = -1;
    QPointer<QObject> m_pRoot;
    std::vector<std::unique_ptr<SnapshotProxy>> m_proxies;
    QStandardItemModel m_model;
    // Only touched on this object's thread.
    int m_iRunningTasks = 0;
    ContextPublication m_publication{{"snapshotsList", "snapshotPresenter"}};
};
