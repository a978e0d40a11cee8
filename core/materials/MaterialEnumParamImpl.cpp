#include "materials/MaterialEnumParamImpl.h"

#include "scene/parameters/SetParameterCommand.h"

#include "IMaterial.h"
#include "IMaterialManager.h"

#include <algorithm>

MaterialEnumParamImpl::MaterialEnumParamImpl(IMaterialManager* manager, int id, IParameterOwner* owner)
    : ParameterImplBase(id, owner), m_pManager(manager)
{
}

int MaterialEnumParamImpl::GetCount() const
{
    return int(m_pManager->GetMaterialCount()) + 1;
}

QString MaterialEnumParamImpl::GetItemText(int index) const
{
    if (index < 1 || index >= GetCount())
        return QString();
    return m_pManager->GetMaterial(index - 1)->GetName();
}

int MaterialEnumParamImpl::GetValue() const
{
    if (m_sGuid.isEmpty())
        return 0;
    const int count = int(m_pManager->GetMaterialCount());
    for (int material = 0; material < count; ++material) {
        if (m_pManager->GetMaterial(material)->GetGuid() == m_sGuid)
            return material + 1;
    }
    return 0;
}

void MaterialEnumParamImpl::SetValue(int index)
{
    const QString guid = GuidAt(index);
    if (guid == m_sGuid)
        return;
    PushCommand(new SetParameterCommand<MaterialEnumParamImpl, QString>(this, SceneOfOwner(GetOwner()), GetId(),
                                                                        &m_sGuid, m_sGuid, guid));
}

void MaterialEnumParamImpl::SetValueNoUndo(int index)
{
    const QString guid = GuidAt(index);
    if (guid == m_sGuid)
        return;
    m_sGuid = guid;
    emit changed();
}

const QString& MaterialEnumParamImpl::GetMaterialGuid() const
{
    return m_sGuid;
}

void MaterialEnumParamImpl::SetMaterialGuid(const QString& guid)
{
    if (guid == m_sGuid)
        return;
    m_sGuid = guid;
    emit changed();
}

QString MaterialEnumParamImpl::GuidAt(int index) const
{
    index = std::clamp(index, 0, GetCount() - 1);
    return index == 0 ? QString() : m_pManager->GetMaterial(index - 1)->GetGuid();
}
