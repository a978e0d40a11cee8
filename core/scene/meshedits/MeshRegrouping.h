#pragma once

#include "SceneTypes.h"

#include <glm/glm.hpp>

#include <vector>

class Geometry;
class IGeometry;
class INode;
class Node;
class Scene;

// What the commands that move geometries between mesh nodes share: the checks of their input and the
// carrying of vertices from one node's coordinates into another's.

// The node as this scene's own when it lies in the scene's tree (the root included), else null: a node of
// another scene, one taken out of the tree (which keeps its parent link) or the camera's node.
Node* NodeInSceneTree(Scene& scene, INode* node);

// The listed geometries that lie in mesh nodes of the scene's tree, each once, in list order. Left out: null
// entries, geometries of another kind or scene, detached ones and those of decal nodes (a decal's geometries
// are its projection and go only with the node).
std::vector<Geometry*> ListedMeshGeometries(Scene& scene, const std::vector<IGeometry*>& geometries);

// Appends the vertices carried by the matrix: each position as a point, each normal through the transpose of
// inverseMatrix (the matrix's inverse, given so that no inversion is needed) and made unit length again; a
// normal that cannot be (zero or not finite) becomes zero.
void AppendCarriedVertices(std::vector<sVertex>& out, const std::vector<sVertex>& vertices, const glm::mat4& matrix,
                           const glm::mat4& inverseMatrix);
