#include "MaterialInfo.h"

#include "IMaterial.h"

MaterialInfo::MaterialInfo(IScene*, ICoreInstance*, ICoreRenderer*) {}

void MaterialInfo::SetContext(QQmlContext* context, QObject*)
{
    m_publication.SetContext(context, {QVariant::fromValue<QObject*>(&m_materials), QVariant::fromValue<QObject*>(this),
                                       QVariantMap()});
}

void MaterialInfo::SetCurrentMaterial(IMaterial* material)
{
    m_pCurrentMaterial = material;
}

IMaterial* MaterialInfo::GetCurrentMaterial() const
{
    return m_pCurrentMaterial;
}

void MaterialInfo::UpdatePreviewMaterial() {}
