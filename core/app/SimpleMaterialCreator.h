#pragma once

#include "IMaterialCreator.h"

class IMaterialManager;
class MaterialManager;

// The material factory of a paste (see IMaterialCreator.h): every "material" element goes to the scene's material
// manager, which shares a material whose GUID it already lists; property maps make nothing.
class SimpleMaterialCreator : public IMaterialCreator
{
public:
    // The scene's manager; null, or any other manager, makes nothing.
    explicit SimpleMaterialCreator(IMaterialManager* manager);

    IMaterial* CreateMaterialFromXml(const QString& name, const QDomElement& element,
                                     const sModelLoadingContext& context) override;
    IMaterial* CreateMaterialFromProperties(const QString& name, const QVariantMap& properties,
                                            const sModelLoadingContext& context, bool reuse) override;

private:
    MaterialManager* m_pManager;
};
