#pragma once

#include <cstddef>

class IMaterial;
class IMaterialLayer;
class MaterialProgram;
class RenderContext;

// How mesh drawing and ray filtering read a material. A null material is single-sided and has no layers.
// The ray filter calls these for every candidate hit, so none of them allocates.

bool IsMaterialDoubleSided(IMaterial* material);
// The layers that take part in drawing, in the material's order.
size_t GetRenderingLayerCount(IMaterial* material);
IMaterialLayer* GetRenderingLayer(IMaterial* material, size_t index);
bool HasRenderingLayer(IMaterial* material);
// Every rendering layer is transparent (also when there is none).
bool AreAllLayersTransparent(IMaterial* material);
// The UV set the material's bump map reads, for the tangent frames.
int GetBumpUvSet(IMaterial* material);

// A layer's program for plain, lightmapped and skinned drawing, or null.
MaterialProgram* GetLayerProgram(IMaterialLayer* layer, RenderContext* context);
MaterialProgram* GetLayerLightmapProgram(IMaterialLayer* layer, RenderContext* context);
MaterialProgram* GetLayerSkinnedProgram(IMaterialLayer* layer, RenderContext* context);
