/*
 * Extends the map that the NodeInfo constructor has already filled with name and transform by
 * three rows bound to the mesh facet, so that a single GetParameterMap() call returns both groups.
 */
#include "MeshNodeInfo.h"

#include "BooleanParamProxy.h"
#include "IntegerParamProxy.h"

#include "IMeshNode.h"

MeshNodeInfo::MeshNodeInfo(INode* node, IMeshNode* meshNode) : NodeInfo(node)
{
    ParamProxyMap& map = Proxies();
    map.Add<IntegerParamProxy>("renderingPriority", "Priority",
                               ParameterOf(meshNode, &IMeshNode::GetRenderingPriorityParameter));
    map.Add<BooleanParamProxy>("lightmap", "Uses lightmap",
                               ParameterOf(meshNode, &IMeshNode::GetUsesLightmapParameter));
    map.Add<BooleanParamProxy>("shadow", "Casts shadows", ParameterOf(meshNode, &IMeshNode::GetCastsShadowsParameter));
}
