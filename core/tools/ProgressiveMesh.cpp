#include "tools/ProgressiveMesh.h"

#include "tools/IdList.h"
#include "tools/RemovalQueue.h"

#include "geometry/LargeMemory.h"
#include "geometry/OrderedFloat.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <utility>

namespace {

constexpr size_t CancelStride = 65536;
// A vertex with at most this many faces takes the dots of its face normals from one table per evaluation; a larger
// fan, rare, takes them per edge instead of holding a table that grows with the square of its faces.
constexpr size_t TableFaces = 32;
constexpr float LonelyCost = -0.01f;
constexpr uint32_t None = 0xFFFFFFFFu;

bool Cancelled(const std::atomic<bool>* cancel)
{
    return cancel && cancel->load(std::memory_order_relaxed);
}

// Every CancelStride items of a set-up loop.
bool CancelledAt(size_t item, const std::atomic<bool>* cancel)
{
    return item % CancelStride == 0 && Cancelled(cancel);
}

glm::vec3 FaceNormal(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2)
{
    return glm::normalize(glm::cross(p1 - p0, p2 - p1));
}

// The working state of one generation: a vertex per distinct position, the live triangles, the cost queue.
class Builder
{
public:
    Builder(const std::vector<sVertex>& vertices, const std::vector<uint32_t>& indices, const std::atomic<bool>* cancel)
        : m_input(vertices), m_indices(indices), m_cancel(cancel)
    {
    }

    // Positions grouped, triangles made; false when cancelled.
    bool BuildTopology();
    // Costs, then every removal; false when cancelled.
    bool Run(sProgressiveMesh& mesh);

    uint32_t PositionOf(uint32_t vertex) const { return m_positionOf[vertex]; }
    // Edge and vertex costs on the topology as built.
    float EdgeCost(uint32_t from, uint32_t to)
    {
        GatherAround(from);
        const IdList& neighbours = m_links[from].neighbours;
        for (uint32_t at = 0; at < neighbours.size(); ++at) {
            if (neighbours.begin()[at] == to)
                return EdgeCostAt(from, at);
        }
        return EdgeCostGathered(from, to, nullptr, 0);
    }
    float VertexCost(uint32_t position)
    {
        EvaluateVertex(position);
        return m_choices[position].cost;
    }

private:
    // A position's lists side by side in one cache line: an evaluation reads both.
    struct alignas(64) sLinks
    {
        IdList neighbours;
        IdList faces;
    };
    // A position and the evaluations' scratch beside it: they read both for the same vertices.
    struct sPoint
    {
        glm::vec3 position;
        // Its place in the neighbour list of the vertex last gathered around, when it is that neighbour.
        uint32_t place;
    };
    struct sChoice
    {
        float cost;
        uint32_t collapse; // the neighbour of the cheapest edge, None without neighbours
    };
    // The faces of u that have a neighbour as a corner (the sides of its edge): how many, and the first two.
    struct sSides
    {
        uint32_t count;
        uint32_t first[2];
    };
    struct sTriangle
    {
        uint32_t corners[3];
        glm::vec3 normal;
        bool Has(uint32_t position) const
        {
            return corners[0] == position || corners[1] == position || corners[2] == position;
        }
    };

    void GroupPositions();
    // The vertices of each position that are a corner of a usable triangle, and each vertex's usable triangles.
    void ListCorners(const LargeVector<uint32_t>& usable);
    void LinkNeighbours(uint32_t position);
    void UpdateNormal(sTriangle& triangle) const;
    // What every edge cost at u reads, gathered once per evaluation of u: its faces' normals and their dots, how many
    // faces each neighbour is a corner of (the sides of its edge) and the first two, and its border neighbours
    // (those an odd number of its faces share) with their offsets, in neighbour order.
    void GatherAround(uint32_t u);
    // The dots of every pair of gathered normals, when there are at most TableFaces of them.
    void FillDotTable();
    // The three below run once per edge of every evaluation, tens of millions of times, and are inlined into its
    // loop: their calls cost about as many instructions as the usual edge's arithmetic.
    // The cost of the edge to the neighbour at place `at` of the gathered vertex u.
    [[gnu::always_inline]] float EdgeCostAt(uint32_t u, uint32_t at);
    // sides: the gathered faces that have v as a corner.
    [[gnu::always_inline]] float EdgeCostGathered(uint32_t u, uint32_t v, const uint32_t* sides, size_t sideCount);
    // The smallest over the gathered faces of each face's largest dot with a side.
    [[gnu::always_inline]] float Flatness(const uint32_t* sides, size_t sideCount);
    void EvaluateVertex(uint32_t u);
    void Push(uint32_t u);
    void UpdateCost(uint32_t u);
    void Remove(uint32_t u, sProgressiveMesh& mesh);
    void Collapse(uint32_t u, uint32_t v);
    // The vertex of position v that vertex moves onto when its position collapses onto v.
    uint32_t TargetAt(uint32_t vertex, uint32_t v);
    // The vertex that vertex's removals lead to, live or without a target.
    uint32_t FollowRemovals(uint32_t vertex);

