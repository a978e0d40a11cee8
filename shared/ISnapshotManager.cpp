#include "ISnapshotManager.h"

#include "ISnapshot.h"

#include <QCoreApplication>

// Out of line so that the vtable, type information and meta-object live in Shared alone.
ISnapshotManager::ISnapshotManager() : QObject(nullptr) {}
ISnapshotManager::~ISnapshotManager() = default;

// Every deliverable gets the signal argument type registered by name, which queued connections and
// QSignalSpy look up, without calling anything.
static void RegisterSnapshotManagerTypes()
{
    qRegisterMetaType<ISnapshot*>("ISnapshot*");
}
Q_COREAPP_STARTUP_FUNCTION(RegisterSnapshotManagerTypes)
