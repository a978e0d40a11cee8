/*
 * Lays a rectangular decal over a mesh by unfolding the surface around the point where a segment
 * hits it. SetMesh prepares the topology, the triangle checks and the slot table that Project
 * relies on. Project finds the hit, lets Propagate walk outwards from it in order of path length
 * while giving each vertex plane coordinates, and then has BuildParts clip the selected triangles
 * into two parts facing opposite ways. Vertex states exist just for the vertices a walk touches:
 * m_slotOf maps a topology vertex to its entry in m_touched, or to -1.
 */
#include "geometry/decal/DecalProjector.h"

#include "geometry/SafeNormalize.h"
#include "geometry/decal/DecalMeshBuilder.h"
#include "geometry/decal/DecalMeshChecks.h"
#include "geometry/decal/DecalPolygonClipper.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Decal {

namespace {

constexpr float DegreesToRadians = 0.017453292f;
// How far beyond the decal's rectangle, in caller units, vertices are still expanded.
constexpr float PropagationMargin = 0.1f;

// Clamps to [0, 1], taking NaN to 0.
float ClampUnit(float value)
{
    return value > 0.0f ? std::min(value, 1.0f) : 0.0f;
}

// True when a comes out of the queue before b.
bool QueuedBefore(uint32_t aKey, uint64_t aInsertion, uint32_t bKey, uint64_t bInsertion)
{
    // Equal keys leave in the order they were pushed, so the walk does not depend on how the heap
    // arranges ties.
    return aKey != bKey ? aKey < bKey : aInsertion < bInsertion;
}

} // namespace

void Projector::SetMesh(const std::vector<sVertex>& vertices, const std::vector<uint32_t>& indices)
{
    m_vertices = vertices;
    m_indices = indices;
    PrepareMesh();
}

void Projector::SetMesh(std::vector<sVertex>&& vertices, std::vector<uint32_t>&& indices)
{
    m_vertices = std::move(vertices);
    m_indices = std::move(indices);
    PrepareMesh();
}

// The topology has to be built first, since the slot table takes its size from it.
void Projector::PrepareMesh()
{
    m_topology.Build(m_vertices, m_indices);

    const sBoundingBox box = FiniteBounds(m_vertices);
    // The tolerance scales with the mesh: a bounding box with a diagonal of 200 gives 0.0002.
    m_fHitTolerance = IsEmpty(box) ? 0.0f : 1e-6f * glm::length(box.max - box.min);

    const size_t triangleCount = m_indices.size() / 3;
    m_triangleValid.resize(triangleCount);
    for (size_t triangle = 0; triangle < triangleCount; ++triangle)
        m_triangleValid[triangle] = IsUsableTriangle(m_vertices, &m_indices[3 * triangle]);

    // The touched list is dropped together with the table, because its entries hold vertex numbers
    // of the old topology and ResetStates would use them as indices into the new table.
    m_slotOf.assign(size_t(m_topology.GetVertexCount()), -1);
    m_touched.clear();
    m_queue.clear();
    // The selection named the old mesh's triangles.
    m_selectedTriangles.clear();
}

bool Projector::Project(const glm::vec3& p0, const glm::vec3& p1, float offset)
{
    // The results are cleared before the checks, so a failed call leaves empty parts and not those
    // of the previous projection.
    m_selectedTriangles.clear();
    m_firstVertices.clear();
    m_firstIndices.clear();
    m_secondVertices.clear();
    m_secondIndices.clear();
    // Width and height must not be zero because ToTextureCoordinates divides by them; size.z is an
    // angle in degrees and may be.
    if (!std::isfinite(size.x) || !std::isfinite(size.y) || !std::isfinite(size.z) || size.x == 0.0f ||
        size.y == 0.0f || !IsFinite(p0) || !IsFinite(p1) || !std::isfinite(offset))
        return false;

    float hitT = 0.0f;
    const int triangle = FindHit(p0, p1, hitT);
    if (triangle < 0)
        return false;
    Propagate(triangle, (1.0f - hitT) * p0 + hitT * p1);
    BuildParts(offset);
    return true;
}

