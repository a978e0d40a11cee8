/*
 * Hands out materials by name, asking the material manager only when the cache has no usable
 * entry. Failed creations aren't cached, so a later call with the same name tries again.
 */
#include "app/MaterialCreator.h"

#include "materials/MaterialManager.h"

// The cast gives null for a manager of another class, and both creation methods check for that.
MaterialCreator::MaterialCreator(IMaterialManager* manager) : m_pManager(qobject_cast<MaterialManager*>(manager)) {}

IMaterial* MaterialCreator::CreateMaterialFromXml(const QString& name, const QDomElement& element,
                                                  const sModelLoadingContext& context)
{
    const auto cached = m_cache.find(name);
    if (cached != m_cache.end())
        return cached->second;
    IMaterial* material = m_pManager ? m_pManager->AddMaterialFromXml(name, element, context) : nullptr;
    if (material)
        m_cache.emplace(name, material);
    return material;
}

IMaterial* MaterialCreator::CreateMaterialFromProperties(const QString& name, const QVariantMap& properties,
                                                         const sModelLoadingContext& context, bool reuse)
{
    if (reuse) {
        const auto cached = m_cache.find(name);
        if (cached != m_cache.end())
            return cached->second;
    }
    IMaterial* material = m_pManager ? m_pManager->AddMaterialFromProperties(name, properties, context) : nullptr;
    // Assigns rather than emplaces: without reuse the name may already be cached, and emplace
    // would keep the older material.
    if (material)
        m_cache[name] = material;
    return material;
}
