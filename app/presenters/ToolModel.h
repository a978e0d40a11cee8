#pragma once

#include "ContextPublication.h"

#include <QObject>
#include <QVariantMap>

#include <memory>
#include <type_traits>

class QQmlContext;

// Stand-in of a mesh or camera tool window's model: owns the tool and, while it lives, publishes a parameter map
// under its name on the root context. A tool that is an object (it has signals) is the map's "events" entry; the
// parameter entries come with the real models. Its end takes the name back to null before the tool goes, so QML
// never reads a tool that is being destroyed.
template <class Tool>
class ToolModel
{
public:
    ToolModel(std::unique_ptr<Tool> tool, QQmlContext* context, const QString& name)
        : m_pTool(std::move(tool)), m_publication({name})
    {
        if constexpr (std::is_base_of<QObject, Tool>::value)
            m_map.insert(QStringLiteral("events"), QVariant::fromValue<QObject*>(m_pTool.get()));
        m_publication.SetContext(context, {m_map});
    }

    virtual ~ToolModel()
    {
        m_publication.SetContext(nullptr, {});
        m_pTool.reset();
    }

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

private:
    std::unique_ptr<Tool> m_pTool;
    QVariantMap m_map;
    ContextPublication m_publication;
};