// Tests every usable triangle and keeps the hit nearest to p0, whichever side of the face the
// segment comes from. Without a hit it returns -1 and hitT stays 1, so the caller has to check the
// index first.
int Projector::FindHit(const glm::vec3& p0, const glm::vec3& p1, float& hitT) const
{
    const float tolerance = m_fHitTolerance;
    float bestT = 1.0f;
    int best = -1;
    for (size_t triangle = 0; triangle < m_triangleValid.size(); ++triangle) {
        if (!m_triangleValid[triangle])
            continue;
        const uint32_t* corner = &m_indices[3 * triangle];
        const glm::vec3& a = m_vertices[corner[0]].position;
        const glm::vec3& b = m_vertices[corner[1]].position;
        const glm::vec3& c = m_vertices[corner[2]].position;
        glm::vec3 normal = glm::cross(c - a, b - a);
        if (glm::length(normal) < 1e-6f)
            continue;
        normal = SafeNormalize(normal);
        // The plane is moved out by the tolerance, so a segment ending on the surface still crosses it.
        const float d = glm::dot(normal, a) + tolerance;
        float h0 = glm::dot(normal, p0) - d;
        float h1 = glm::dot(normal, p1) - d;
        // Flipping both signs lets a segment from behind use the same test. After it h0 is not
        // negative and h1 must be, so the divisor below is above zero; heights 3 and -1 give t =
        // 0.75.
        if (h0 < 0.0f) {
            h0 = -h0;
            h1 = -h1;
        }
        if (!(h1 < 0.0f))
            continue;
        const float t = h0 / (h0 - h1);
        // An equal t passes, so of two triangles hit at the same place, as on a shared edge, the
        // later one wins.
        if (t > bestT)
            continue;
        const glm::vec3 x = (1.0f - t) * p0 + t * p1;
        // With this normal, each cross product points out of the triangle across its edge, so a
        // point inside gives values of zero or less. The edges are not normalised, so the slack as
        // a distance is the tolerance divided by the edge length.
        if (glm::dot(glm::cross(normal, b - a), x - a) <= tolerance &&
            glm::dot(glm::cross(normal, c - b), x - b) <= tolerance &&
            glm::dot(glm::cross(normal, a - c), x - c) <= tolerance) {
            bestT = t;
            best = int(triangle);
        }
    }
    hitT = bestT;
    return best;
}

// Runs a shortest-path walk over the topology from the hit triangle and flattens the surface into
// the decal's plane as it goes. An unusable triangle is refused before anything is reset, so the
// previous walk's states then remain.
bool Projector::Propagate(int triangle, const glm::vec3& anchor)
{
    if (triangle < 0 || size_t(triangle) >= m_triangleValid.size() || !m_triangleValid[size_t(triangle)])
        return false;
    ResetStates();
    m_anchor = anchor;

    const uint32_t* corner = &m_indices[3 * size_t(triangle)];
    const sVertex& a = m_vertices[corner[0]];
    const sVertex& b = m_vertices[corner[1]];
    const sVertex& c = m_vertices[corner[2]];
    glm::vec3 normal = SafeNormalize(a.normal + b.normal + c.normal);
    // Normals that cancel (or zero normals) leave the face's own normal.
    if (normal == glm::vec3(0.0f))
        normal = SafeNormalize(glm::cross(b.position - a.position, c.position - a.position));
    m_anchorNormal = normal;

    // T and B stay unnormalised; the fitted rotation evens them out. Facing straight down they are zero,
    // and the fit still gives a valid frame.
    const glm::vec3 up = normal.z < 0.9f ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
    // For a normal of (0, 0, 1) the up vector is (0, 1, 0), which gives the tangent (1, 0, 0) and
    // the bitangent (0, 1, 0).
    const glm::vec3 tangent = glm::cross(up, normal);
    const glm::vec3 bitangent = glm::cross(normal, tangent);
    m_frame = Frame::FromAxes(anchor, tangent, bitangent, normal);
    m_frame.RotateAboutNormal(normal, size.z * DegreesToRadians);

    const std::vector<int>& topologyIndex = m_topology.GetTopologyIndices();
    // The hit triangle's corners are projected straight onto the plane and seed the queue. If two
    // of them merged into one topology vertex, they share a slot and the later push replaces the
    // earlier.
    for (int k = 0; k < 3; ++k) {
        const int slot = Touch(topologyIndex[corner[k]]);
        VertexState& state = m_touched[size_t(slot)].state;
        state.uv = m_frame.ToPlane(m_vertices[corner[k]].position);
        state.distance = glm::length(state.uv);
        state.reached = 1;
        Push(slot, state.distance);
    }

    // Plane coordinates are in caller units around the anchor, so a width of 2 gives a reach of
    // 1.1 to either side.
    const float reachX = 0.5f * size.x + PropagationMargin;
    const float reachY = 0.5f * size.y + PropagationMargin;
    std::set<int> rejected;
    for (int slot = Pop(); slot >= 0; slot = Pop()) {
        glm::vec2 reference(0.0f);
        // Seeds have no parent and already have coordinates; their reference stays at the anchor,
        // so the fold test below cannot reject them.
        if (m_touched[size_t(slot)].state.parent >= 0) {
            Interpolate(slot);
            reference = m_touched[size_t(m_slotOf[size_t(m_touched[size_t(slot)].state.parent)])].state.uv;
        }
        const int vertex = m_touched[size_t(slot)].vertex;
        VertexState& state = m_touched[size_t(slot)].state;
        // Set before the range test, so that triangles crossing the decal's border have all their
        // corners reached and get selected.
        state.reached = 1;
        // Vertices outside keep their coordinates but are not expanded: the walk stops one ring outside.
        if (!(std::abs(state.uv.x) <= reachX && std::abs(state.uv.y) <= reachY))
            continue;
        // Landing nearer the anchor than the parent means the surface folds back here.
        if (glm::dot(reference, reference) > glm::dot(state.uv, state.uv)) {
            // An unreached vertex does not influence the placing of others, and a neighbour
            // expanded later may queue it again. What stays unreached is left to FillRejected.
            state.reached = 0;
            rejected.insert(vertex);
            continue;
        }
        const glm::vec3& position = m_topology.GetPosition(vertex);
        // Copied because Touch may grow m_touched in the loop below, after which the state
        // reference is no longer valid.
        const float distance = state.distance;
        for (int neighbour : m_topology.GetNeighbours(vertex)) {
            if (IsReached(neighbour))
                continue;
            const float through = glm::length(position - m_topology.GetPosition(neighbour)) + distance;
            const int next = Touch(neighbour);
            sTouched& touched = m_touched[size_t(next)];
            // A liveInsertion of 0 means the vertex is not waiting in the queue: it is new, or was
            // popped and rejected. Otherwise only a shorter path replaces its parent and distance.
            if (touched.liveInsertion == 0 || touched.state.distance > through) {
                touched.state.parent = vertex;
                touched.state.distance = through;
                Push(next, through);
            }
        }
    }
    // The order matters: filling averages plane coordinates and marks more vertices as reached,
    // the selection reads those marks, and the change of units comes last.
    FillRejected(rejected);
    SelectTriangles();
    ToTextureCoordinates();
    return true;
}

