#include "ICalloutStyleManager.h"

#include "ICalloutStyle.h"

#include <QCoreApplication>

// Out of line so that the vtable, type information and meta-object live in Shared alone.
ICalloutStyleManager::ICalloutStyleManager() : QObject(nullptr) {}
ICalloutStyleManager::~ICalloutStyleManager() = default;

// Every deliverable gets the signal argument type registered by name, which queued connections and
// QSignalSpy look up, without calling anything.
static void RegisterCalloutStyleManagerTypes()
{
    qRegisterMetaType<ICalloutStyle*>("ICalloutStyle*");
}
Q_COREAPP_STARTUP_FUNCTION(RegisterCalloutStyleManagerTypes)
