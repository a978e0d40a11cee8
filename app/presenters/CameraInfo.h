#pragma once

#include "ContextPublication.h"
#include "ParamProxyMap.h"

#include <QObject>

class ICamera;
class QQmlContext;

// The camera panel's presenter: one proxy per parameter of the document's camera, published as the map
// "cameraModel" while its tab is current. Edits are the parameters' own; it keeps no camera pointer, since the
// proxies hold the parameters. GUI thread.
class CameraInfo : public QObject
{
public:
    // A null camera leaves every proxy unbound. Publishes nothing yet.
    explicit CameraInfo(ICamera* camera);

    // Nothing for the context used now; otherwise "cameraModel" becomes a null object on the context used before and
    // the map on the new one (none for null). Destruction touches no context.
    void SetContext(QQmlContext* context);

    const ParamProxyMap& GetProxies() const;

private:
    ParamProxyMap m_proxies;
    ContextPublication m_publication{{"cameraModel"}};
};
