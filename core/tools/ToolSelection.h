#pragma once

#include <vector>

class Geometry;
class IGeometry;
class INode;
class Node;
class QString;
class Scene;

// The lists the tools' factories take: any list, cut to what a tool may change. Each logs one warning giving the
// number of entries left out, when there are any.

// The geometries of mesh nodes in the scene's tree, each once, in list order, none of a decal node
// (see ListedMeshGeometries).
std::vector<Geometry*> ListedToolGeometries(Scene& scene, const std::vector<IGeometry*>& geometries);
// The nodes of the scene's tree, each once (the first kept): a repeat would move a node twice.
std::vector<Node*> ListedToolNodes(Scene& scene, const std::vector<INode*>& nodes);

// The warning for a geometry whose indices reach past its vertices: the tools pass it through unchanged.
void WarnOfUnusableIndices(const QString& geometryId);
