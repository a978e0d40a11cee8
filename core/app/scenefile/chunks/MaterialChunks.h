#pragma once

#include <vector>

class IMaterialCreator;
class IMaterialManager;
class Node;
struct sModelLoadingContext;
struct sSceneReading;
struct sSceneWriting;

// The materials list: each material as its XML document (IMaterial::SaveToXml with the writing's context, which
// decides about thumbnails). Readers as in SceneSettingsChunks.h: called inside the chunk just opened, the
// caller closes it.

// 0xFF000200, always, with one 0xFF000201 per material of the manager in its order; calls
// writing.onMaterialWritten after each.
void WriteMaterials(sSceneWriting& writing, IMaterialManager& materials);
// The clipboard's 0xFF000200: the materials that the geometries below the nodes use, each once, leaving out those
// without GUID; nothing when there is none.
void WriteUsedMaterials(sSceneWriting& writing, const std::vector<Node*>& nodes);

// Inside 0xFF000200: each 0xFF000201 becomes a material step (other subchunks are skipped). The check pass
// instead makes sure each document parses: "Unable to read material." otherwise.
void ReadMaterialList(sSceneReading& reading);
// A material step, inside its 0xFF000201: the document parsed ("Unable to read material."), the material made by
// the creator from its element and its "name" ("Unable to create material." for none), then entered in
// reading.materials under that name; a later material of the same name replaces the entry.
void ReadMaterial(sSceneReading& reading, IMaterialCreator* creator, const sModelLoadingContext& context);
