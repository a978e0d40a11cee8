#pragma once

#include "ParamProxyMap.h"

#include <QObject>
#include <QVariantMap>

class IMaterialLayer;

// The materials panel's entry of one layer: "type" 2 and one proxy per layer setting, the index-of-refraction rows
// bound to the layer's index and the "film" rows to its thin film's. Colour and scalar proxies carry the title their
// texture shows ("-" where the panel offers no texture title). The proxies live as long as this object. GUI thread.
class MaterialLayerProxy : public QObject
{
    Q_OBJECT

public:
    // A null layer leaves every proxy unbound.
    explicit MaterialLayerProxy(IMaterialLayer* layer);

    const QVariantMap& GetMap() const { return m_proxies.GetMap(); }
    // The proxies' keys in the panel's order.
    const QStringList& GetKeys() const { return m_proxies.GetKeys(); }

private:
    ParamProxyMap m_proxies;
};
