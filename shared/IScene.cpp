#include "IScene.h"

#include "IGeometry.h"
#include "INode.h"

#include <QCoreApplication>

// Out of line so that the vtable, type information and meta-object live in Shared alone.
IScene::IScene() : QObject(nullptr) {}
IScene::~IScene() = default;

// Observers connect by text signature, also across threads: every deliverable gets the argument types
// registered by name, which queued connections and QSignalSpy look up, without calling anything.
static void RegisterSceneTypes()
{
    qRegisterMetaType<eNodeChanged>("eNodeChanged");
    qRegisterMetaType<eGeometryChanged>("eGeometryChanged");
    qRegisterMetaType<const INode*>("const INode*");
    qRegisterMetaType<const IGeometry*>("const IGeometry*");
}
Q_COREAPP_STARTUP_FUNCTION(RegisterSceneTypes)
