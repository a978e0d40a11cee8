/*
 * Lets code that holds only the material interfaces reach the render data of layered materials and
 * the manager's operations outside its interface. The functions cast to the implementation and
 * give a neutral answer, such as null, zero or no action, when the cast fails. Layer counts, layer
 * lookup and the transmission along a ray rest on each material's list of active layers, which
 * UpdateMaterialRenderSummaries refreshes. To draw, a caller takes a layer by index, asks it for a
 * program and begins that program with the layer's inputs. Detaching and appending move materials
 * in and out of the list without undo, and ownership moves with them.
 */
#include "materials/MaterialRenderState.h"

#include "materials/MaterialImpl.h"
#include "materials/MaterialLayerImpl.h"
#include "materials/MaterialManager.h"
#include "materials/textures/TextureImpl.h"
#include "render/MaterialProgram.h"
#include "render/RenderState.h"

#include "IBooleanParameter.h"
#include "IImage.h"
#include "IMaterial.h"
#include "IMaterialLayer.h"
#include "IModelLoader.h"

#include <QSignalBlocker>

#include <unordered_set>

// Layered materials answer from their render summary; any other IMaterial (a test double) from its parameters,
// with layers that take part when enabled but none that can be drawn.

namespace {

// Null for a null material as well as for another implementation, so one test on the result covers
// both.
MaterialImpl* LayeredMaterial(IMaterial* material)
{
    return qobject_cast<MaterialImpl*>(material);
}

// A missing layer or a layer without the parameter counts as disabled.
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

// For a foreign IMaterial the count can be above zero while GetRenderingLayer still gives null, so
// a loop over the count must test each layer it gets.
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

// A material with nothing to draw, null included, counts as transparent. A foreign material with
// one enabled layer counts as opaque.
bool AreAllLayersTransparent(IMaterial* material)
{
    if (MaterialImpl* layered = LayeredMaterial(material))
        return layered->AreAllLayersTransparent();
    return !HasRenderingLayer(material);
}

bool HasSpecularLayer(IMaterial* material)
{
    MaterialImpl* layered = LayeredMaterial(material);
    return layered && layered->HasSpecular();
}

bool NeedsRefractionCopy(IMaterial* material)
{
    MaterialImpl* layered = LayeredMaterial(material);
    return layered && (layered->HasRefraction() || layered->HasTintedTransmission());
}

// Set 0 stands in when there is no layered material to ask.
int GetBumpUvSet(IMaterial* material)
{
    MaterialImpl* layered = LayeredMaterial(material);
    return layered ? layered->GetBumpUvSet() : 0;
}

// Null in, null out, here and in the two variants below: a caller can chain GetRenderingLayer,
// this and BeginLayerProgram and test only the last result.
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

// The program has to come from the same layer, which is not checked here. The inputs are collected
// anew on each call, so they follow the layer's present values.
bool BeginLayerProgram(MaterialProgram* program, const sRenderState& state, MaterialLayerImpl* layer)
{
    if (!program || !layer)
        return false;
    sLayerProgramInputs inputs;
    layer->GetProgramInputs(state.scene, inputs);
    return program->Begin(state, inputs);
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

// Neither undoable nor signalled; NotifyMaterialListChanged is the way to announce the new list.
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

IMaterial* AddMaterialFromProperties(IMaterialManager* manager, const QString& name, const QVariantMap& properties)
{
    MaterialManager* impl = ManagerImpl(manager);
    return impl ? impl->AddMaterialFromProperties(name, properties, sModelLoadingContext()) : nullptr;
}

// The manager gives up the materials it takes out, and the pointers in the caller's list are then
// what keeps track of them: they go back through AppendMaterials or end in DeleteDetachedMaterial.
// The floor material stays even when named.
void DetachMaterials(IMaterialManager* manager, const std::vector<IMaterial*>& materials)
{
    MaterialManager* impl = ManagerImpl(manager);
    if (!impl || materials.empty())
        return;
    const std::unordered_set<const IMaterial*> taken(materials.begin(), materials.end());
    // The caller announces the whole change once.
    const QSignalBlocker quiet(impl);
    // Backwards, so that taking an entry does not shift those still to be visited: with entries 1
    // and 2 of three taken, the order is 2, 1, 0. The test before the decrement ends the loop at 0
    // without the unsigned index wrapping.
    for (size_t index = impl->GetMaterialCount(); index-- > 0;) {
        MaterialImpl* material = impl->GetMaterialImpl(index);
        if (material != impl->GetFloorMaterial() && taken.count(material))
            impl->TakeMaterial(index);
    }
}

// Appends in the order given and hands ownership to the manager. The default material is skipped
// because the manager holds it outside the list.
void AppendMaterials(IMaterialManager* manager, const std::vector<IMaterial*>& materials)
{
    MaterialManager* impl = ManagerImpl(manager);
    if (!impl || materials.empty())
        return;
    // Grows as materials are added, so it stops both those already listed and repeats within the
    // argument; a material listed twice would have two entries for one owner.
    std::unordered_set<const IMaterial*> listed;
    for (size_t index = 0, count = impl->GetMaterialCount(); index < count; ++index)
        listed.insert(impl->GetMaterialImpl(index));
    const QSignalBlocker quiet(impl);
    for (IMaterial* material : materials) {
        auto* layered = LayeredMaterial(material);
        if (layered && material != impl->GetDefaultMaterial() && listed.insert(material).second)
            impl->InsertMaterial(layered, impl->GetMaterialCount());
    }
}

// Leaves alone what is listed, the floor and the default material. A material held by an undo
// command is not listed either, and must not be passed here because its command deletes it.
void DeleteDetachedMaterial(IMaterialManager* manager, IMaterial* material)
{
    MaterialManager* impl = ManagerImpl(manager);
    if (impl && !impl->OwnsMaterial(material))
        delete LayeredMaterial(material);
}

namespace {

// The weights add up to 1, so white gives 1 and a grey gives its own level, while pure green gives
// about 0.715.
float Luminance(const glm::vec3& color)
{
    return 0.212671f * color.r + 0.71516f * color.g + 0.072169f * color.b;
}

// The working picture of an active texture, or null; a copy, since a reload may swap it meanwhile.
std::shared_ptr<IImage> ActivePicture(const TextureImpl& texture)
{
    return texture.IsActive() ? texture.GetWorkingImage() : nullptr;
}

// Where a texture is read at the hit; clamped on an axis whose wrap is not Repeat.
struct sHitSample
{
    glm::vec2 uv;
    bool clampU;
    bool clampV;
};

sHitSample HitSample(const TextureImpl& texture, const sRayHit& hit, HitTexCoordFunction texCoordAt)
{
    // Wrap 0 is repeat; clamp (1) and mirror (2) both set the flag. The function pointer is called
    // unconditionally and must not be null.
    return {texCoordAt(texture, hit), texture.GetWrapX() != 0, texture.GetWrapY() != 0};
}

float LayerTransmission(MaterialLayerImpl& layer, const sRayHit& hit, HitTexCoordFunction texCoordAt)
{
    float transmission = 1.0f;
    if (layer.SpecularEnabled().GetValue()) {
        glm::vec3 color(layer.Transmission().GetValue());
        const TextureImpl& texture = layer.Transmission().GetTextureImpl();
        if (const std::shared_ptr<IImage> picture = ActivePicture(texture)) {
            const sHitSample at = HitSample(texture, hit, texCoordAt);
            color *= picture->SampleRGB(at.uv.x, at.uv.y, at.clampU, at.clampV);
        }
        transmission *= Luminance(color);
    }
    if (layer.DiffuseEnabled().GetValue()) {
        // Has to be a fraction from 0 to 1, as it is subtracted from 1 below.
        float opacity = layer.DiffuseOpacity().GetInternalValue();
        const TextureImpl& texture = layer.DiffuseColor().GetTextureImpl();
        // A picture without alpha is not sampled, so the opacity stands as set.
        if (const std::shared_ptr<IImage> picture = texture.HasAlpha() ? ActivePicture(texture) : nullptr) {
            const sHitSample at = HitSample(texture, hit, texCoordAt);
            opacity *= picture->SampleAlpha(at.uv.x, at.uv.y, at.clampU, at.clampV);
        }
        transmission *= 1.0f - opacity;
    }
    return transmission;
}

} // namespace

void CollectMaterialFileNames(IMaterialManager* manager, QSet<QString>& fileNames)
{
    if (MaterialManager* impl = ManagerImpl(manager))
        impl->CollectTextureFileNames(fileNames);
}

void UpdateMaterialFileNames(IMaterialManager* manager, const QMap<QString, QString>& renames)
{
    if (MaterialManager* impl = ManagerImpl(manager))
        impl->UpdateTextureFileNames(renames);
}

IMaterial* GetFloorMaterial(IMaterialManager* manager)
{
    MaterialManager* impl = ManagerImpl(manager);
    return impl ? impl->GetFloorMaterial() : nullptr;
}

bool ManagerOwnsMaterial(IMaterialManager* manager, const IMaterial* material)
{
    MaterialManager* impl = ManagerImpl(manager);
    return impl && impl->OwnsMaterial(material);
}

// The default material is not in the list and needs its own call, since geometries without a
// material are drawn with it.
void UpdateMaterialRenderStates(IMaterialManager* manager, IScene* scene, RenderContext* context)
{
    MaterialManager* impl = ManagerImpl(manager);
    if (!impl)
        return;
    impl->GetDefaultMaterial()->PrepareRenderData(scene, context);
    for (size_t index = 0, count = impl->GetMaterialCount(); index < count; ++index)
        impl->GetMaterialImpl(index)->PrepareRenderData(scene, context);
}

// Takes no render context, so it can run where there is none; it too treats the default material
// apart from the list.
void UpdateMaterialRenderSummaries(IMaterialManager* manager)
{
    MaterialManager* impl = ManagerImpl(manager);
    if (!impl)
        return;
    impl->GetDefaultMaterial()->UpdateActiveLayers(false);
    for (size_t index = 0, count = impl->GetMaterialCount(); index < count; ++index)
        impl->GetMaterialImpl(index)->UpdateActiveLayers(false);
}

// 0 means the light is blocked, 1 that it passes unchanged. An opaque material returns before a
// texture is read; a null material and a foreign one without enabled layers let everything
// through.
float GetMaterialTransmission(IMaterial* material, const sRayHit& hit, HitTexCoordFunction texCoordAt)
{
    if (!AreAllLayersTransparent(material))
        return 0.0f;
    MaterialImpl* layered = LayeredMaterial(material);
    if (!layered)
        return 1.0f;
    // Layers multiply: 0.6 and 0.5 leave 0.3. An empty list of active layers leaves 1.
    float transmission = 1.0f;
    for (MaterialLayerImpl* layer : layered->GetActiveLayers())
        transmission *= LayerTransmission(*layer, hit, texCoordAt);
    return transmission;
}
