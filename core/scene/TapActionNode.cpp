/*
 * Holds the parameters of a node that reacts to a tap, and shows only those that the chosen action
 * uses. The action type drives the visibility of the other five.
 */
#include "scene/TapActionNode.h"

#include "scene/Scene.h"

namespace {

// The null entry marks the end of the list. The order matters, because the selected value is later
// compared with the TapAction constants.
const char* const ActionTypeOptions[] = {"None", "Snapshot", "Link", "Load Image", nullptr};
const char* const TextureSlotOptions[] = {"Diffuse", "Emissive", nullptr};

} // namespace

// The scene must not be null: its managers are fetched while the members are being built.
TapActionNode::TapActionNode(const QString& name, Scene* scene)
    : Node(name, scene), m_actionType(TapActionNone, ActionTypeOptions, 106, this),
      m_snapshot(scene->GetSnapshotManager(), 107, this), m_url(QString(), 108, this, nullptr),
      m_linkTarget(QString(), 109, this, nullptr), m_material(scene->GetMaterialManager(), 129, this),
      m_textureSlot(0, TextureSlotOptions, 130, this)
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
    // A link shows the URL and its target, loading an image shows material and slot, and "None"
    // hides all five.
    const int type = m_actionType.GetValue();
    m_snapshot.SetVisible(type == TapActionSnapshot);
    m_url.SetVisible(type == TapActionLink);
    m_linkTarget.SetVisible(type == TapActionLink);
    m_material.SetVisible(type == TapActionLoadImage);
    m_textureSlot.SetVisible(type == TapActionLoadImage);
}
