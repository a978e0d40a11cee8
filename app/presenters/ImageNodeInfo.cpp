/*
 * Fills the proxy map inherited from the tap-action presenter with the picture's own parameters.
 * The base constructor runs first, and the picture's entries are then added to the same map. Each
 * entry pairs a key and a title with a parameter fetched through a getter of the picture's facet.
 */
#include "ImageNodeInfo.h"

#include "BooleanParamProxy.h"
#include "FileNameParamProxy.h"
#include "IntegerParamProxy.h"
#include "ScalarParamProxy.h"
#include "Vec2ParamProxy.h"

#include "IImageNode.h"

// Through the picture's facet: its position and scale are places on the view, not the node's transform.
ImageNodeInfo::ImageNodeInfo(INode* node, IImageNode* imageNode, ITapAction* tapAction)
    : TapActionNodeInfo(node, tapAction)
{
    using I = IImageNode;
    SetPropertiesTitle("Image properties");
    ParamProxyMap& map = Proxies();
    // ParameterOf takes the facet and a member pointer, so no getter is called on the facet here
    // directly.
    map.Add<IntegerParamProxy>("renderingPriority", "Priority",
                               ParameterOf(imageNode, &I::GetRenderingPriorityParameter));
    map.Add<FileNameParamProxy>("imageFileName", "File", ParameterOf(imageNode, &I::GetFileNameParameter));
    map.Add<Vec2ParamProxy>("imagePosition", "Position", ParameterOf(imageNode, &I::GetPositionParameter));
    map.Add<ScalarParamProxy>("imageScale", "Scale", ParameterOf(imageNode, &I::GetScaleParameter));
    map.Add<ScalarParamProxy>("imageAngle", "Angle", ParameterOf(imageNode, &I::GetAngleParameter));
    map.Add<BooleanParamProxy>("imageResizeWithViewport", "Resize with viewport",
                               ParameterOf(imageNode, &I::GetResizeWithViewportParameter));
    map.Add<BooleanParamProxy>("imageSendToBack", "Send to back", ParameterOf(imageNode, &I::GetSendToBackParameter));
}
