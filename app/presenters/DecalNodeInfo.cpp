/*
 * Extends a mesh node's presenter with the decal's own entries. The base constructor has already
 * filled the shared proxy map, so these are added to it rather than to a map of their own.
 */
#include "DecalNodeInfo.h"

#include "BooleanParamProxy.h"
#include "ScalarParamProxy.h"

#include "IDecalNode.h"

// Through the decal's facet: the same getter names on INode give the node's transform.
DecalNodeInfo::DecalNodeInfo(INode* node, IMeshNode* meshNode, IDecalNode* decalNode) : MeshNodeInfo(node, meshNode)
{
    using D = IDecalNode;
    // Set after the base constructor has run, so this title is the one that stays. The "decal"
    // prefix of the keys tells them from the node's transform entries in the same map.
    SetPropertiesTitle("Decal properties");
    ParamProxyMap& map = Proxies();
    map.Add<ScalarParamProxy>("decalScale", "Scale", ParameterOf(decalNode, &D::GetScaleParameter));
    map.Add<ScalarParamProxy>("decalAngle", "Angle", ParameterOf(decalNode, &D::GetAngleParameter));
    map.Add<ScalarParamProxy>("decalOffset", "Offset", ParameterOf(decalNode, &D::GetOffsetParameter));
    map.Add<ScalarParamProxy>("decalLOD", "Level of detail", ParameterOf(decalNode, &D::GetLevelOfDetailParameter));
    map.Add<BooleanParamProxy>("decalDoubleSided", "Double-sided", ParameterOf(decalNode, &D::GetDoubleSidedParameter));
}
