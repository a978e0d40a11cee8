#include "SnapshotInfo.h"

SnapshotInfo::SnapshotInfo(ISnapshotManager*) {}

void SnapshotInfo::SetContext(QQmlContext* context, QObject*)
{
    m_publication.SetContext(context,
                             {QVariant::fromValue<QObject*>(&m_snapshots), QVariant::fromValue<QObject*>(this)});
}
