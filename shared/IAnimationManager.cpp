#include "IAnimationManager.h"

#include "IAnimation.h"

#include <QCoreApplication>

// Out of line so that the vtable, type information and meta-object live in Shared alone.
IAnimationManager::IAnimationManager() : QObject(nullptr) {}
IAnimationManager::~IAnimationManager() = default;

// Every deliverable gets the signal argument types registered by name, which queued connections and
// QSignalSpy look up, without calling anything.
static void RegisterAnimationManagerTypes()
{
    qRegisterMetaType<IAnimation*>("IAnimation*");
}
Q_COREAPP_STARTUP_FUNCTION(RegisterAnimationManagerTypes)