// Undoes just the table entries the last walk set, so the cost follows the size of that walk and
// not of the mesh. The entries must be read before the list is cleared.
void Projector::ResetStates()
{
    for (const sTouched& touched : m_touched)
        m_slotOf[size_t(touched.vertex)] = -1;
    m_touched.clear();
    m_queue.clear();
    m_iInsertionCount = 0;
}

// Returns the vertex's slot, adding a fresh state on first touch. Adding may move m_touched, so
// references into it must be taken after this call.
int Projector::Touch(int vertex)
{
    int& slot = m_slotOf[size_t(vertex)];
    if (slot < 0) {
        slot = int(m_touched.size());
        m_touched.push_back(sTouched{vertex, VertexState(), 0, false, sUnfoldFrame()});
    }
    return slot;
}

bool Projector::IsReached(int vertex) const
{
    const int slot = m_slotOf[size_t(vertex)];
    return slot >= 0 && m_touched[size_t(slot)].state.reached;
}

void Projector::Push(int slot, float key)
{
    // The counter is raised before use, so no entry carries 0, the mark for not queued. An older
    // entry of the same slot stays in the heap and is recognised in Pop by its number.
    const sQueueEntry entry{OrderedFloatWord(key), slot, ++m_iInsertionCount};
    m_touched[size_t(slot)].liveInsertion = entry.insertion;
    m_queue.push_back(entry);
    // The standard heap keeps its largest element in front; swapping the arguments brings the
    // smallest key there.
    std::push_heap(m_queue.begin(), m_queue.end(), [](const sQueueEntry& a, const sQueueEntry& b) {
        return QueuedBefore(b.keyWord, b.insertion, a.keyWord, a.insertion);
    });
}

int Projector::Pop()
{
    while (!m_queue.empty()) {
        std::pop_heap(m_queue.begin(), m_queue.end(), [](const sQueueEntry& a, const sQueueEntry& b) {
            return QueuedBefore(b.keyWord, b.insertion, a.keyWord, a.insertion);
        });
        const sQueueEntry entry = m_queue.back();
        m_queue.pop_back();
        uint64_t& live = m_touched[size_t(entry.slot)].liveInsertion;
        // Skips entries that a later push replaced: if a slot was pushed as number 7 and then as 9
        // with a smaller key, 9 comes out first and sets live to 0, and 7 no longer matches.
        if (live != entry.insertion)
            continue;
        live = 0;
        return entry.slot;
    }
    return -1;
}

