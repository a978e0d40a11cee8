/*
 * Builds one mesh out of several, then swaps it for them on redo and back on undo. Create filters
 * the geometries, has MergedData compute the buffers once and hands the detached result to a
 * command that starts in the undone state, so the sources stay in place until redo runs.
 * m_bHoldsMerged is the state that undo, redo and the destructor share: it keeps a direction from
 * running twice in a row and tells which side may need deleting.
 */
#include "scene/meshedits/MergeMeshesCommand.h"

#include "geometry/GeometryData.h"
#include "geometry/OptimizeMesh.h"
#include "scene/Geometry.h"
#include "scene/GeometryDataTransfer.h"
#include "scene/MeshNode.h"
#include "scene/Scene.h"
#include "scene/meshedits/MeshRegrouping.h"
#include "scene/parameters/SceneLockGuard.h"

#include <array>

namespace {

constexpr int UvSetCount = 4;

// A UV set of another length than the vertices belongs to no vertex: it counts as absent.
bool HasUvSet(const Geometry& geometry, int set)
{
    const std::vector<glm::vec2>& uvs = geometry.UvSet(set);
    return !uvs.empty() && uvs.size() == geometry.Vertices().size();
}

// The sources' buffers in the target's coordinates, one after the other, welded without reordering. A UV set
// that any source has is kept for all, (0, 0) where a source lacks it.
sGeometryData MergedData(MeshNode& target, const std::vector<Geometry*>& sources)
{
    // The first pass sizes the buffers and settles which UV sets are kept. This must be known
    // before copying, since a later source can bring a set that the earlier ones lack, and those
    // then need filler.
    size_t indexCount = 0;
    size_t vertexCount = 0;
    std::array<bool, UvSetCount> keptUvSets{};
    for (Geometry* source : sources) {
        indexCount += source->Indices().size();
        vertexCount += source->Vertices().size();
        for (int set = 0; set < UvSetCount; ++set)
            keptUvSets[set] = keptUvSets[set] || HasUvSet(*source, set);
    }
    sGeometryData data;
    data.indices.reserve(indexCount);
    data.vertices.reserve(vertexCount);
    for (int set = 0; set < UvSetCount; ++set) {
        if (keptUvSets[set])
            data.uvSets[set].reserve(vertexCount);
    }

    for (Geometry* source : sources) {
        const std::vector<sVertex>& vertices = source->Vertices();
        // Indices count from their source's own first vertex, so base is taken before this
        // source's vertices are appended. After a first source of 4 vertices base is 4, and the
        // triangle 0, 1, 2 of the second becomes 4, 5, 6.
        const auto base = uint32_t(data.vertices.size());
        // Broken indices would reach into the next source's vertices: such a source gives no triangles.
        if (source->HasValidIndices()) {
            for (uint32_t index : source->Indices())
                data.indices.push_back(base + index);
        }
        MeshNode* owner = source->GetOwner();
        // Vertices already in the target's coordinates are copied as they are, which spares them
        // the rounding of a matrix multiplied by its own inverse.
        if (owner == &target) {
            data.vertices.insert(data.vertices.end(), vertices.begin(), vertices.end());
        } else {
            // The first product goes from the owner's coordinates to the world and on into the
            // target's; the second is its inverse, which the normals need.
            AppendCarriedVertices(data.vertices, vertices, target.GetInverseWorldMatrix() * owner->GetWorldMatrix(),
                                  owner->GetInverseWorldMatrix() * target.GetWorldMatrix());
        }
        for (int set = 0; set < UvSetCount; ++set) {
            if (!keptUvSets[set])
                continue;
            // A kept set has to grow by exactly this source's vertex count, so that entry i stays
            // with vertex i: a source of 3 vertices without the set adds three filler entries.
            std::vector<glm::vec2>& uvs = data.uvSets[set];
            if (HasUvSet(*source, set))
                uvs.insert(uvs.end(), source->UvSet(set).begin(), source->UvSet(set).end());
            else
                uvs.resize(uvs.size() + vertices.size(), glm::vec2(0.0f));
        }
    }
    OptimizeMesh(data, false);
    return data;
}

} // namespace