    const std::vector<sVertex>& m_input;
    const std::vector<uint32_t>& m_indices;
    const std::atomic<bool>* m_cancel;

    LargeVector<uint32_t> m_positionOf; // by input vertex
    // The corner vertices of position p, ascending: [m_vertexStart[p], m_vertexStart[p + 1]) of m_vertices.
    LargeVector<uint32_t> m_vertexStart;
    LargeVector<uint32_t> m_vertices;
    LargeVector<uint32_t> m_firstVertex; // by position: its vertex in the first usable triangle
    // The usable input triangles of vertex x, ascending: [m_triangleStart[x], m_triangleStart[x + 1]). Only when a
    // position has several corner vertices; otherwise every target is the one vertex there.
    LargeVector<uint32_t> m_triangleStart;
    LargeVector<uint32_t> m_vertexTriangles;
    // By position, in ascending position order.
    LargeVector<sPoint> m_points;
    LargeVector<sLinks> m_links;
    LargeVector<sChoice> m_choices;

    LargeVector<sTriangle> m_triangles;
    RemovalQueue m_queue{0};
    uint64_t m_nextSequence = 0;
    // Scratch of one vertex evaluation (GatherAround).
    std::vector<glm::vec3> m_normals; // by face
    // By face pair (row-major): the dot of their normals, at least -1; filled when m_tabled.
    std::vector<float> m_dots;
    bool m_tabled = false;
    std::vector<float> m_most;     // by face: its largest dot with a side of the edge
    std::vector<sSides> m_sidesOf; // by neighbour place
    std::vector<uint32_t> m_sides; // all sides of an edge with more than two
    std::vector<std::pair<uint32_t, glm::vec3>> m_border;
    LargeVector<int32_t> m_removalTarget;
};

void Builder::GroupPositions()
{
    const size_t count = m_input.size();
    struct sKeyed
    {
        uint32_t key[3];
        uint32_t vertex;
    };
    LargeVector<sKeyed> keyed(count);
    for (size_t vertex = 0; vertex < count; ++vertex) {
        const glm::vec3& p = m_input[vertex].position;
        keyed[vertex] = {{OrderedFloatWord(p.x), OrderedFloatWord(p.y), OrderedFloatWord(p.z)}, uint32_t(vertex)};
    }
    std::sort(keyed.begin(), keyed.end(), [](const sKeyed& a, const sKeyed& b) {
        if (a.key[0] != b.key[0])
            return a.key[0] < b.key[0];
        if (a.key[1] != b.key[1])
            return a.key[1] < b.key[1];
        if (a.key[2] != b.key[2])
            return a.key[2] < b.key[2];
        return a.vertex < b.vertex;
    });
    m_positionOf.resize(count);
    m_vertices.resize(count);
    m_points.reserve(count);
    for (size_t at = 0; at < count; ++at) {
        const bool fresh = at == 0 || !std::equal(keyed[at].key, keyed[at].key + 3, keyed[at - 1].key);
        if (fresh)
            m_points.push_back({m_input[keyed[at].vertex].position, None});
        m_positionOf[keyed[at].vertex] = uint32_t(m_points.size() - 1);
        m_vertices[at] = keyed[at].vertex;
    }
}

bool Builder::BuildTopology()
{
    GroupPositions();
    if (Cancelled(m_cancel))
        return false;
    const size_t positions = m_points.size();
    m_links.resize(positions);
    m_choices.assign(positions, {0.0f, None});

    LargeVector<uint32_t> usable;
    usable.reserve(m_indices.size() / 3);
    for (size_t triangle = 0; triangle < m_indices.size() / 3; ++triangle) {
        if (CancelledAt(triangle, m_cancel))
            return false;
        const uint32_t a = m_indices[3 * triangle], b = m_indices[3 * triangle + 1], c = m_indices[3 * triangle + 2];
        const uint32_t p0 = m_positionOf[a], p1 = m_positionOf[b], p2 = m_positionOf[c];
        if (a == b || b == c || a == c || p0 == p1 || p1 == p2 || p0 == p2)
            continue;
        usable.push_back(uint32_t(triangle));
    }
    ListCorners(usable);
    m_triangles.reserve(usable.size());
    for (size_t at = 0; at < usable.size(); ++at) {
        if (CancelledAt(at, m_cancel))
            return false;
        const uint32_t* corners = &m_indices[3 * size_t(usable[at])];
        sTriangle triangle{{m_positionOf[corners[0]], m_positionOf[corners[1]], m_positionOf[corners[2]]},
                           glm::vec3(0.0f)};
        UpdateNormal(triangle);
        m_triangles.push_back(triangle);
        for (uint32_t corner : triangle.corners)
            m_links[corner].faces.Append(uint32_t(at));
    }
    for (size_t position = 0; position < positions; ++position) {
        if (CancelledAt(position, m_cancel))
            return false;
        LinkNeighbours(uint32_t(position));
    }
    return true;
}

void Builder::ListCorners(const LargeVector<uint32_t>& usable)
{
    const size_t count = m_input.size();
    LargeVector<uint8_t> used(count, 0);
    m_firstVertex.assign(m_points.size(), None);
    for (uint32_t triangle : usable) {
        for (size_t corner = 3 * size_t(triangle); corner < 3 * size_t(triangle) + 3; ++corner) {
            const uint32_t vertex = m_indices[corner];
            used[vertex] = 1;
            uint32_t& first = m_firstVertex[m_positionOf[vertex]];
            if (first == None)
                first = vertex;
        }
    }
    // m_vertices comes sorted by position, then vertex: keep the used ones in place.
    m_vertexStart.assign(m_points.size() + 1, 0);
    size_t kept = 0;
    bool shared = false;
    for (size_t at = 0; at < count; ++at) {
        const uint32_t vertex = m_vertices[at];
        if (!used[vertex])
            continue;
        const uint32_t position = m_positionOf[vertex];
        shared = shared || m_vertexStart[position + 1] > 0;
        ++m_vertexStart[position + 1];
        m_vertices[kept++] = vertex;
    }
    m_vertices.resize(kept);
    std::partial_sum(m_vertexStart.begin(), m_vertexStart.end(), m_vertexStart.begin());
    if (!shared)
        return;
    m_triangleStart.assign(count + 1, 0);
    for (uint32_t triangle : usable) {
        for (size_t corner = 3 * size_t(triangle); corner < 3 * size_t(triangle) + 3; ++corner)
            ++m_triangleStart[m_indices[corner] + 1];
    }
    std::partial_sum(m_triangleStart.begin(), m_triangleStart.end(), m_triangleStart.begin());
    m_vertexTriangles.resize(m_triangleStart.back());
    LargeVector<uint32_t> fill(m_triangleStart.begin(), m_triangleStart.end() - 1);
    for (uint32_t triangle : usable) {
        for (size_t corner = 3 * size_t(triangle); corner < 3 * size_t(triangle) + 3; ++corner)
            m_vertexTriangles[fill[m_indices[corner]]++] = triangle;
    }
}

// In the order the triangles were added, each naming first the corner before the position, then the one after.
void Builder::LinkNeighbours(uint32_t position)
{
    IdList& neighbours = m_links[position].neighbours;
    for (uint32_t face : m_links[position].faces) {
        const uint32_t* c = m_triangles[face].corners;
        const uint32_t before = c[0] == position ? c[2] : c[0];
        const uint32_t after = c[1] == position ? c[2] : c[1];
        neighbours.AddIfAbsent(before);
        neighbours.AddIfAbsent(after);
    }
}

void Builder::UpdateNormal(sTriangle& triangle) const
{
    triangle.normal = FaceNormal(m_points[triangle.corners[0]].position, m_points[triangle.corners[1]].position,
                                 m_points[triangle.corners[2]].position);
}

void Builder::GatherAround(uint32_t u)
{
    const uint32_t* neighbours = m_links[u].neighbours.begin();
    const auto neighbourCount = uint32_t(m_links[u].neighbours.size());
    const uint32_t* faces = m_links[u].faces.begin();
    const size_t faceCount = m_links[u].faces.size();
    for (uint32_t at = 0; at < neighbourCount; ++at)
        m_points[neighbours[at]].place = at;
    m_normals.resize(faceCount);
    m_sidesOf.assign(neighbourCount, {0, {0, 0}});
    for (size_t face = 0; face < faceCount; ++face) {
        const sTriangle& triangle = m_triangles[faces[face]];
        m_normals[face] = triangle.normal;
        for (uint32_t corner : triangle.corners) {
            // Left over from an earlier gathering unless it names this corner.
            const uint32_t at = m_points[corner].place;
            if (at < neighbourCount && neighbours[at] == corner) {
                sSides& sides = m_sidesOf[at];
                if (sides.count < 2)
                    sides.first[sides.count] = uint32_t(face);
                ++sides.count;
            }
        }
    }
    FillDotTable();
    const glm::vec3& pu = m_points[u].position;
    m_border.clear();
    for (uint32_t at = 0; at < neighbourCount; ++at) {
        const uint32_t n = neighbours[at];
        if (m_sidesOf[at].count & 1u)
            m_border.emplace_back(n, m_points[n].position - pu);
    }
}

inline float Builder::EdgeCostAt(uint32_t u, uint32_t at)
{
    const uint32_t v = m_links[u].neighbours.begin()[at];
    const sSides& sides = m_sidesOf[at];
    if (sides.count <= 2)
        return EdgeCostGathered(u, v, sides.first, sides.count);
    m_sides.clear();
    const IdList& faces = m_links[u].faces;
    for (size_t face = 0; face < faces.size(); ++face) {
        if (m_triangles[faces.begin()[face]].Has(v))
            m_sides.push_back(uint32_t(face));
    }
    return EdgeCostGathered(u, v, m_sides.data(), m_sides.size());
}

inline float Builder::EdgeCostGathered(uint32_t u, uint32_t v, const uint32_t* sides, size_t sideCount)
{
    const glm::vec3& pu = m_points[u].position;
    const glm::vec3& pv = m_points[v].position;
    const float length = glm::length(pv - pu);
    if (length == 0.0f)
        return 0.0f;
    double border = 0.0;
    if (!m_border.empty()) {
        const glm::vec3 direction = (pv - pu) / length;
        for (const auto& [n, offset] : m_border) {
            if (n != v)
                border += 100.0 * double(std::fabs(glm::dot(offset, direction)));
        }
    }
    return float((1.001 - double(Flatness(sides, sideCount))) * double(length) + border);
}

// Each face's largest dot with a side, never below -1: the order of the maxima changes at most a zero's sign,
// which the cost does not see, and a normal-less face's dots are NaN and never win.
inline float Builder::Flatness(const uint32_t* sides, size_t sideCount)
{
    const size_t faces = m_normals.size();
    float flatness = 1.0f;
    if (m_tabled && (sideCount == 1 || sideCount == 2)) {
        // The usual edge: one pass over the two sides' rows.
        const float* first = &m_dots[sides[0] * faces];
        const float* second = &m_dots[sides[sideCount - 1] * faces];
        for (size_t face = 0; face < faces; ++face)
            flatness = std::min(flatness, std::max(first[face], second[face]));
        return flatness;
    }
    if (sideCount == 1 || sideCount == 2) {
        const glm::vec3 first = m_normals[sides[0]];
        const glm::vec3 second = m_normals[sides[sideCount - 1]];
        for (size_t face = 0; face < faces; ++face) {
            const float most = std::max(-1.0f, glm::dot(m_normals[face], first));
            flatness = std::min(flatness, std::max(most, glm::dot(m_normals[face], second)));
        }
        return flatness;
    }
    m_most.assign(faces, -1.0f);
    float* most = m_most.data();
    for (size_t at = 0; at < sideCount; ++at) {
        if (m_tabled) {
            const float* row = &m_dots[sides[at] * faces];
            for (size_t face = 0; face < faces; ++face)
                most[face] = std::max(most[face], row[face]);
        } else {
            const glm::vec3 normal = m_normals[sides[at]];
            for (size_t face = 0; face < faces; ++face)
                most[face] = std::max(most[face], glm::dot(m_normals[face], normal));
        }
    }
    for (size_t face = 0; face < faces; ++face)
        flatness = std::min(flatness, most[face]);
    return flatness;
}

// An entry is the same number as the dot of the face with the side that it stands for: each product commutes and
// the sum keeps its order. Taking the -1 floor first changes no maximum, NaN included.
void Builder::FillDotTable()
{
    const size_t faces = m_normals.size();
    m_tabled = faces <= TableFaces;
    if (!m_tabled)
        return;
    m_dots.resize(faces * faces);
    for (size_t row = 0; row < faces; ++row) {
        const glm::vec3 normal = m_normals[row];
        for (size_t face = 0; face <= row; ++face) {
            const float dot = std::max(-1.0f, glm::dot(m_normals[face], normal));
            m_dots[row * faces + face] = dot;
            m_dots[face * faces + row] = dot;
        }
    }
}

void Builder::EvaluateVertex(uint32_t u)
{
    const IdList& neighbours = m_links[u].neighbours;
    if (neighbours.empty()) {
        m_choices[u] = {LonelyCost, None};
        return;
    }
    GatherAround(u);
    // The first neighbour when no cost is finite, so that every vertex with neighbours moves somewhere.
    uint32_t collapse = neighbours.front();
    float cost = FLT_MAX;
    for (uint32_t at = 0; at < neighbours.size(); ++at) {
        const uint32_t n = neighbours.begin()[at];
        const float edge = EdgeCostAt(u, at);
        if (edge < cost) {
            cost = edge;
            collapse = n;
        }
    }
    m_choices[u] = {cost, collapse};
}

void Builder::Push(uint32_t u)
{
    m_queue.Set({OrderedFloatWord(m_choices[u].cost), u, m_nextSequence++});
}

void Builder::UpdateCost(uint32_t u)
{
    const float old = m_choices[u].cost;
    EvaluateVertex(u);
    const float cost = m_choices[u].cost;
    // Equal keys keep their place (and their age); -0.0 and +0.0 are one key.
    if (OrderedFloatWord(old) != OrderedFloatWord(cost) || std::isnan(old) || std::isnan(cost))
        Push(u);
}

uint32_t Builder::FollowRemovals(uint32_t vertex)
{
    uint32_t reached = vertex;
    while (m_removalTarget[reached] >= 0)
        reached = uint32_t(m_removalTarget[reached]);
    // Only the end of a chain is ever asked for: point the walked links straight at it.
    while (vertex != reached) {
        const auto next = uint32_t(m_removalTarget[vertex]);
        m_removalTarget[vertex] = int32_t(reached);
        vertex = next;
    }
    return reached;
}

uint32_t Builder::TargetAt(uint32_t vertex, uint32_t v)
{
    if (m_vertexStart[v + 1] - m_vertexStart[v] > 1) {
        // The other corners of each of vertex's triangles, in the order the triangle names them from vertex.
        static constexpr int Others[3][2] = {{2, 1}, {0, 2}, {0, 1}};
        for (uint32_t at = m_triangleStart[vertex]; at < m_triangleStart[vertex + 1]; ++at) {
            const uint32_t* corners = &m_indices[3 * size_t(m_vertexTriangles[at])];
            const int k = corners[0] == vertex ? 0 : corners[1] == vertex ? 1 : 2;
            for (int other : Others[k]) {
                const uint32_t reached = FollowRemovals(corners[other]);
                if (m_positionOf[reached] == v)
                    return reached;
            }
        }
    }
    return m_firstVertex[v];
}

void Builder::Remove(uint32_t u, sProgressiveMesh& mesh)
{
    const uint32_t v = m_choices[u].collapse;
    // The lists and faces around u lie anywhere in memory, and the steps below reach them one after the other:
    // asking for them all first lets their loads overlap.
    for (uint32_t q : m_links[u].neighbours) {
        __builtin_prefetch(&m_links[q]);
        __builtin_prefetch(&m_choices[q]);
        m_queue.PrefetchPlace(q);
    }
    for (uint32_t face : m_links[u].faces)
        __builtin_prefetch(&m_triangles[face]);
    // A list that outgrew its record keeps its ids elsewhere, one more load away.
    for (uint32_t q : m_links[u].neighbours) {
        __builtin_prefetch(m_links[q].neighbours.begin());
        __builtin_prefetch(m_links[q].faces.begin());
    }
    if (v != None) {
        __builtin_prefetch(&m_vertexStart[v]);
        __builtin_prefetch(&m_firstVertex[v]);
    }
    for (uint32_t at = m_vertexStart[u]; at < m_vertexStart[u + 1]; ++at) {
        const uint32_t vertex = m_vertices[at];
        const int32_t target = v != None ? int32_t(TargetAt(vertex, v)) : -1;
        m_removalTarget[vertex] = target;
        --mesh.firstSlot;
        mesh.permutation[vertex] = mesh.firstSlot;
        mesh.collapseMap[size_t(mesh.firstSlot)] = target;
    }
    Collapse(u, v);
}

void Builder::Collapse(uint32_t u, uint32_t v)
{
    if (v == None)
        return;
    IdList& neighbours = m_links[u].neighbours;
    IdList& faces = m_links[v].faces;
    // Likewise for what the evaluations at the end read, the faces and neighbour positions of each neighbour: asked
    // for before the lists are rewired, their loads overlap that work. The lists lose entries on the way, never gain
    // any but v and the faces of u, which are here already.
    for (uint32_t n : neighbours) {
        m_queue.PrefetchEntry(n);
        for (uint32_t face : m_links[n].faces)
            __builtin_prefetch(&m_triangles[face]);
        for (uint32_t w : m_links[n].neighbours)
            __builtin_prefetch(&m_points[w]);
    }
    for (uint32_t q : neighbours) {
        IdList& list = m_links[q].neighbours;
        if (q == v)
            list.Erase(u);
        else if (list.ReplaceOrErase(u, v))
            m_links[v].neighbours.Append(q);
    }
    for (uint32_t face : m_links[u].faces) {
        sTriangle& triangle = m_triangles[face];
        for (uint32_t& corner : triangle.corners) {
            if (corner == u)
                corner = v;
        }
        const uint32_t* c = triangle.corners;
        if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) {
            // Gone: no list refers to it any more.
            faces.Erase(face);
            for (uint32_t n : neighbours) {
                if (n != v && triangle.Has(n))
                    m_links[n].faces.Erase(face);
            }
        } else {
            // It had no corner at v, so v's list lacks it.
            UpdateNormal(triangle);
            faces.Append(face);
        }
    }
    for (uint32_t n : neighbours)
        UpdateCost(n);
    // Freed: nothing refers to u any more.
    neighbours.Release();
    m_links[u].faces.Release();
}

