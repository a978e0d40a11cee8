/*
 * Holds the parameters of a tap action and shows those that belong to the chosen type. The getters
 * hand out addresses of members, so the pointers are valid as long as the node. Visibility isn't
 * set during construction here: it follows the type when a subclass calls
 * UpdateActionParameterVisibility.
 */
#include "scene/annotations/TapActionNode.h"

#include "scene/Scene.h"

#include "ParameterIds.h"

namespace {

// The null entry ends the list, as no count is passed along with it.
const char* const ActionTypeOptions[] = {"None", "Snapshot", "Link", "Load Image", nullptr};
const char* const TextureSlotOptions[] = {"Diffuse", "Emissive", nullptr};

} // namespace

// The scene must not be null: the snapshot and material parameters take its managers while the
// members are built.
TapActionNode::TapActionNode(const QString& name, Scene* scene)
    : Node(name, scene), m_actionType(TapActionNone, ActionTypeOptions, ParameterIds::TapActionType, this),
      m_snapshot(scene->GetSnapshotManager(), ParameterIds::TapActionTargetSnapshot, this),
      m_url(QString(), ParameterIds::TapActionUrl, this, nullptr),
      m_linkTarget(QString(), ParameterIds::TapActionLinkTarget, this, nullptr),
      m_material(scene->GetMaterialManager(), ParameterIds::TapActionMaterial, this),
      m_textureSlot(0, TextureSlotOptions, ParameterIds::TapActionTextureSlot, this)
{
}

TapActionNode::~TapActionNode() = default;

IEnumParameter* TapActionNode::GetActionTypeParameter()
{
    return &m_actionType;
}

IEnumParameter* TapActionNode::GetSnapshotParameter()
{
    return &m_snapshot;
}

IStringParameter* TapActionNode::GetUrlParameter()
{
    return &m_url;
}

IStringParameter* TapActionNode::GetLinkTargetParameter()
{
    return &m_linkTarget;
}

IEnumParameter* TapActionNode::GetMaterialParameter()
{
    return &m_material;
}

IEnumParameter* TapActionNode::GetTextureSlotParameter()
{
    return &m_textureSlot;
}

void TapActionNode::UpdateActionParameterVisibility()
{
    // Link, for example, shows the URL and link target and hides the other three; None hides all
    // five.
    const int type = m_actionType.GetValue();
    m_snapshot.SetVisible(type == TapActionSnapshot);
    m_url.SetVisible(type == TapActionLink);
    m_linkTarget.SetVisible(type == TapActionLink);
    m_material.SetVisible(type == TapActionLoadImage);
    m_textureSlot.SetVisible(type == TapActionLoadImage);
}
