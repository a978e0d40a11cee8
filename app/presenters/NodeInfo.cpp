/*
 * Chooses and fills the presenter of a node. Create() maps the node's type to a subclass and hands
 * it the interfaces that kind needs; the base constructor then adds the common rows before the
 * subclass adds its own through Proxies(). The finished map is read through GetParameterMap().
 */
#include "NodeInfo.h"

#include "CalloutNodeInfo.h"
#include "DecalNodeInfo.h"
#include "ImageNodeInfo.h"
#include "MeshNodeInfo.h"
#include "NoteNodeInfo.h"
#include "StringParamProxy.h"
#include "Vec3ParamProxy.h"

#include "ICalloutNode.h"
#include "IDecalNode.h"
#include "IImageNode.h"
#include "IMeshNode.h"
#include "INode.h"
#include "INoteNode.h"
#include "ITapAction.h"

namespace {

// The node's facet of that interface; null when the node has none.
template <class TInterface>
TInterface* Facet(INode* node)
{
    // qt_metacast is virtual and looks the interface up by its id, returning a pointer already
    // adjusted to that interface, so the static_cast from void* is valid for this TInterface and
    // no other.
    return static_cast<TInterface*>(node->qt_metacast(qobject_interface_iid<TInterface*>()));
}

} // namespace

std::unique_ptr<NodeInfo> NodeInfo::Create(INode* node)
{
    if (!node)
        return std::make_unique<NodeInfo>(nullptr);
    switch (node->GetType()) {
    case SceneElementMeshNode:
        return std::make_unique<MeshNodeInfo>(node, Facet<IMeshNode>(node));
    case SceneElementCalloutNode:
        return std::make_unique<CalloutNodeInfo>(node, Facet<ICalloutNode>(node), Facet<ITapAction>(node));
    case SceneElementImageNode:
        return std::make_unique<ImageNodeInfo>(node, Facet<IImageNode>(node), Facet<ITapAction>(node));
    case SceneElementNoteNode:
        return std::make_unique<NoteNodeInfo>(node, Facet<INoteNode>(node), Facet<ITapAction>(node));
    case SceneElementDecalNode:
        // A decal is also asked for its mesh facet, so its presenter receives two views of the
        // same node.
        return std::make_unique<DecalNodeInfo>(node, Facet<IMeshNode>(node), Facet<IDecalNode>(node));
    default:
        return std::make_unique<NodeInfo>(node);
    }
}

NodeInfo::NodeInfo(INode* node) : m_pNode(node)
{
    // Set here so that the key is in the map for a plain node too; a subclass can replace the text
    // through SetPropertiesTitle().
    m_proxies.SetValue("propTitle", QString());
    m_proxies.Add<StringParamProxy>("name", "Name", ParameterOf(node, &INode::GetNameParameter));
    m_proxies.Add<Vec3ParamProxy>("position", "Position", ParameterOf(node, &INode::GetPositionParameter));
    m_proxies.Add<Vec3ParamProxy>("rotation", "Rotation", ParameterOf(node, &INode::GetRotationParameter));
    m_proxies.Add<Vec3ParamProxy>("scale", "Scale", ParameterOf(node, &INode::GetScaleParameter));
}

INode* NodeInfo::GetNode() const
{
    return m_pNode;
}

const QVariantMap& NodeInfo::GetParameterMap() const
{
    return m_proxies.GetMap();
}

ParamProxyMap& NodeInfo::Proxies()
{
    return m_proxies;
}

void NodeInfo::SetPropertiesTitle(const QString& title)
{
    m_proxies.SetValue("propTitle", title);
}
