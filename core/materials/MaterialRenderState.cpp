#include "materials/MaterialRenderState.h"

#include "materials/MaterialManager.h"

#include "IBooleanParameter.h"
#include "IMaterial.h"
#include "IMaterialLayer.h"

// The default render state, read from the material's parameters alone: no layer has a program yet.

namespace {

bool IsRenderingLayer(IMaterialLayer* layer)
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
    size_t count = 0;
    for (size_t index = 0, layers = material->GetLayerCount(); index < layers; ++index)
        count += IsRenderingLayer(material->GetLayer(index)) ? 1 : 0;
    return count;
}

IMaterialLayer* GetRenderingLayer(IMaterial* material, size_t index)
{
    if (!material)
        return nullptr;
    for (size_t position = 0, layers = material->GetLayerCount(); position < layers; ++position) {
        IMaterialLayer* layer = material->GetLayer(position);
        if (IsRenderingLayer(layer) && index-- == 0)
            return layer;
    }
    return nullptr;
}

bool HasRenderingLayer(IMaterial* material)
{
    if (!material)
        return false;
    for (size_t index = 0, layers = material->GetLayerCount(); index < layers; ++index) {
        if (IsRenderingLayer(material->GetLayer(index)))
            return true;
    }
    return false;
}

bool AreAllLayersTransparent(IMaterial* material)
{
    return !HasRenderingLayer(material);
}

int GetBumpUvSet(IMaterial*)
{
    return 0;
}

MaterialProgram* GetLayerProgram(IMaterialLayer*, RenderContext*)
{
    return nullptr;
}

MaterialProgram* GetLayerLightmapProgram(IMaterialLayer*, RenderContext*)
{
    return nullptr;
}

MaterialProgram* GetLayerSkinnedProgram(IMaterialLayer*, RenderContext*)
{
    return nullptr;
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
