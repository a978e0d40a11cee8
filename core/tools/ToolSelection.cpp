/*
 * Cuts the element lists given to tools down to distinct elements of the scene and logs when that
 * shortened them. Geometries go through ListedMeshGeometries, nodes through the loop here, and
 * both results end in WarnLeftOut.
 */
#include "tools/ToolSelection.h"

#include "scene/Geometry.h"
#include "scene/Node.h"
#include "scene/meshedits/MeshRegrouping.h"

#include "Loggers.h"

#include <unordered_set>

namespace {

void WarnLeftOut(size_t listed, size_t kept)
{
    // The test also keeps the unsigned subtraction below from wrapping.
    if (kept < listed) {
        LogWarning() << QStringLiteral("Tool: %1 of the listed elements are left out: null, repeated, or not the "
                                       "scene's for this tool to change")
                            .arg(listed - kept);
    }
}

} // namespace

std::vector<Geometry*> ListedToolGeometries(Scene& scene, const std::vector<IGeometry*>& geometries)
{
    std::vector<Geometry*> listed = ListedMeshGeometries(scene, geometries);
    WarnLeftOut(geometries.size(), listed.size());
    return listed;
}

std::vector<Node*> ListedToolNodes(Scene& scene, const std::vector<INode*>& nodes)
{
    std::vector<Node*> listed;
    std::unordered_set<const Node*> seen;
    for (INode* element : nodes) {
        // A null result drops the entry before the set sees it: {A, null, A, B}, with A and B in
        // the tree, gives {A, B} and a warning of 2.
        Node* node = NodeInSceneTree(scene, element);
        if (node && seen.insert(node).second)
            listed.push_back(node);
    }
    WarnLeftOut(nodes.size(), listed.size());
    return listed;
}

void WarnOfUnusableIndices(const QString& geometryId)
{
    LogWarning()
        << QStringLiteral("Tool: geometry %1 has indices past its vertices and is left unchanged").arg(geometryId);
}
