/*
 * Fills the panel map of one material at construction: two plain values, then three proxies bound
 * to the material's parameters. The "type" of 0 tells this entry from a layer's, which carries 2.
 */
#include "MaterialProxy.h"

#include "BooleanParamProxy.h"
#include "StringParamProxy.h"

#include "IMaterial.h"

MaterialProxy::MaterialProxy(IMaterial* material)
{
    using M = IMaterial;
    m_proxies.SetValue("type", 0);
    m_proxies.SetValue("expanded", true);
    m_proxies.Add<StringParamProxy>("name", "Material Name", ParameterOf(material, &M::GetNameParameter));
    m_proxies.Add<BooleanParamProxy>("doubleSided", "Double-sided", ParameterOf(material, &M::GetDoubleSidedParameter));
    m_proxies.Add<BooleanParamProxy>("forceExport", "Export even if unused",
                                     ParameterOf(material, &M::GetForceExportParameter));
}
