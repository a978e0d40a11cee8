/*
 * Fills the property map of a callout node when constructed. The base class is built first from
 * the node and its tap action; the constructor body then sets the title and adds one proxy for
 * each callout parameter, and no further code runs here afterwards.
 */
#include "CalloutNodeInfo.h"

#include "BooleanParamProxy.h"
#include "ColorParamProxy.h"
#include "EnumParamProxy.h"
#include "IntegerParamProxy.h"
#include "ScalarParamProxy.h"
#include "StringParamProxy.h"
#include "Vec2ParamProxy.h"

#include "ICalloutNode.h"

// Through the callout's facet: its scale is its own, not the node's.
CalloutNodeInfo::CalloutNodeInfo(INode* node, ICalloutNode* calloutNode, ITapAction* tapAction)
    : TapActionNodeInfo(node, tapAction)
{
    using C = ICalloutNode;
    SetPropertiesTitle("Callout properties");
    // This is the map inherited from the base, so the callout's entries join those already there.
    ParamProxyMap& map = Proxies();
    map.Add<IntegerParamProxy>("renderingPriority", "Priority",
                               ParameterOf(calloutNode, &C::GetRenderingPriorityParameter));
    map.Add<EnumParamProxy>("calloutType", "Type", ParameterOf(calloutNode, &C::GetCalloutTypeParameter));
    // The image is bound through a color proxy, so QML reaches it the way it reaches a color
    // parameter.
    map.Add<ColorParamProxy>("calloutImage", "Image", ParameterOf(calloutNode, &C::GetImageParameter));
    map.Add<StringParamProxy>("calloutText", "Text", ParameterOf(calloutNode, &C::GetTextParameter));
    map.Add<EnumParamProxy>("calloutStyle", "Callout style", ParameterOf(calloutNode, &C::GetStyleParameter));
    map.Add<Vec2ParamProxy>("calloutOffset2D", "Offset", ParameterOf(calloutNode, &C::GetOffsetParameter));
    map.Add<Vec2ParamProxy>("calloutAnchor", "Anchor", ParameterOf(calloutNode, &C::GetAnchorParameter));
    map.Add<ScalarParamProxy>("calloutScale", "Scale", ParameterOf(calloutNode, &C::GetScaleParameter));
    map.Add<ScalarParamProxy>("visibilityAngle", "Angle", ParameterOf(calloutNode, &C::GetVisibilityAngleParameter));
    map.Add<ScalarParamProxy>("visibilityDistance", "Distance",
                              ParameterOf(calloutNode, &C::GetVisibilityDistanceParameter));
    // The title says only "Size", but the value is a yes or no for the fixed size.
    map.Add<BooleanParamProxy>("fixedSize", "Size", ParameterOf(calloutNode, &C::GetFixedSizeParameter));
}
