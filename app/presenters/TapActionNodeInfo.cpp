/*
 * Adds six proxies to the map from the base class, four choices and two texts. All six are added
 * whatever the action's current type is.
 */
#include "TapActionNodeInfo.h"

#include "EnumParamProxy.h"
#include "StringParamProxy.h"

#include "ITapAction.h"

TapActionNodeInfo::TapActionNodeInfo(INode* node, ITapAction* tapAction) : NodeInfo(node)
{
    using T = ITapAction;
    ParamProxyMap& map = Proxies();
    // The getter goes in as a member pointer instead of being called here, because the action may
    // be null.
    map.Add<EnumParamProxy>("tapActionType", "Type", ParameterOf(tapAction, &T::GetActionTypeParameter));
    map.Add<EnumParamProxy>("tapActionSnapshot", "Snapshot", ParameterOf(tapAction, &T::GetSnapshotParameter));
    map.Add<StringParamProxy>("tapActionURL", "URL", ParameterOf(tapAction, &T::GetUrlParameter));
    map.Add<StringParamProxy>("tapActionLinkTarget", "Target", ParameterOf(tapAction, &T::GetLinkTargetParameter));
    map.Add<EnumParamProxy>("tapActionMaterial", "Material", ParameterOf(tapAction, &T::GetMaterialParameter));
    map.Add<EnumParamProxy>("tapActionTexture", "Texture Slot", ParameterOf(tapAction, &T::GetTextureSlotParameter));
}
