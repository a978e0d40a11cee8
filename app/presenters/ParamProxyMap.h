#pragma once

#include "ParamProxy.h"

#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <utility>
#include <vector>

// The parameter proxies of one presenter and the map from panel key to proxy that QML reads; both live as long as
// the presenter. A key added again points at the newer proxy.
class ParamProxyMap
{
public:
    // Makes the proxy from the arguments and maps the key to it.
    template <class TProxy, class... TArguments>
    TProxy* Add(const QString& key, TArguments&&... arguments)
    {
        auto proxy = std::make_unique<TProxy>(std::forward<TArguments>(arguments)...);
        TProxy* added = proxy.get();
        if (!m_map.contains(key))
            m_keys.append(key);
        m_map.insert(key, QVariant::fromValue<QObject*>(added));
        m_proxies.push_back(std::move(proxy));
        return added;
    }

    // A value that is no proxy, such as a group title.
    void SetValue(const QString& key, const QVariant& value)
    {
        if (!m_map.contains(key))
            m_keys.append(key);
        m_map.insert(key, value);
    }

    const QVariantMap& GetMap() const { return m_map; }
    // The map's keys in the order they were first added, which the map itself does not keep.
    const QStringList& GetKeys() const { return m_keys; }

private:
    std::vector<std::unique_ptr<ParamProxy>> m_proxies;
    QVariantMap m_map;
    QStringList m_keys;
};

// The owner's parameter, or null without an owner, which leaves the proxy unbound.
template <class TOwner, class TParameter>
TParameter* ParameterOf(TOwner* owner, TParameter* (TOwner::*getter)())
{
    return owner ? (owner->*getter)() : nullptr;
}
