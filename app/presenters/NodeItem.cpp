/*
 * Ties one tree row to the parameter that supplies its name. ConnectNameParameter picks that
 * parameter by the element's type, and each change it reports is turned into a row refresh in the
 * model, with exceptions ending in the guard.
 */
#include "NodeItem.h"

#include "PresenterGuard.h"
#include "SceneTreeModel.h"

#include "IGeometry.h"
#include "IMaterial.h"
#include "INode.h"
#include "IStringParameter.h"
#include "SceneTypes.h"

NodeItem::NodeItem(SceneTreeModel* model, ISceneElement* element, int level)
    : m_pModel(model), m_pElement(element), m_iLevel(level), m_bShown(level == 0)
{
    ConnectNameParameter();
}

void NodeItem::ConnectNameParameter()
{
    // Without this, a repeated call for the same parameter would connect twice and refresh the row
    // twice per change.
    if (m_pNameParameter)
        disconnect(m_pNameParameter, &IParameter::changed, this, &NodeItem::onNameParamChanged);
    // Cleared before the early return, so no earlier parameter lingers when the element is gone.
    m_pNameParameter = nullptr;
    if (!m_pElement)
        return;
    const eSceneElementType type = m_pElement->GetType();
    if (type & SceneElementAllNodes) {
        m_pNameParameter = static_cast<INode*>(m_pElement.data())->GetNameParameter();
    } else if (type & SceneElementGeometry) {
        if (IMaterial* material = static_cast<IGeometry*>(m_pElement.data())->GetMaterial())
            m_pNameParameter = material->GetNameParameter();
    }
    if (m_pNameParameter)
        connect(m_pNameParameter, &IParameter::changed, this, &NodeItem::onNameParamChanged);
}

void NodeItem::onNameParamChanged()
{
    RunGuarded([this] { m_pModel->RefreshRow(m_pElement, GeometryChangedMaterial); });
}
