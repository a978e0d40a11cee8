#pragma once

#include <QString>
#include <QVariantMap>
#include <QtContainerFwd>

#include <glm/glm.hpp>

#include <cstddef>
#include <memory>
#include <vector>

class ICoreInstance;
class IMaterial;
class IMaterialManager;
class IScene;
class MaterialLayerImpl;
class MaterialProgram;
class RenderContext;
class TextureImpl;
struct sRayHit;
struct sRenderState;

// How mesh drawing and ray filtering read a material. A null material is single-sided and has no layers.
// The ray filter calls these for every candidate hit, so none of them allocates.

bool IsMaterialDoubleSided(IMaterial* material);
// The layers that take part in drawing, in the material's order.
size_t GetRenderingLayerCount(IMaterial* material);
// Null past the count, and for every layer of a material that is not layered (a test double).
MaterialLayerImpl* GetRenderingLayer(IMaterial* material, size_t index);
bool HasRenderingLayer(IMaterial* material);
// Every rendering layer is transparent (also when there is none).
bool AreAllLayersTransparent(IMaterial* material);
// Some rendering layer has its specular part on (false for a material that is not layered).
bool HasSpecularLayer(IMaterial* material);
// See-through, with a layer that refracts or tints what lies behind: drawing it reads a copy of the screen.
bool NeedsRefractionCopy(IMaterial* material);
// The UV set the material's bump map reads, for the tangent frames.
int GetBumpUvSet(IMaterial* material);

// A layer's program for plain, lightmapped and skinned drawing, or null.
MaterialProgram* GetLayerProgram(MaterialLayerImpl* layer, RenderContext* context);
MaterialProgram* GetLayerLightmapProgram(MaterialLayerImpl* layer, RenderContext* context);
MaterialProgram* GetLayerSkinnedProgram(MaterialLayerImpl* layer, RenderContext* context);
// Fills the layer's program inputs from the layer and the state's scene and begins the program with them (see
// MaterialProgram::Begin). False, doing nothing, for a null program or layer or a program that cannot begin.
bool BeginLayerProgram(MaterialProgram* program, const sRenderState& state, MaterialLayerImpl* layer);

// The scene's material list, made, destroyed and reached here so that the scene names no material class.
// The functions taking a manager expect one made by CreateMaterialManager and do nothing (or give null) for null
// or any other manager.
struct sMaterialManagerDeleter
{
    void operator()(IMaterialManager* manager) const;
};
using MaterialManagerPtr = std::unique_ptr<IMaterialManager, sMaterialManagerDeleter>;

// Edits go onto the scene's undo stack; coreInstance (null outside an application) is what the materials'
// parameters report as theirs. Never null.
MaterialManagerPtr CreateMaterialManager(IScene* scene, ICoreInstance* coreInstance);
// The hidden default material, which serves geometries without one.
IMaterial* GetDefaultMaterial(IMaterialManager* manager);
// Empties the list down to the floor material.
void ClearMaterials(IMaterialManager* manager);
// Emits materialsListChanged(), for operations that changed the list behind the manager's back (pasting).
void NotifyMaterialListChanged(IMaterialManager* manager);
// A material built from a property map as model readers describe one (IMaterialCreator), appended without undo or
// signal; null for any other manager.
IMaterial* AddMaterialFromProperties(IMaterialManager* manager, const QString& name, const QVariantMap& properties);
// For undoing an import: takes exactly these materials out of the list, without a signal; the floor and
// materials not listed are passed over. The caller owns what was taken until AppendMaterials gives it back.
void DetachMaterials(IMaterialManager* manager, const std::vector<IMaterial*>& materials);
// Appends the materials in order, without a signal; one listed already is passed over.
void AppendMaterials(IMaterialManager* manager, const std::vector<IMaterial*>& materials);
// Deletes a material that was taken out of the list; nothing for a listed one, the floor or the default.
void DeleteDetachedMaterial(IMaterialManager* manager, IMaterial* material);
// Adds the files of every listed material (textures and measured indices of all layers) as stored; the empty name
// too, when a slot has no file.
void CollectMaterialFileNames(IMaterialManager* manager, QSet<QString>& fileNames);
// Renames each listed material's file found as a key through its undoable edits.
void UpdateMaterialFileNames(IMaterialManager* manager, const QMap<QString, QString>& renames);

// The floor material of a manager made by CreateMaterialManager; null for any other.
IMaterial* GetFloorMaterial(IMaterialManager* manager);
// The manager lists the material, or it is the floor or the default material: it belongs to the document.
bool ManagerOwnsMaterial(IMaterialManager* manager, const IMaterial* material);
// Every material prepares its layers' GPU data with the scene and the context (null: releasing), the default
// material first, then the listed ones in order. Frames call it under a shared hold: it changes no summary.
void UpdateMaterialRenderStates(IMaterialManager* manager, IScene* scene, RenderContext* context);
// Every material's active layers and render summary again, from its layers, its pictures and the floor's state.
// Only under the scene's exclusive hold: the ray-casting workers and frames read them under shared holds.
void UpdateMaterialRenderSummaries(IMaterialManager* manager);

// Where a texture is read at a ray hit; the scene knows the hit's geometry.
using HitTexCoordFunction = glm::vec2 (*)(const TextureImpl& texture, const sRayHit& hit);
// The fraction of light, 0 to 1, passing through the material at the hit: 0 unless every rendering layer is
// transparent. A layered material then weighs each active layer: the specular part by the luminance of its
// transmission colour (times its texture at the hit), the diffuse part by 1 - its opacity (times the diffuse
// texture's alpha). Any other material lets all light through. Only reads and never allocates: shadow
// workers call it concurrently.
float GetMaterialTransmission(IMaterial* material, const sRayHit& hit, HitTexCoordFunction texCoordAt);

// Whether a geometry of the scene, or a stored state of it, uses the material. Defined by the scene, so that
// materials reach it as IScene only.
bool IsMaterialUsedInScene(IScene* scene, IMaterial* material);
