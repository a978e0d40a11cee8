#pragma once

#include "ParamProxyMap.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <memory>

class INode;

// The node panel's presenter for one node: a map from panel key to parameter proxy, which the shell publishes as
// "nodeModel", plus "propTitle", the title of the kind's group. This class shows what every node has (name and
// transform); the subclasses add their kind's parameters. Built once per selection change, it never changes after
// construction; the proxies follow their parameters. GUI thread.
class NodeInfo : public QObject
{
    Q_OBJECT

public:
    // The presenter for the node's kind, which it reads from the node's type and facets; never null. A facet the
    // node does not give leaves its proxies unbound, and a null node gives a plain presenter with none bound.
    static std::unique_ptr<NodeInfo> Create(INode* node);

    explicit NodeInfo(INode* node);

    // Null once the node is gone.
    INode* GetNode() const;
    const QVariantMap& GetParameterMap() const;

protected:
    ParamProxyMap& Proxies();
    // Replaces the kind's group title.
    void SetPropertiesTitle(const QString& title);

private:
    QPointer<INode> m_pNode;
    ParamProxyMap m_proxies;
};
