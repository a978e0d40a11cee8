#pragma once

#include "ParamProxyMap.h"

#include <QObject>
#include <QVariantMap>

class IAnimation;

// The six parameters of one animation as proxies, mapped by the panel's keys: name, frame, startFrame, endFrame, fps
// and controlsCamera. Owned by the animations panel's presenter, which drops it before the animation can go; the
// proxies let go of a parameter that goes first. GUI thread.
class AnimationProxy : public QObject
{
    Q_OBJECT

public:
    // A null animation leaves every proxy unbound.
    explicit AnimationProxy(IAnimation* animation);

    // Only compared, never read: the manager owns it.
    IAnimation* GetAnimation() const { return m_pAnimation; }
    const QVariantMap& GetMap() const { return m_proxies.GetMap(); }
    const ParamProxyMap& GetProxies() const { return m_proxies; }

private:
    IAnimation* m_pAnimation;
    ParamProxyMap m_proxies;
};