std::unique_ptr<MergeMeshesCommand> MergeMeshesCommand::Create(Scene* scene, const std::vector<IGeometry*>& geometries)
{
    if (geometries.empty())
        return nullptr;
    SceneLockGuard lock(scene, SceneModificationGeometry);
    const std::vector<Geometry*> sources = ListedMeshGeometries(*scene, geometries);
    if (sources.empty())
        return nullptr;
    // The first accepted source decides both the node that receives the result and its material,
    // so list order matters.
    MeshNode* target = sources.front()->GetOwner();
    // Made without owner: applying the buffers builds no ray casting, and the geometry stays out of the target's
    // list until the command's redo inserts it.
    auto merged = std::make_unique<Geometry>(nullptr, scene->CreateUniqueId());
    merged->SetMaterial(sources.front()->GetMaterial());
    ApplyGeometryData(MergedData(*target, sources), merged.get());
    lock.Release();
    // After release no smart pointer owns the geometry: the command's QPointer only watches it,
    // and the command's destructor does the deleting.
    return std::make_unique<MergeMeshesCommand>(scene, sources, merged.release(), target);
}

MergeMeshesCommand::MergeMeshesCommand(Scene* scene, const std::vector<Geometry*>& sources, Geometry* merged,
                                       MeshNode* target)
    : m_pScene(scene), m_pTarget(target), m_pMerged(merged), m_savedSelection(scene->GetSelection())
{
    m_sources.reserve(sources.size());
    for (Geometry* source : sources)
        m_sources.push_back({source, source->GetOwner(), nullptr});
}

MergeMeshesCommand::~MergeMeshesCommand()
{
    // Only what lies outside every mesh node is the command's.
    if (m_bHoldsMerged) {
        if (m_pMerged && !m_pMerged->GetOwner())
            delete m_pMerged.data();
        return;
    }
    // In the done state redo has detached the sources; one that a mesh node has taken in again has
    // an owner and is left alone.
    for (const sSource& source : m_sources) {
        if (source.geometry && !source.geometry->GetOwner())
            delete source.geometry.data();
    }
}

Geometry* MergeMeshesCommand::GetMerged() const
{
    return m_pMerged;
}

void MergeMeshesCommand::undo()
{
    SceneLockGuard lock(m_pScene, SceneModificationGeometry);
    if (m_bHoldsMerged)
        return;
    m_bHoldsMerged = true;
    if (m_pTarget && m_pMerged && m_pMerged->GetOwner() == m_pTarget)
        m_pTarget->RemoveGeometry(m_pMerged, false);
    // Runs backwards because a source's next can be another source. With A, B, C in one node and
    // A, B merged, redo notes B after A, then C after B; undo puts B before C first, so that B is
    // there when A goes before it.
    for (auto source = m_sources.rbegin(); source != m_sources.rend(); ++source) {
        if (source->geometry && source->owner && !source->geometry->GetOwner())
            source->owner->InsertGeometry(source->geometry, source->next);
    }
    m_pScene->SetSelection(m_savedSelection.GetElements(), SelectionReplace);
}

void MergeMeshesCommand::redo()
{
    SceneLockGuard lock(m_pScene, SceneModificationGeometry);
    // When the target or the merged geometry is gone, the flag stays set and the sources remain
    // where they are.
    if (!m_bHoldsMerged || !m_pTarget || !m_pMerged)
        return;
    m_bHoldsMerged = false;
    for (sSource& source : m_sources) {
        if (source.geometry && source.owner && source.geometry->GetOwner() == source.owner)
            source.next = source.owner->RemoveGeometry(source.geometry, false);
    }
    m_pTarget->InsertGeometry(m_pMerged, nullptr);
    m_pScene->SetSelection({m_pMerged.data()}, SelectionReplace);
}
