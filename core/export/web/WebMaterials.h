#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <glm/glm.hpp>

class IMaterial;
class ITexture;
class MaterialLayerImpl;
class WebExportSession;
struct sWebFlatMaterial;

// The material part of the web description: material and layer definitions, the texture-slot keys that bind
// pictures to a layer's channels, the flat materials of labels and screen pictures, and the "materials" and
// "materialsDict" lists. All run on the export's thread inside its scene lock.

// Numbers of a vector, as the description's arrays hold them.
QVariantList WebVectorValues(const glm::vec2& vector);
QVariantList WebVectorValues(const glm::vec3& vector);
QVariantList WebVectorValues(const glm::vec4& vector);

// The GL wrap modes of a texture's wrap X and Y choices (0x2901 Repeat, 0x812F Clamp, 0x8370 Mirror).
QVariantList WebWrapModes(ITexture& texture);
// Texture-slot keys P+"T", P+"TM", P+"WM", P+"F" when the texture's picture takes effect (enabled and loaded);
// nothing otherwise or for a null texture. filter < 0 writes the texture's own filtering choice, else that value.
void ExportWebTextureSlot(WebExportSession& session, QVariantMap& object, const QString& prefix, ITexture* texture,
                          int filter = -1);

// {"flags" when non-zero, "layers": rendering layers from the last to the first}; refreshes the material's summary
// flags first. A material that is not layered (a test double) writes its double-sided bit and no layers.
QVariantMap ExportWebMaterial(WebExportSession& session, IMaterial& material);
// One layer definition; refractive: every layer of its material lets light through and some layer refracts.
QVariantMap ExportWebLayer(WebExportSession& session, MaterialLayerImpl& layer, bool refractive);
// {"flags": 3, "layers": [{"defs", "dc": [r, g, b, 1], the "dc" slot keys with "dcF" 2}]}.
QVariantMap ExportWebFlatMaterial(WebExportSession& session, const sWebFlatMaterial& flat);

// "materials": the keys of the list set; "materialsDict": definitions of the definition set, then flat materials.
QVariantList WebMaterialsList(WebExportSession& session);
QVariantMap WebMaterialsDict(WebExportSession& session);