bool Builder::Run(sProgressiveMesh& mesh)
{
    const size_t positions = m_points.size();
    m_queue = RemovalQueue(positions);
    for (size_t position = 0; position < positions; ++position) {
        if (CancelledAt(position, m_cancel))
            return false;
        EvaluateVertex(uint32_t(position));
        Push(uint32_t(position));
    }
    const size_t count = m_input.size();
    m_removalTarget.assign(count, -1);
    mesh.permutation.assign(count, 0);
    mesh.collapseMap.assign(count, 0);
    mesh.firstSlot = int32_t(count);
    while (!m_queue.Empty()) {
        const sQueueEntry entry = m_queue.Pop();
        if (Cancelled(m_cancel))
            return false;
        // Most often the next vertex removed: its loads overlap this removal.
        if (!m_queue.Empty()) {
            const uint32_t next = m_queue.Front().vertex;
            __builtin_prefetch(&m_links[next]);
            __builtin_prefetch(&m_choices[next]);
            __builtin_prefetch(&m_vertexStart[next]);
        }
        Remove(entry.vertex, mesh);
    }
    for (int32_t& slot : mesh.collapseMap)
        slot = slot < 0 ? 0 : mesh.permutation[size_t(slot)];
    return true;
}

} // namespace

bool BuildProgressiveMesh(const std::vector<sVertex>& vertices, const std::vector<uint32_t>& indices,
                          sProgressiveMesh& mesh, const std::atomic<bool>* cancel)
{
    mesh = sProgressiveMesh();
    for (uint32_t index : indices) {
        if (index >= vertices.size())
            return true;
    }
    Builder builder(vertices, indices, cancel);
    return builder.BuildTopology() && builder.Run(mesh);
}

