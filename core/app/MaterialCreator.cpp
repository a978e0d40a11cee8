#include "app/MaterialCreator.h"

IMaterial* MaterialCreator::CreateMaterialFromXml(const QString&, const QDomElement&, const sModelLoadingContext&)
{
    return nullptr;
}

IMaterial* MaterialCreator::CreateMaterialFromProperties(const QString&, const QVariantMap&,
                                                         const sModelLoadingContext&, bool)
{
    return nullptr;
}
