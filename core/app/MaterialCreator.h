#pragma once

#include "IMaterialCreator.h"

#include <map>

class IMaterialManager;
class MaterialManager;

// The material factory of one load through the core instance (see IMaterialCreator.h): the materials it made are
// kept by name for the rest of the load, new ones come from the scene's material manager.
class MaterialCreator : public IMaterialCreator
{
public:
    // The scene's manager; null, or any other manager, makes nothing.
    explicit MaterialCreator(IMaterialManager* manager);

    // A material made under the name before in this load is returned again.
    IMaterial* CreateMaterialFromXml(const QString& name, const QDomElement& element,
                                     const sModelLoadingContext& context) override;
    // With reuse, as above; otherwise a new one, which replaces an earlier one of the name in the cache.
    IMaterial* CreateMaterialFromProperties(const QString& name, const QVariantMap& properties,
                                            const sModelLoadingContext& context, bool reuse) override;

private:
    MaterialManager* m_pManager;
    std::map<QString, IMaterial*> m_cache;
};
