#pragma once

#include <QString>

class IMaterial;
class IMaterialManager;
class ISceneElement;

// How the tools find again, on every call, the elements and materials they are asked about.

// The first element, depth-first in pre-order from the start element itself, whose id equals the text exactly.
// Children are visited in index order with every kind selected, so a mesh node's geometries (listed before its child
// nodes) are found as well as nodes. Null for a null start or when nothing matches.
ISceneElement* FindElementById(ISceneElement* start, const QString& id);

// The first material of the list whose GUID text or name equals the key exactly (so a name that reads as another
// material's GUID finds whichever comes first); null for a null manager or when none does.
IMaterial* FindMaterialByIdOrName(IMaterialManager* materials, const QString& key);
