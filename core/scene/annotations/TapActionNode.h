#pragma once

#include "materials/MaterialEnumParamImpl.h"
#include "scene/parameters/EnumParameterImpl.h"
#include "scene/Node.h"
#include "scene/snapshots/SnapshotEnumParamImpl.h"
#include "scene/parameters/StringParameterImpl.h"

#include "ITapAction.h"

// The base of the annotation nodes (callout, picture, note): a node with a tap action. See ITapAction.h. It
// reports the plain node's element type; only its kinds are made by the scene.
//
// Subclasses call UpdateActionParameterVisibility at the end of their constructor and at the start of their
// OnParameterChanged, for every id; the tap action's own ids then go to Node's handling, which ignores them.
class TapActionNode : public Node, public ITapAction
{
    Q_OBJECT
    Q_INTERFACES(ITapAction)

public:
    TapActionNode(const QString& name, Scene* scene);
    ~TapActionNode() override;

    IEnumParameter* GetActionTypeParameter() override;
    IEnumParameter* GetSnapshotParameter() override;
    IStringParameter* GetUrlParameter() override;
    IStringParameter* GetLinkTargetParameter() override;
    IEnumParameter* GetMaterialParameter() override;
    IEnumParameter* GetTextureSlotParameter() override;

    // Implementation only API.
    // Shows the parameters of the chosen action and hides the others'; the action type stays visible. Hidden
    // parameters keep their values, so switching back shows the earlier choice.
    void UpdateActionParameterVisibility();

private:
    EnumParameterImpl m_actionType;   // 106
    SnapshotEnumParamImpl m_snapshot; // 107
    StringParameterImpl m_url;        // 108
    StringParameterImpl m_linkTarget; // 109
    MaterialEnumParamImpl m_material; // 129
    EnumParameterImpl m_textureSlot;  // 130
};
