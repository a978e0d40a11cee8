#include "IMaterial.h"

#include <QCoreApplication>

IMaterial::IMaterial() = default;
IMaterial::~IMaterial() = default;

// Registered by name when the application object starts, so that text-signature connections, queued calls and
// variants know the pointer types without any deliverable registering them.
static void RegisterMaterialMetaTypes()
{
    qRegisterMetaType<IMaterial*>("IMaterial*");
    qRegisterMetaType<const IMaterial*>("const IMaterial*");
}
Q_COREAPP_STARTUP_FUNCTION(RegisterMaterialMetaTypes)
