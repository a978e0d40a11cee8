#pragma once

#include "tools/GeometryUpdate.h"

#include <vector>

class IGeometry;
class Scene;

// The geometries a tool's factory may hand to the tool: those of mesh nodes in the scene's tree, each once, in list
// order (see ListedMeshGeometries). When some are left out, one warning gives their number.
std::vector<IGeometry*> ListToolGeometries(Scene& scene, const std::vector<IGeometry*>& geometries);

// One warning per record whose indices reach past its vertices: the tools pass such a geometry through unchanged.
void WarnOfUnusableIndices(const std::vector<sGeometryUpdate>& records);
