#pragma once

#include "ParamProxyMap.h"

#include <QObject>
#include <QVariantMap>

class IMaterial;

// The materials panel's entry of one material: its name, double-sided and export flags as proxies under "name",
// "doubleSided" and "forceExport", beside "type" 0 and "expanded" true. The proxies live as long as this object.
// GUI thread.
class MaterialProxy : public QObject
{
    Q_OBJECT

public:
    // A null material leaves every proxy unbound.
    explicit MaterialProxy(IMaterial* material);

    const QVariantMap& GetMap() const { return m_proxies.GetMap(); }

private:
    ParamProxyMap m_proxies;
};