uint64_t ReductionTarget(size_t vertexCount, float share, int64_t maxVertexCount)
{
    const float wanted = float(vertexCount) * share;
    const uint64_t kept = wanted > 0.0f ? uint64_t(wanted) : 0;
    return std::min<uint64_t>(uint64_t(std::max<int64_t>(maxVertexCount, 0)), kept);
}

int32_t MapToTarget(const sProgressiveMesh& mesh, int32_t slot, uint64_t target)
{
    if (target == 0)
        return 0;
    while (uint64_t(slot) >= target)
        slot = mesh.collapseMap[size_t(slot)];
    return slot;
}

void ReduceGeometry(const sGeometryData& before, const sProgressiveMesh& mesh, uint64_t target, sGeometryData& after)
{
    const size_t count = before.vertices.size();
    if (mesh.permutation.size() != count || mesh.collapseMap.size() != count || !before.IndicesInRange()) {
        after = before;
        return;
    }
    after = sGeometryData();
    after.bindMatrix = before.bindMatrix;
    after.skeleton = before.skeleton;
    // Records of the slots the cut drops would be copied only to be thrown away.
    auto permute = [&](const auto& from, auto& to) {
        to.resize(size_t(target));
        for (size_t vertex = 0; vertex < count; ++vertex) {
            if (mesh.HasSlot(uint32_t(vertex)) && uint64_t(mesh.permutation[vertex]) < target)
                to[size_t(mesh.permutation[vertex])] = from[vertex];
        }
    };
    permute(before.vertices, after.vertices);
    for (size_t set = 0; set < before.uvSets.size(); ++set) {
        if (before.uvSets[set].size() == count)
            permute(before.uvSets[set], after.uvSets[set]);
    }
    if (before.skin.size() == count)
        permute(before.skin, after.skin);

    // Where each slot ends, as MapToTarget follows it: a link leads to a lower slot, so one ascending pass fills
    // the table, and each corner reads it once instead of walking its chain.
    const auto reached = MakeLargeArray<uint32_t>(count);
    for (size_t slot = 0; slot < count; ++slot) {
        const int32_t link = mesh.collapseMap[slot];
        if (slot < target)
            reached[slot] = uint32_t(slot);
        else
            reached[slot] = link >= 0 && size_t(link) < slot ? reached[size_t(link)] : 0;
    }
    after.indices.reserve(before.indices.size());
    for (size_t corner = 0; corner + 2 < before.indices.size(); corner += 3) {
        const uint32_t* triangle = &before.indices[corner];
        if (!mesh.HasSlot(triangle[0]) || !mesh.HasSlot(triangle[1]) || !mesh.HasSlot(triangle[2]))
            continue;
        uint32_t mapped[3];
        for (int k = 0; k < 3; ++k)
            mapped[k] = reached[size_t(mesh.permutation[triangle[k]])];
        if (mapped[0] == mapped[1] || mapped[1] == mapped[2] || mapped[0] == mapped[2])
            continue;
        const glm::vec3& p0 = after.vertices[mapped[0]].position;
        const glm::vec3& p1 = after.vertices[mapped[1]].position;
        const glm::vec3& p2 = after.vertices[mapped[2]].position;
        if (p0 == p1 || p1 == p2 || p0 == p2)
            continue;
        after.indices.insert(after.indices.end(), mapped, mapped + 3);
    }
}

float EdgeCollapseCost(const std::vector<sVertex>& vertices, const std::vector<uint32_t>& indices, uint32_t from,
                       uint32_t to)
{
    Builder builder(vertices, indices, nullptr);
    builder.BuildTopology();
    return builder.EdgeCost(builder.PositionOf(from), builder.PositionOf(to));
}

float VertexCollapseCost(const std::vector<sVertex>& vertices, const std::vector<uint32_t>& indices, uint32_t vertex)
{
    Builder builder(vertices, indices, nullptr);
    builder.BuildTopology();
    return builder.VertexCost(builder.PositionOf(vertex));
}
