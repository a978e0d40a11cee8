/*
 * Adds the note's own four proxies after the tap-action base has been constructed, each bound
 * through ParameterOf to a parameter of the facet.
 */
#include "NoteNodeInfo.h"

#include "EnumParamProxy.h"
#include "IntegerParamProxy.h"
#include "StringParamProxy.h"
#include "Vec2ParamProxy.h"

#include "INoteNode.h"

// Through the note's facet: its position is a place on the view, not the node's.
NoteNodeInfo::NoteNodeInfo(INode* node, INoteNode* noteNode, ITapAction* tapAction) : TapActionNodeInfo(node, tapAction)
{
    using N = INoteNode;
    SetPropertiesTitle("Note properties");
    // If the base has already added one of these keys, the key keeps its place in the order but
    // now leads to the newer proxy.
    ParamProxyMap& map = Proxies();
    map.Add<IntegerParamProxy>("renderingPriority", "Priority",
                               ParameterOf(noteNode, &N::GetRenderingPriorityParameter));
    map.Add<StringParamProxy>("calloutText", "Text", ParameterOf(noteNode, &N::GetTextParameter));
    map.Add<EnumParamProxy>("calloutStyle", "Note style", ParameterOf(noteNode, &N::GetStyleParameter));
    map.Add<Vec2ParamProxy>("imagePosition", "Position", ParameterOf(noteNode, &N::GetPositionParameter));
}
