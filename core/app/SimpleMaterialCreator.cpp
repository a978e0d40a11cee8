/*
 * Turns a pasted material element into a material by passing it to the manager found at
 * construction.
 */
#include "app/SimpleMaterialCreator.h"

#include "materials/MaterialManager.h"

// qobject_cast gives null for a null pointer or another manager class, so the member is tested
// before use.
SimpleMaterialCreator::SimpleMaterialCreator(IMaterialManager* manager)
    : m_pManager(qobject_cast<MaterialManager*>(manager))
{
}

IMaterial* SimpleMaterialCreator::CreateMaterialFromXml(const QString& name, const QDomElement& element,
                                                        const sModelLoadingContext& context)
{
    return m_pManager ? m_pManager->AddMaterialFromXml(name, element, context) : nullptr;
}

IMaterial* SimpleMaterialCreator::CreateMaterialFromProperties(const QString&, const QVariantMap&,
                                                               const sModelLoadingContext&, bool)
{
    return nullptr;
}
