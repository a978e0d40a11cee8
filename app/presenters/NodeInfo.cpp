#include "NodeInfo.h"

#include "INode.h"

std::unique_ptr<NodeInfo> NodeInfo::Create(INode* node)
{
    return std::make_unique<NodeInfo>(node);
}

NodeInfo::NodeInfo(INode* node) : m_pNode(node) {}

INode* NodeInfo::GetNode() const
{
    return m_pNode;
}

const QVariantMap& NodeInfo::GetParameterMap() const
{
    return m_parameters;
}
