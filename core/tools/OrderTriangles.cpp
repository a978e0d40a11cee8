/*
 * Reorders the triangles of chosen geometries so that those facing their box's centre are drawn
 * first, shows the result in the scene at once, and keeps or takes back that change. The
 * constructor records each index list and computes the order. Every later write runs inside
 * RunWritePass and looks the geometries up again first. A record's before list stays as first
 * copied, while after follows what was last written, so comparing it with the scene reveals
 * changes made elsewhere. Accept hands the records to the undo stack; without it the destructor
 * restores them.
 */
#include "tools/OrderTriangles.h"

#include "scene/Geometry.h"
#include "scene/MeshNode.h"
#include "scene/Scene.h"
#include "scene/SceneToolLink.h"
#include "tools/GeometryUpdate.h"
#include "tools/ToolSelection.h"

#include "Loggers.h"
#include "ParameterIds.h"

#include <QUndoStack>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

const char* const OrderOptions[] = {"Inside first, outside last", nullptr};

// An empty list passes, even with a count of 0.
bool IndicesBelow(const std::vector<uint32_t>& indices, size_t count)
{
    return std::all_of(indices.begin(), indices.end(), [count](uint32_t index) { return index < count; });
}

} // namespace

// Sorts by the signed distance from centre to each triangle's plane along its face normal. With
// the centre at the origin, a plane 2 away gives 2 when it faces outward and -2 when it faces
// inward, so the inward one comes first. The indices must be below the vertex count, which Compute
// tests beforehand.
std::vector<uint32_t> OrderTrianglesInsideFirst(const std::vector<uint32_t>& indices,
                                                const std::vector<sVertex>& vertices, const glm::vec3& centre)
{
    const size_t triangleCount = indices.size() / 3;
    std::vector<float> keys(triangleCount);
    for (size_t triangle = 0; triangle < triangleCount; ++triangle) {
        const glm::vec3& p0 = vertices[indices[3 * triangle]].position;
        const glm::vec3& p1 = vertices[indices[3 * triangle + 1]].position;
        const glm::vec3& p2 = vertices[indices[3 * triangle + 2]].position;
        // Any corner gives the same distance, as all three lie in the plane. A triangle without
        // area has a zero normal, whose normalisation gives NaN.
        const float key = glm::dot(glm::normalize(glm::cross(p2 - p0, p1 - p0)), p0 - centre);
        // A NaN would break the sort's order; as +infinity it is drawn last.
        keys[triangle] = std::isnan(key) ? std::numeric_limits<float>::infinity() : key;
    }
    std::vector<uint32_t> order(triangleCount);
    std::iota(order.begin(), order.end(), 0u);
    // Sorts triangle numbers, not indices, so each triangle keeps its corner order and thus its
    // facing. Triangles with equal keys may come out in any order.
    std::sort(order.begin(), order.end(), [&keys](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
    std::vector<uint32_t> sorted;
    sorted.reserve(3 * triangleCount);
    for (uint32_t triangle : order)
        sorted.insert(sorted.end(), indices.begin() + 3 * triangle, indices.begin() + 3 * triangle + 3);
    return sorted;
}

std::unique_ptr<IOrderTriangles> CreateOrderTrianglesTool(Scene* scene, const std::vector<IGeometry*>& geometries)
{
    return std::make_unique<OrderTriangles>(scene, ListedToolGeometries(*scene, geometries));
}

OrderTriangles::OrderTriangles(Scene* scene, const std::vector<Geometry*>& geometries)
    : SceneTool(scene, SceneModificationGeometry), m_order(0, OrderOptions, ParameterIds::OrderTrianglesOrder, this)
{
    m_records.reserve(geometries.size());
    for (Geometry* geometry : geometries) {
        sIndicesUpdate record;
        record.geometry = geometry;
        record.id = geometry->GetId();
        record.before = geometry->Indices();
        // Gives the record a valid order even if Compute does not find the geometry.
        record.after = record.before;
        if (!IndicesBelow(record.before, geometry->Vertices().size()))
            WarnOfUnusableIndices(record.id);
        m_records.push_back(std::move(record));
    }
    Compute();
}

OrderTriangles::~OrderTriangles()
{
    if (!m_bAccepted)
        Restore();
}

IEnumParameter* OrderTriangles::GetOrderParameter()
{
    return &m_order;
}

void OrderTriangles::Accept()
{
    if (m_bAccepted)
        return;
    std::vector<sIndicesUpdate> copies;
    const bool attached = RunWritePass([&] {
        const std::vector<Geometry*> geometries = FindRecordGeometries();
        for (size_t index = 0; index < m_records.size(); ++index) {
            if (!geometries[index])
                continue;
            // Only geometries still found go into the undo step.
            copies.push_back(m_records[index]);
            // An undo or redo since the last write may have replaced the order: the step's skipped first redo must
            // find it in the scene.
            const sIndicesUpdate& record = m_records[index];
            if (geometries[index]->Indices() != record.after)
                WriteTriangleIndices(geometries[index], record.after);
        }
    });
    // Nothing is pushed and the tool stays unaccepted, so the destructor still tries to restore.
    if (!attached)
        return;
    // From here on the destructor leaves the new order in place.
    m_bAccepted = true;
    GetScene()->GetUndoStack()->push(new UpdateTrianglesCommand(GetScene(), std::move(copies)));
}

void OrderTriangles::OnParameterChanged(int id)
{
    if (id == ParameterIds::OrderTrianglesOrder)
        Compute();
}

// With no records left, later passes, the destructor's Restore included, have nothing to write.
void OrderTriangles::ForgetRecords()
{
    m_records.clear();
}

void OrderTriangles::Compute()
{
    RunWritePass([&] {
        const std::vector<Geometry*> geometries = FindRecordGeometries();
        for (size_t index = 0; index < m_records.size(); ++index) {
            Geometry* geometry = geometries[index];
            if (!geometry)
                continue;
            sIndicesUpdate& record = m_records[index];
            const std::vector<sVertex>& vertices = geometry->Vertices();
            // Tested again on each run, because the vertices are read from the geometry now while
            // the indices are those copied at construction.
            if (!IndicesBelow(record.before, vertices.size())) {
                record.after = record.before;
            } else {
                const sBoundingBox& box = geometry->GetBoundingBox();
                // Starts from before rather than the current indices, so repeated runs do not
                // build on one another.
                record.after = OrderTrianglesInsideFirst(record.before, vertices, (box.min + box.max) * 0.5f);
            }
            WriteTriangleIndices(geometry, record.after);
            // Read back from the geometry, so that Accept and Restore compare against what it
            // really holds.
            record.after = geometry->Indices();
            record.written = true;
        }
    });
}

void OrderTriangles::Restore()
{
    RunWritePass([&] {
        const std::vector<Geometry*> geometries = FindRecordGeometries();
        for (size_t index = 0; index < m_records.size(); ++index) {
            const sIndicesUpdate& record = m_records[index];
            Geometry* geometry = geometries[index];
            // A geometry that Compute never wrote has nothing to take back.
            if (!geometry || !record.written)
                continue;
            // Writes back only over the tool's own order; anything else came from another change,
            // which restoring would destroy.
            if (geometry->Indices() != record.after) {
                LogWarning()
                    << QStringLiteral("Tool: geometry %1 was changed elsewhere and is not restored").arg(record.id);
            } else {
                WriteTriangleIndices(geometry, record.before);
            }
        }
    });
}

// The callers pair the result with m_records by index and treat a null entry as a geometry to
// skip.
std::vector<Geometry*> OrderTriangles::FindRecordGeometries()
{
    std::vector<std::pair<Geometry*, QString>> listed;
    listed.reserve(m_records.size());
    for (const sIndicesUpdate& record : m_records)
        listed.emplace_back(record.geometry, record.id);
    return FindListedGeometries(*this, listed);
}
