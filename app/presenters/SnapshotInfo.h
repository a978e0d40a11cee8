#pragma once

#include "ContextPublication.h"

#include <QObject>
#include <QStandardItemModel>

class ISnapshotManager;
class QQmlContext;

// Stand-in of the snapshots panel's presenter: publishes an empty list model as "snapshotsList" and itself as
// "snapshotPresenter".
class SnapshotInfo : public QObject
{
    Q_OBJECT

public:
    explicit SnapshotInfo(ISnapshotManager* snapshots);

    // Moves the publication to the context (null: the names become null objects on the context used before).
    void SetContext(QQmlContext* context, QObject* root);

private:
    QStandardItemModel m_snapshots;
    ContextPublication m_publication{{"snapshotsList", "snapshotPresenter"}};
};
