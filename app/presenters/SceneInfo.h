#pragma once

#include "ContextPublication.h"
#include "ParamProxyMap.h"

#include <QObject>

class ISceneProperties;
class QQmlContext;

// The scene settings panel's presenter: one proxy per document-wide parameter of the scene, published as the map
// "sceneModel" while its tab is current. The proxies follow their parameters all the time, so a tab shown again
// shows current values at once. GUI thread.
class SceneInfo : public QObject
{
public:
    // Null properties leave every proxy unbound. Publishes nothing yet.
    explicit SceneInfo(ISceneProperties* properties);

    // Nothing for the context used now; otherwise "sceneModel" becomes a null object on the context used before and
    // the map on the new one (none for null). Destruction touches no context.
    void SetContext(QQmlContext* context);

    const ParamProxyMap& GetProxies() const;

private:
    ParamProxyMap m_proxies;
    ContextPublication m_publication{{"sceneModel"}};
};
