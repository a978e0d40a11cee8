#pragma once

#include "ContextPublication.h"
#include "ParamProxy.h"

#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

class QQmlContext;

// What the six mesh and camera tool windows share: the presenter owns its tool and one proxy per tool option, which
// it publishes as one map under its name on the root context while it lives. A tool that is an object (it has
// signals) is also the map's "events" entry, which the window listens to. The end takes the name back to null
// first, then drops the map and the proxies, newest first, while the tool that owns their parameters still lives,
// and deletes the tool last without accepting it. A plain class deleted as its own type; GUI thread.
template <class Tool>
class ToolModel
{
public:
    ToolModel(const ToolModel&) = delete;
    ToolModel& operator=(const ToolModel&) = delete;

    void Accept()
    {
        if (m_pTool)
            m_pTool->Accept();
    }

    Tool* GetTool() const { return m_pTool.get(); }
    // The context it publishes on; null once that context is gone.
    QQmlContext* GetContext() const { return m_publication.GetContext(); }
    const QVariantMap& GetMap() const { return m_map; }
    // The proxies' keys in the window's order, which the map itself does not keep.
    const QStringList& GetKeys() const { return m_keys; }

protected:
    // Takes the tool over; publishes nothing until Publish.
    ToolModel(std::unique_ptr<Tool> tool, const QString& name) : m_pTool(std::move(tool)), m_publication({name}) {}

    ~ToolModel()
    {
        m_publication.SetContext(nullptr, {});
        m_map.clear();
        while (!m_proxies.empty())
            m_proxies.pop_back();
        m_pTool.reset();
    }

    // The proxy of one option, in the window's order; unbound without a tool.
    template <class TProxy, class TParameter>
    void Add(const QString& key, const QString& title, TParameter* (Tool::*getter)())
    {
        auto proxy = std::make_unique<TProxy>(title, m_pTool ? (m_pTool.get()->*getter)() : nullptr);
        m_map.insert(key, QVariant::fromValue<QObject*>(proxy.get()));
        m_keys.append(key);
        m_proxies.push_back(std::move(proxy));
    }

    // Once every option is added.
    void Publish(QQmlContext* context)
    {
        if constexpr (std::is_base_of<QObject, Tool>::value)
            m_map.insert(QStringLiteral("events"), QVariant::fromValue<QObject*>(m_pTool.get()));
        m_publication.SetContext(context, {m_map});
    }

private:
    std::unique_ptr<Tool> m_pTool;
    std::vector<std::unique_ptr<ParamProxy>> m_proxies;
    QVariantMap m_map;
    QStringList m_keys;
    ContextPublication m_publication;
};
