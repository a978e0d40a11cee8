#pragma once

#include "ParamProxyMap.h"

#include <QObject>
#include <QVariantMap>

class ICalloutStyle;

// The 21 parameters of one callout style as proxies, mapped by the style editor's keys in the order of the style's
// getters; four share the title "Color", told apart by key. Owned by the callout styles' presenter, which drops it
// before the style can go; the proxies let go of a parameter that goes first. GUI thread.
class CalloutStyleProxy : public QObject
{
    Q_OBJECT

public:
    // A null style leaves every proxy unbound.
    explicit CalloutStyleProxy(ICalloutStyle* style);

    // Only compared, never read: the manager owns it.
    ICalloutStyle* GetStyle() const { return m_pStyle; }
    const QVariantMap& GetMap() const { return m_proxies.GetMap(); }
    const ParamProxyMap& GetProxies() const { return m_proxies; }

private:
    ICalloutStyle* m_pStyle;
    ParamProxyMap m_proxies;
};
