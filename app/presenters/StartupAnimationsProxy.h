#pragma once

#include "ContextPublication.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <memory>
#include <vector>

class IScene;
class ISnapshot;
class ISnapshotManager;
class QQmlContext;
class StartupAnimationValue;
struct sStartupAnimation;

// The start-up animations window's presenter, "startupAnimationsPresenter": one row per animation of the document
// as the animations and the stored list were when it was made, for the scene's own list (snapshot index below 0) or
// for one snapshot's. Nothing reaches the document before applyChanges(), which stores the rows that play or stop as
// one undo step. It does not follow later changes of the document. GUI thread.
class StartupAnimationsProxy : public QObject
{
    Q_OBJECT
    // The rows as objects; a list written from QML replaces this one but not the rows applyChanges() stores.
    Q_PROPERTY(QVariantList animationsModel READ GetAnimationsModel WRITE SetAnimationsModel NOTIFY animationChanged)

public:
    // Reads the rows and the stored list (entries naming no row are skipped, a later entry for a row wins) and
    // publishes itself on the context. A snapshot index the manager does not list gives rows with their defaults,
    // and applyChanges() stores nothing.
    StartupAnimationsProxy(IScene* scene, int snapshotIndex, QQmlContext* context);
    ~StartupAnimationsProxy() override;

    StartupAnimationsProxy(const StartupAnimationsProxy&) = delete;
    StartupAnimationsProxy& operator=(const StartupAnimationsProxy&) = delete;

    IScene* GetScene() const { return m_pScene; }
    int GetSnapshot() const { return m_iSnapshot; }
    // The context it publishes on; null once that context is gone.
    QQmlContext* GetContext() const { return m_publication.GetContext(); }

    QVariantList GetAnimationsModel() const { return m_model; }
    void SetAnimationsModel(const QVariantList& model);

    // Stores one entry per row that plays or stops, in row order, as the scene's or the snapshot's whole list. A
    // snapshot removed since the window opened gets nothing, and a warning goes to the log.
    Q_INVOKABLE void applyChanges();

signals:
    void animationChanged();

private:
    std::vector<sStartupAnimation> ReadStoredList();
    bool IsSnapshotListed() const;
    void onSnapshotListChanged();

    QPointer<IScene> m_pScene;
    const int m_iSnapshot;
    QPointer<ISnapshotManager> m_pSnapshots;
    // Owned by the manager, which no pointer can watch (a snapshot is no QObject): forgotten at the first list change
    // that leaves it out, since it may be freed with its undo step and its address used again.
    ISnapshot* m_pSnapshot = nullptr;
    std::vector<std::unique_ptr<StartupAnimationValue>> m_rows;
    QVariantList m_model;
    ContextPublication m_publication{{"startupAnimationsPresenter"}};
};
