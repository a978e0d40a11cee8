#include "IImage.h"

#include <QCoreApplication>

IImage::IImage() = default;
IImage::~IImage() = default;

// Registered by name when the application object starts, so that text-signature connections, queued calls and
// variants know the pointer types without any deliverable registering them.
static void RegisterImageMetaTypes()
{
    qRegisterMetaType<IImage*>("IImage*");
    qRegisterMetaType<const IImage*>("const IImage*");
}
Q_COREAPP_STARTUP_FUNCTION(RegisterImageMetaTypes)