// Averages the positions that the reached neighbours predict for this vertex, weighted by inverse
// squared distance. Neighbours at distances 1 and 2 weigh about 1 and 0.25, and the small constant
// keeps the weight finite when the points coincide. The parent is reached before its children are
// queued, so a walked vertex has at least one contributor.
void Projector::Interpolate(int slot)
{
    const glm::vec3& position = m_topology.GetPosition(m_touched[size_t(slot)].vertex);
    glm::vec2 sum(0.0f);
    float weightSum = 0.0f;
    for (int neighbour : m_topology.GetNeighbours(m_touched[size_t(slot)].vertex)) {
        if (!IsReached(neighbour))
            continue;
        // The offset from the neighbour along its own tangent plane, measured along the decal axes carried
        // onto that plane.
        const sTouched& placed = m_touched[size_t(m_slotOf[size_t(neighbour)])];
        const sUnfoldFrame& frame = GetUnfoldFrame(m_slotOf[size_t(neighbour)]);
        const glm::vec3 offset = position - frame.position;
        const float lx = glm::dot(offset, frame.xAxis);
        const float ly = glm::dot(offset, frame.yAxis);
        // Turns the offset from the neighbour's local axes to the carried decal axes. If the
        // carried x axis lies along the local y axis, cosine is 0 and sine is 1, so an offset of
        // ly = 1 moves u by 1.
        const glm::vec2 unfolded(placed.state.uv.x + lx * frame.cosine + ly * frame.sine,
                                 placed.state.uv.y + ly * frame.cosine - lx * frame.sine);
        const glm::vec3 apart = position - m_topology.GetPosition(neighbour);
        const float weight = 1.0f / (glm::dot(apart, apart) + 1e-6f);
        sum += weight * unfolded;
        weightSum += weight;
    }
    if (weightSum > 0.0f)
        m_touched[size_t(slot)].state.uv = sum / weightSum;
}

// Computes, once per walk, a vertex's tangent axes and their angle to the decal's axes. The result
// depends on m_frame, so it is kept in the touched entry, which ResetStates discards before a new
// frame is set.
const Projector::sUnfoldFrame& Projector::GetUnfoldFrame(int slot)
{
    sTouched& touched = m_touched[size_t(slot)];
    if (touched.hasUnfoldFrame)
        return touched.unfoldFrame;
    const Frame local =
        Frame::FromPositionNormal(m_topology.GetPosition(touched.vertex), m_topology.GetNormal(touched.vertex));
    const glm::vec3 localX = local.GetXAxis();
    const glm::vec3 localZ = local.GetZAxis();
    Frame carried = m_frame;
    carried.AlignZ(localZ);
    const glm::vec3 carriedX = carried.GetXAxis();
    const float cosine = glm::dot(localX, carriedX);
    // Rounding can push the cosine slightly past 1, and the clamp keeps the root from becoming
    // NaN. The root gives only the size, 0.8 for a cosine of 0.6; the cross product below supplies
    // the direction.
    float sine = std::sqrt(std::max(0.0f, 1.0f - cosine * cosine));
    if (glm::dot(glm::cross(localX, carriedX), localZ) < 0.0f)
        sine = -sine;
    touched.unfoldFrame = {local.position, localX, local.GetYAxis(), cosine, sine};
    touched.hasUnfoldFrame = true;
    return touched.unfoldFrame;
}

// Places rejected vertices that have at least three reached neighbours at the weighted mean of
// those neighbours' coordinates. A filled vertex may be the third neighbour another one lacked, so
// the scan starts again after each, until a whole pass fills none.
void Projector::FillRejected(std::set<int>& rejected)
{
    bool changed = true;
    while (changed && !rejected.empty()) {
        changed = false;
        for (auto member = rejected.begin(); member != rejected.end(); ++member) {
            const int vertex = *member;
            const glm::vec3& position = m_topology.GetPosition(vertex);
            glm::vec2 sum(0.0f);
            float weightSum = 0.0f;
            int reachedCount = 0;
            for (int neighbour : m_topology.GetNeighbours(vertex)) {
                if (!IsReached(neighbour))
                    continue;
                const glm::vec3 apart = position - m_topology.GetPosition(neighbour);
                const float weight = 1.0f / (glm::dot(apart, apart) + 1e-6f);
                sum += weight * m_touched[size_t(m_slotOf[size_t(neighbour)])].state.uv;
                weightSum += weight;
                ++reachedCount;
            }
            if (reachedCount < 3)
                continue;
            VertexState& state = m_touched[size_t(m_slotOf[size_t(vertex)])].state;
            if (weightSum > 0.0f)
                state.uv = sum / weightSum;
            state.reached = 1;
            rejected.erase(member);
            changed = true;
            // Erasing invalidated the iterator, so the loop has to be left here.
            break;
        }
    }
}

