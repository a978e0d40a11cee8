#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <memory>

class INode;

// Stand-in of the node panel's presenter: holds the node and an empty parameter map, which the shell publishes as
// "nodeModel".
class NodeInfo : public QObject
{
    Q_OBJECT

public:
    // The presenter for the node's kind; never null.
    static std::unique_ptr<NodeInfo> Create(INode* node);

    explicit NodeInfo(INode* node);

    // Null once the node is gone.
    INode* GetNode() const;
    const QVariantMap& GetParameterMap() const;

private:
    QPointer<INode> m_pNode;
    QVariantMap m_parameters;
};
