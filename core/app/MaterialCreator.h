#pragma once

#include "IMaterialCreator.h"

// The material factory of one load (see IMaterialCreator.h). Stand-in until layered materials exist: no
// material can be made yet, so both operations give null.
class MaterialCreator : public IMaterialCreator
{
public:
    IMaterial* CreateMaterialFromXml(const QString& name, const QDomElement& element,
                                     const sModelLoadingContext& context) override;
    IMaterial* CreateMaterialFromProperties(const QString& name, const QVariantMap& properties,
                                            const sModelLoadingContext& context, bool reuse) override;
};