void Projector::SelectTriangles()
{
    const std::vector<int>& topologyIndex = m_topology.GetTopologyIndices();
    m_selectedTriangles.clear();
    for (size_t triangle = 0; triangle < m_triangleValid.size(); ++triangle) {
        if (!m_triangleValid[triangle])
            continue;
        const uint32_t* corner = &m_indices[3 * triangle];
        if (IsReached(topologyIndex[corner[0]]) && IsReached(topologyIndex[corner[1]]) &&
            IsReached(topologyIndex[corner[2]]))
            m_selectedTriangles.push_back(int(triangle));
    }
}

void Projector::ToTextureCoordinates()
{
    for (sTouched& touched : m_touched) {
        VertexState& state = touched.state;
        // The anchor maps to (0.5, 0.5) and v runs downwards: with a size of 2 by 2, the plane
        // point (0.5, 0.5) becomes (0.75, 0.25).
        if (state.reached)
            state.uv = glm::vec2(state.uv.x / size.x + 0.5f, 1.0f - (state.uv.y / size.y + 0.5f));
    }
}

void Projector::BuildParts(float offset)
{
    const std::vector<int>& topologyIndex = m_topology.GetTopologyIndices();
    MeshBuilder builder;
    const PolygonClipper clipper(0.0f, 0.0f, 1.0f, 1.0f);
    m_firstIndices.clear();
    for (int triangle : m_selectedTriangles) {
        Vertex corners[3];
        bool inside = true;
        for (int k = 0; k < 3; ++k) {
            const uint32_t meshVertex = m_indices[3 * size_t(triangle) + size_t(k)];
            const int vertex = topologyIndex[meshVertex];
            // The offset follows the merged normal, so mesh vertices split at a seam move together
            // and no gap opens there; the normal written out remains the mesh vertex's own.
            corners[k].position = m_vertices[meshVertex].position + offset * m_topology.GetNormal(vertex);
            corners[k].normal = m_vertices[meshVertex].normal;
            corners[k].uv = m_touched[size_t(m_slotOf[size_t(vertex)])].state.uv;
            inside = inside && corners[k].uv.x >= 0.0f && corners[k].uv.x <= 1.0f && corners[k].uv.y >= 0.0f &&
                     corners[k].uv.y <= 1.0f;
        }
        // Triangles wholly inside skip the clipper and keep their corner order.
        if (inside) {
            for (const Vertex& corner : corners)
                m_firstIndices.push_back(builder.AddVertex(corner));
            continue;
        }
        const std::vector<Vertex> polygon = clipper.ClipTriangle(corners[0], corners[1], corners[2]);
        // The clipped polygon is convex, so a fan from its first vertex covers it: five vertices
        // give three triangles, and fewer than three give none.
        for (size_t i = 2; i < polygon.size(); ++i) {
            m_firstIndices.push_back(builder.AddVertex(polygon[0]));
            m_firstIndices.push_back(builder.AddVertex(polygon[i - 1]));
            m_firstIndices.push_back(builder.AddVertex(polygon[i]));
        }
    }
    m_firstVertices = builder.TakeVertices();
    // Interpolated crossings can land slightly outside the unit square through rounding.
    for (Vertex& vertex : m_firstVertices)
        vertex.uv = glm::vec2(ClampUnit(vertex.uv.x), ClampUnit(vertex.uv.y));

    m_secondVertices = m_firstVertices;
    for (Vertex& vertex : m_secondVertices)
        vertex.normal = -vertex.normal;
    m_secondIndices = m_firstIndices;
    // Swapping the outer corners reverses the winding, (0, 1, 2) to (2, 1, 0), to match the
    // negated normals.
    for (size_t first = 0; first + 2 < m_secondIndices.size(); first += 3)
        std::swap(m_secondIndices[first], m_secondIndices[first + 2]);
}

} // namespace Decal
