#include "materials/MaterialRenderState.h"

#include "materials/MaterialImpl.h"
#include "materials/MaterialLayerImpl.h"
#include "materials/MaterialManager.h"

#include "IBooleanParameter.h"
#include "IMaterial.h"
#include "IMaterialLayer.h"

// Layered materials answer from their render summary; any other IMaterial (a test double) from its parameters,
// with layers that take part when enabled but none that can be drawn.

namespace {

MaterialImpl* LayeredMaterial(IMaterial* material)
{
    return qobject_cast<MaterialImpl*>(material);
}

bool IsEnabledLayer(IMaterialLayer* layer)
{
    IBooleanParameter* enabled = layer ? layer->GetEnabledParameter() : nullptr;
    return enabled && enabled->GetValue();
}

MaterialManager* ManagerImpl(IMaterialManager* manager)
{
    return qobject_cast<MaterialManager*>(manager);
}

} // namespace

bool IsMaterialDoubleSided(IMaterial* material)
{
    IBooleanParameter* doubleSided = material ? material->GetDoubleSidedParameter() : nullptr;
    return doubleSided && doubleSided->GetValue();
}

size_t GetRenderingLayerCount(IMaterial* material)
{
    if (!material)
        return 0;
    if (MaterialImpl* layered = LayeredMaterial(material))
        return layered->GetActiveLayers().size();
    size_t count = 0;
    for (size_t index = 0, layers = material->GetLayerCount(); index < layers; ++index)
        count += IsEnabledLayer(material->GetLayer(index)) ? 1 : 0;
    return count;
}

MaterialLayerImpl* GetRenderingLayer(IMaterial* material, size_t index)
{
    MaterialImpl* layered = LayeredMaterial(material);
    if (!layered || index >= layered->GetActiveLayers().size())
        return nullptr;
    return layered->GetActiveLayers()[index];
}

bool HasRenderingLayer(IMaterial* material)
{
    return GetRenderingLayerCount(material) > 0;
}

bool AreAllLayersTransparent(IMaterial* material)
{
    if (MaterialImpl* layered = LayeredMaterial(material))
        return layered->AreAllLayersTransparent();
    return !HasRenderingLayer(material);
}

int GetBumpUvSet(IMaterial* material)
{
    MaterialImpl* layered = LayeredMaterial(material);
    return layered ? layered->GetBumpUvSet() : 0;
}

MaterialProgram* GetLayerProgram(MaterialLayerImpl* layer, RenderContext* context)
{
    return layer ? layer->GetProgram(context) : nullptr;
}

MaterialProgram* GetLayerLightmapProgram(MaterialLayerImpl* layer, RenderContext* context)
{
    return layer ? layer->GetLightmapProgram(context) : nullptr;
}

MaterialProgram* GetLayerSkinnedProgram(MaterialLayerImpl* layer, RenderContext* context)
{
    return layer ? layer->GetSkinnedProgram(context) : nullptr;
}

void sMaterialManagerDeleter::operator()(IMaterialManager* manager) const
{
    // Only CreateMaterialManager fills the pointer, so it holds a MaterialManager; its destructor is public.
    delete static_cast<MaterialManager*>(manager);
}

MaterialManagerPtr CreateMaterialManager(IScene* scene, ICoreInstance* coreInstance)
{
    return MaterialManagerPtr(new MaterialManager(scene, coreInstance));
}

IMaterial* GetDefaultMaterial(IMaterialManager* manager)
{
    MaterialManager* impl = ManagerImpl(manager);
    return impl ? impl->GetDefaultMaterial() : nullptr;
}

void ClearMaterials(IMaterialManager* manager)
{
    if (MaterialManager* impl = ManagerImpl(manager))
        impl->Clear();
}

void NotifyMaterialListChanged(IMaterialManager* manager)
{
    if (MaterialManager* impl = ManagerImpl(manager))
        impl->NotifyListChanged();
}
