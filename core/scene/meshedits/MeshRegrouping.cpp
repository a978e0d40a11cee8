/*
 * Decides which nodes and geometries a regrouping command may work on, and converts vertices to
 * another node's coordinates. ListedMeshGeometries asks NodeInSceneTree about the owners it meets,
 * while AppendCarriedVertices works on plain buffers. The scene is only read here.
 */
#include "scene/meshedits/MeshRegrouping.h"

#include "geometry/SafeNormalize.h"
#include "scene/Geometry.h"
#include "scene/MeshNode.h"
#include "scene/Node.h"
#include "scene/Scene.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

Node* NodeInSceneTree(Scene& scene, INode* element)
{
    auto* node = qobject_cast<Node*>(element);
    if (!node || node->GetScene() != &scene)
        return nullptr;
    // A detached node still names its parent, so each step up must also find the node in its parent's list.
    for (Node* child = node;;) {
        auto* parent = static_cast<Node*>(child->GetParent(SceneElementAll));
        // At the top only this scene's root counts; a chain that ends in another parentless node
        // is refused.
        if (!parent)
            return child == &scene.GetRoot() ? node : nullptr;
        const Node::ChildList& siblings = parent->GetChildren();
        if (std::find(siblings.begin(), siblings.end(), child) == siblings.end())
            return nullptr;
        child = parent;
    }
}

std::vector<Geometry*> ListedMeshGeometries(Scene& scene, const std::vector<IGeometry*>& geometries)
{
    std::vector<Geometry*> listed;
    std::unordered_set<const Geometry*> seen;
    // Remembers the verdict per owner, since the tree check searches a sibling list at each level
    // and many geometries can share a mesh node.
    std::unordered_map<const MeshNode*, bool> ownerAccepted;
    for (IGeometry* element : geometries) {
        auto* geometry = qobject_cast<Geometry*>(element);
        MeshNode* owner = geometry ? geometry->GetOwner() : nullptr;
        if (!owner)
            continue;
        auto accepted = ownerAccepted.find(owner);
        if (accepted == ownerAccepted.end()) {
            const bool meshNodeInTree =
                owner->GetType() != SceneElementDecalNode && NodeInSceneTree(scene, owner) != nullptr;
            accepted = ownerAccepted.emplace(owner, meshNodeInTree).first;
        }
        if (accepted->second && seen.insert(geometry).second)
            listed.push_back(geometry);
    }
    return listed;
}

void AppendCarriedVertices(std::vector<sVertex>& out, const std::vector<sVertex>& vertices, const glm::mat4& matrix,
                           const glm::mat4& inverseMatrix)
{
    // The transpose of the inverse keeps normals at right angles to the surface under uneven
    // scaling: for a stretch by 2 along x it halves the normal's x, where the matrix itself would
    // double it.
    const glm::mat3 normalMatrix = glm::transpose(glm::mat3(inverseMatrix));
    out.reserve(out.size() + vertices.size());
    for (const sVertex& vertex : vertices)
        out.push_back({glm::vec3(matrix * glm::vec4(vertex.position, 1.0f)),
                       SafeNormalize(normalMatrix * vertex.normal)});
}
