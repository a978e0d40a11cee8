// The decal library against a plain reference written the straightforward way: ordered maps for the vertex
// sharing, a tree of shared nodes with leaves scanned in order, std::set neighbours and an ordered set as the
// queue. The fast structures must not change a single bit of the result.

#include "geometry/SafeNormalize.h"
#include "geometry/decal/DecalFrame.h"
#include "geometry/decal/DecalMeshSubdivider.h"
#include "geometry/decal/DecalMeshTopology.h"
#include "geometry/decal/DecalPolygonClipper.h"
#include "geometry/decal/DecalProjector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <tuple>
#include <vector>

namespace {

namespace Reference {

// Position x, y, z, then normal x, y, z, as floats.
struct VertexLess
{
    // Compares with float operators, so -0 and +0 are the same key and share a vertex. Callers
    // must not pass NaN, which would break the strict order that std::map needs.
    bool operator()(const sVertex& a, const sVertex& b) const
    {
        for (int k = 0; k < 3; ++k) {
            if (a.position[k] != b.position[k])
                return a.position[k] < b.position[k];
        }
        for (int k = 0; k < 3; ++k) {
            if (a.normal[k] != b.normal[k])
                return a.normal[k] < b.normal[k];
        }
        return false;
    }
};

// Splits triangles at their longest edge until no edge is longer than the maximum, depth first.
// The output is numbered in order of first use, so the order of the recursive calls is part of the
// result that the test compares.
class Subdivider
{
public:
    // Lengths are compared squared, which saves the square roots.
    explicit Subdivider(float maximumEdgeLength) : m_fMaximumSquared(maximumEdgeLength * maximumEdgeLength) {}

    void AddTriangles(const std::vector<sVertex>& mesh, const std::vector<uint32_t>& triangles)
    {
        for (size_t k = 0; k + 2 < triangles.size(); k += 3)
            Refine(mesh[triangles[k]], mesh[triangles[k + 1]], mesh[triangles[k + 2]], 0);
    }

    std::vector<sVertex> vertices;
    std::vector<uint32_t> indices;

private:
    static float SquaredLength(const glm::vec3& v) { return glm::dot(v, v); }

    void Refine(const sVertex& a, const sVertex& b, const sVertex& c, int depth)
    {
        const float ab = SquaredLength(a.position - b.position);
        const float bc = SquaredLength(b.position - c.position);
        const float ca = SquaredLength(c.position - a.position);
        // On a tie ab goes before bc and bc before ca. With squared lengths 1, 1 and 2 the edge ca
        // is split; with three equal ones it is ab. Another tie rule would give different
        // triangles.
        const int edge = ab >= bc && ab >= ca ? 0 : bc >= ab && bc >= ca ? 1 : 2;
        const float longest = edge == 0 ? ab : edge == 1 ? bc : ca;
        // Written as a negated comparison so that a NaN length ends the recursion as well. The
        // depth limit of 40 ends it for lengths that do not shrink.
        if (!(longest > m_fMaximumSquared) || depth >= 40) {
            Emit(a, b, c);
            return;
        }
        const sVertex& p = edge == 0 ? a : edge == 1 ? b : c;
        const sVertex& q = edge == 0 ? b : edge == 1 ? c : a;
        // The normal is the plain average and is not normalised, so it may be shorter than 1.
        // Since normals are part of the sharing key and compared by bits, it has to stay that way.
        const sVertex m{(p.position + q.position) * 0.5f, (p.normal + q.normal) * 0.5f};
        // Between two neighbouring floats the middle rounds to one of the ends. Splitting there
        // would give back the same triangle together with an empty one.
        if (m.position == p.position || m.position == q.position) {
            Emit(a, b, c);
            return;
        }
        // In each of the three cases both halves keep the winding of the parent. Which corner they
        // start with matters too, because it decides ties in the next call and the order of the
        // output.
        if (edge == 0) {
            Refine(a, m, c, depth + 1);
            Refine(b, c, m, depth + 1);
        } else if (edge == 1) {
            Refine(a, b, m, depth + 1);
            Refine(a, m, c, depth + 1);
        } else {
            Refine(a, b, m, depth + 1);
            Refine(b, c, m, depth + 1);
        }
    }

    void Emit(const sVertex& a, const sVertex& b, const sVertex& c)
    {
        for (const sVertex* corner : {&a, &b, &c}) {
            const auto found = m_lookup.find(*corner);
            if (found != m_lookup.end()) {
                indices.push_back(found->second);
            } else {
                // The size before push_back is the index that the new vertex is about to get.
                m_lookup[*corner] = uint32_t(vertices.size());
                indices.push_back(uint32_t(vertices.size()));
                vertices.push_back(*corner);
            }
        }
    }

    float m_fMaximumSquared;
    std::map<sVertex, uint32_t, VertexLess> m_lookup;
};

// Merges vertices that lie within a small box of each other and do not face apart, and collects
// which merged vertices share a triangle. Build fills everything; the tree exists just while it
// runs.
class Topology
{
public:
    std::vector<sVertex> vertices;
    std::vector<int> topologyIndex;
    std::map<int, std::set<int>> neighbours;

    // A vertex that no triangle uses has no entry in the map. It gets a shared empty set, and the
    // const lookup adds nothing to the map.
    const std::set<int>& Neighbours(int vertex) const
    {
        static const std::set<int> none;
        const auto found = neighbours.find(vertex);
        return found == neighbours.end() ? none : found->second;
    }

    void Build(const std::vector<sVertex>& mesh, const std::vector<uint32_t>& indices)
    {
        vertices.clear();
        neighbours.clear();
        topologyIndex.assign(mesh.size(), 0);
        // An inverted box: the first vertex replaces both ends on each axis.
        glm::vec3 minimum(FLT_MAX), maximum(-FLT_MAX);
        for (const sVertex& vertex : mesh) {
            for (int k = 0; k < 3; ++k) {
                if (vertex.position[k] < minimum[k])
                    minimum[k] = vertex.position[k];
                if (vertex.position[k] > maximum[k])
                    maximum[k] = vertex.position[k];
            }
        }
        m_root = std::make_shared<Node>();
        // Natural logarithm plus 2, cut to a whole number: 4 vertices give 1.39 + 2 and so depth
        // 3, and 100 give 4.6 + 2 and so depth 6. An empty mesh gets a root that is itself a leaf.
        m_root->depth = mesh.empty() ? 0 : int(std::log(double(mesh.size())) + 2.0);
        m_root->minimum = minimum;
        m_root->maximum = maximum;
        // Mesh order matters: the first vertex at a place gives the merged position, and later
        // ones are compared with the normal merged so far.
        for (size_t v = 0; v < mesh.size(); ++v)
            topologyIndex[v] = FindOrAdd(mesh[v]);
        for (size_t k = 0; k + 2 < indices.size(); k += 3) {
            const int t0 = topologyIndex[indices[k]], t1 = topologyIndex[indices[k + 1]],
                      t2 = topologyIndex[indices[k + 2]];
            // The sets drop repeated neighbours and keep them ascending. If two corners were
            // merged, t0 equals t1 and the vertex enters its own set.
            neighbours[t0].insert({t1, t2});
            neighbours[t1].insert({t0, t2});
            neighbours[t2].insert({t0, t1});
        }
        m_root.reset();
    }

private:
    // The depth counts down and a node of depth 0 is a leaf; other nodes have no members. Axis and
    // split hold nothing useful until the first child is made.
    struct Node
    {
        int depth = 0;
        int axis = 0;
        float split = 0.0f;
        glm::vec3 minimum, maximum;
        std::shared_ptr<Node> low, high;
        std::vector<int> members;
    };

    // Position is tested per axis, so the tolerance is a cube and not a ball: an offset of
    // (0.0009, 0.0009, 0.0009) still matches. A dot product of -0.8 lets normals differ by up to
    // about 143 degrees.
    bool Matches(int t, const sVertex& v) const
    {
        const sVertex& candidate = vertices[size_t(t)];
        for (int k = 0; k < 3; ++k) {
            if (!(std::abs(candidate.position[k] - v.position[k]) <= 0.001f))
                return false;
        }
        return glm::dot(SafeNormalize(candidate.normal), SafeNormalize(v.normal)) >= -0.8f;
    }

    // Returns the first match in the order low side, high side, and oldest first within a leaf,
    // not the nearest one. Where several candidates lie within the tolerance, this order decides
    // which vertex absorbs the new one.
    int Search(const Node& node, const sVertex& v) const
    {
        if (node.depth == 0) {
            for (int member : node.members) {
                if (Matches(member, v))
                    return member;
            }
            return -1;
        }
        const float x = v.position[node.axis];
        // Both sides are widened by the merge tolerance, because a match may lie just across the
        // plane. With the split at 1, x = 0.9996 searches the low side and, being above 0.999, the
        // high side too.
        if (node.low && x <= node.split + 0.001f) {
            const int found = Search(*node.low, v);
            if (found >= 0)
                return found;
        }
        if (node.high && x >= node.split - 0.001f)
            return Search(*node.high, v);
        return -1;
    }

    int FindOrAdd(const sVertex& v)
    {
        const int found = Search(*m_root, v);
        if (found >= 0) {
            // The position stays that of the first vertex. The normal is normalised after each
            // addition, so later vertices weigh more than in one common sum, and the order of the
            // additions shows in the bits.
            vertices[size_t(found)].normal = SafeNormalize(vertices[size_t(found)].normal + v.normal);
            return found;
        }
        Node* node = m_root.get();
        while (node->depth != 0) {
            // The split is fixed while the node has no child and must not change later, or earlier
            // members would be searched on the wrong side. The axis goes with the depth: 3 gives
            // x, 2 gives z, 1 gives y.
            if (!node->low && !node->high) {
                node->axis = node->depth % 3;
                node->split = (node->minimum[node->axis] + node->maximum[node->axis]) * 0.5f;
            }
            // A vertex exactly on the plane goes to the low side.
            const bool low = v.position[node->axis] <= node->split;
            std::shared_ptr<Node>& child = low ? node->low : node->high;
            if (!child) {
                child = std::make_shared<Node>();
                // The child takes over the parent's box, cut at the split plane on the one axis,
                // so its own middle halves what is left.
                child->depth = node->depth - 1;
                child->minimum = node->minimum;
                child->maximum = node->maximum;
                (low ? child->maximum : child->minimum)[node->axis] = node->split;
            }
            node = child.get();
        }
        vertices.push_back(v);
        node->members.push_back(int(vertices.size()) - 1);
        return int(vertices.size()) - 1;
    }

    std::shared_ptr<Node> m_root;
};

// Hands out one index per distinct pair of position and normal. The uv is not part of the key, so
// a later vertex with another uv gets the first one's index and its own uv is dropped.
class Builder
{
public:
    uint32_t AddVertex(const Decal::Vertex& vertex)
    {
        const sVertex key{vertex.position, vertex.normal};
        const auto found = m_lookup.find(key);
        if (found != m_lookup.end())
            return found->second;
        m_lookup[key] = uint32_t(vertices.size());
        vertices.push_back(vertex);
        return uint32_t(vertices.size()) - 1;
    }

    std::vector<Decal::Vertex> vertices;

private:
    std::map<sVertex, uint32_t, VertexLess> m_lookup;
};

// The whole projection in plain form. SetMesh copies the mesh and builds the topology once; each
// Project call then finds the hit triangle, spreads plane coordinates from it over the surface,
// selects the triangles reached and cuts them into the front and back part.
class Projector
{
public:
    glm::vec3 size{1.0f, 1.0f, 0.0f};
    glm::vec3 anchor{0.0f}, anchorNormal{0.0f};
    std::vector<int> selected;
    std::vector<Decal::Vertex> firstVertices, secondVertices;
    std::vector<uint32_t> firstIndices, secondIndices;

    void SetMesh(const std::vector<sVertex>& vertices, const std::vector<uint32_t>& indices)
    {
        m_vertices = vertices;
        m_indices = indices;
        m_topology.Build(vertices, indices);
        // One state per topology vertex, not per mesh vertex, so copies at a seam share their
        // coordinates.
        m_states.assign(m_topology.vertices.size(), Decal::VertexState());
    }

    bool Project(const glm::vec3& p0, const glm::vec3& p1, float offset)
    {
        selected.clear();
        firstVertices.clear();
        firstIndices.clear();
        secondVertices.clear();
        secondIndices.clear();

        glm::vec3 minimum(FLT_MAX), maximum(-FLT_MAX);
        for (const sVertex& vertex : m_vertices) {
            minimum = glm::min(minimum, vertex.position);
            maximum = glm::max(maximum, vertex.position);
        }
        // The tolerance grows with the mesh: a bounding box with a diagonal of 100 gives 1e-4.
        const float eps = 1e-6f * glm::length(maximum - minimum);
        float bestT = 1.0f;
        int best = -1;
        for (size_t k = 0; k + 2 < m_indices.size(); k += 3) {
            const glm::vec3 a = m_vertices[m_indices[k]].position, b = m_vertices[m_indices[k + 1]].position,
                            c = m_vertices[m_indices[k + 2]].position;
            // This order of the factors points n against the counter-clockwise normal, so the edge
            // tests below are <= for a point inside. The length is twice the area, and triangles
            // too thin to have a direction are skipped.
            glm::vec3 n = glm::cross(c - a, b - a);
            if (glm::length(n) < 1e-6f)
                continue;
            n = SafeNormalize(n);
            const float d = glm::dot(n, a) + eps;
            float h0 = glm::dot(n, p0) - d, h1 = glm::dot(n, p1) - d;
            // Turns both signs so that the start is on the positive side, which lets a triangle be
            // hit from its front or its back. The end must then lie strictly beyond the plane.
            if (h0 < 0.0f) {
                h0 = -h0;
                h1 = -h1;
            }
            if (!(h1 < 0.0f))
                continue;
            // The share of the way at which the signed distance becomes zero: 1 and -1 give 0.5, 3
            // and -1 give 0.75.
            const float t = h0 / (h0 - h1);
            // A tie goes on, so of two triangles hit at the same t, as on a shared edge, the later
            // one in the mesh wins.
            if (t > bestT)
                continue;
            const glm::vec3 x = (1.0f - t) * p0 + t * p1;
            if (glm::dot(glm::cross(n, b - a), x - a) <= eps && glm::dot(glm::cross(n, c - b), x - b) <= eps &&
                glm::dot(glm::cross(n, a - c), x - c) <= eps) {
                bestT = t;
                best = int(k / 3);
            }
        }
        // A miss returns before the states, anchor and normal are touched, so the last anchor
        // stays while the lists are already empty.
        if (best < 0)
            return false;

        // Leftovers of an earlier shot would count as reached vertices and change both the walk
        // and the selection.
        std::fill(m_states.begin(), m_states.end(), Decal::VertexState());
        anchor = (1.0f - bestT) * p0 + bestT * p1;
        Propagate(size_t(best));

        // A triangle needs all three corners reached. Walking the mesh in order keeps the selected
        // numbers ascending, whatever order the vertices were reached in.
        for (size_t k = 0; k + 2 < m_indices.size(); k += 3) {
            if (m_states[size_t(m_topology.topologyIndex[m_indices[k]])].reached &&
                m_states[size_t(m_topology.topologyIndex[m_indices[k + 1]])].reached &&
                m_states[size_t(m_topology.topologyIndex[m_indices[k + 2]])].reached)
                selected.push_back(int(k / 3));
        }
        // Turns lengths around the anchor into texture coordinates with v reversed: for a size of
        // 2 x 1, (0.5, -0.25) becomes (0.75, 0.75). It has to follow the walk, which compares
        // coordinates with the size in mesh units.
        for (Decal::VertexState& state : m_states) {
            if (state.reached)
                state.uv = glm::vec2(state.uv.x / size.x + 0.5f, 1.0f - (state.uv.y / size.y + 0.5f));
        }
        BuildParts(offset);
        return true;
    }

private:
    // Carries p into the decal's plane from a neighbour with known coordinates u. The decal frame
    // is tilted to the neighbour's normal, the angle between both x axes is measured, and the
    // local offset of p is turned by it and added to u. With c = 0 and s = 1 an offset of (1, 0)
    // becomes (0, -1).
    glm::vec2 Unfold(const glm::vec3& p, const glm::vec2& u, const Decal::Frame& fc) const
    {
        Decal::Frame ft = m_frame;
        ft.AlignZ(fc.GetZAxis());
        const glm::vec3 xc = fc.GetXAxis(), zc = fc.GetZAxis(), xt = ft.GetXAxis();
        const float c = glm::dot(xc, xt);
        // Rounding can make c * c slightly larger than 1; without the maximum the root would then
        // be NaN.
        float s = std::sqrt(std::max(0.0f, 1.0f - c * c));
        if (glm::dot(glm::cross(xc, xt), zc) < 0.0f)
            s = -s;
        const glm::vec2 l = fc.ToPlane(p);
        return glm::vec2(u.x + l.x * c + l.y * s, u.y + l.y * c - l.x * s);
    }

    // Queues a vertex or moves it to a new key. The old entry is removed first, so a vertex is
    // queued at most once, and the insertion number makes equal keys come out in the order they
    // were pushed.
    void Push(int vertex, float key)
    {
        const auto queued = m_queued.find(vertex);
        if (queued != m_queued.end())
            m_queue.erase(queued->second);
        const auto entry = std::make_tuple(key, ++m_iInsertions, vertex);
        m_queue.insert(entry);
        m_queued[vertex] = entry;
    }

    // Visits vertices by growing path length from the hit triangle and gives each a position in
    // the decal's plane. Vertices where the surface folds back are set aside in the main loop and
    // filled in at the end if enough neighbours have coordinates.
    void Propagate(size_t triangle)
    {
        const uint32_t* corner = &m_indices[3 * triangle];
        const sVertex &a = m_vertices[corner[0]], &b = m_vertices[corner[1]], &c = m_vertices[corner[2]];
        // If the vertex normals cancel out or are zero, the triangle's own direction is used
        // instead.
        glm::vec3 n = SafeNormalize(a.normal + b.normal + c.normal);
        if (n == glm::vec3(0.0f))
            n = SafeNormalize(glm::cross(b.position - a.position, c.position - a.position));
        anchorNormal = n;
        // w is an axis that is not close to n, so that the cross product does not vanish.
        const glm::vec3 w = n.z < 0.9f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
        const glm::vec3 t = glm::cross(w, n);
        m_frame = Decal::Frame::FromAxes(anchor, t, glm::cross(n, t), n);
        // The third component of the size is an angle in degrees; the factor is pi / 180.
        m_frame.RotateAboutNormal(n, size.z * 0.017453292f);

        m_queue.clear();
        m_queued.clear();
        m_iInsertions = 0;
        // The three corners are measured directly in the decal's frame and marked as reached at
        // once. No other vertex can become their parent then, so they skip the averaging and
        // cannot be rejected.
        for (int k = 0; k < 3; ++k) {
            const int tk = m_topology.topologyIndex[corner[k]];
            m_states[size_t(tk)].uv = m_frame.ToPlane(m_vertices[corner[k]].position);
            m_states[size_t(tk)].distance = glm::length(m_states[size_t(tk)].uv);
            m_states[size_t(tk)].reached = 1;
            Push(tk, m_states[size_t(tk)].distance);
        }
        std::set<int> rejected;
        while (!m_queue.empty()) {
            const int vertex = std::get<2>(*m_queue.begin());
            m_queue.erase(m_queue.begin());
            m_queued.erase(vertex);
            Decal::VertexState& state = m_states[size_t(vertex)];
            glm::vec2 ref(0.0f);
            // Replaces the coordinates by a mean over all reached neighbours, weighted by the
            // inverse squared distance: a neighbour at distance 1 counts about four times as much
            // as one at distance 2. The small constant prevents a division by zero.
            if (state.parent >= 0) {
                const glm::vec3& p = m_topology.vertices[size_t(vertex)].position;
                glm::vec2 sum(0.0f);
                float weights = 0.0f;
                for (int e : m_topology.Neighbours(vertex)) {
                    if (!m_states[size_t(e)].reached)
                        continue;
                    const sVertex& ev = m_topology.vertices[size_t(e)];
                    const glm::vec2 q =
                        Unfold(p, m_states[size_t(e)].uv, Decal::Frame::FromPositionNormal(ev.position, ev.normal));
                    const float weight = 1.0f / (glm::dot(p - ev.position, p - ev.position) + 1e-6f);
                    sum += weight * q;
                    weights += weight;
                }
                if (weights > 0.0f)
                    state.uv = sum / weights;
                ref = m_states[size_t(state.parent)].uv;
            }
            // Set after the mean, so a vertex that is its own neighbour through merging does not
            // take part in its own average.
            state.reached = 1;
            // Vertices more than 0.1 outside the rectangle stay reached but do not spread. With a
            // width of 4 the walk goes on up to 2.1, and the ring beyond still completes the
            // triangles that cross the border.
            if (std::abs(state.uv.x) <= 0.5f * size.x + 0.1f && std::abs(state.uv.y) <= 0.5f * size.y + 0.1f) {
                // A vertex closer to the centre than its parent means that the surface turns back:
                // a parent at (1, 0) and a vertex at (0.8, 0) give 1 > 0.64. It does not spread,
                // but another neighbour may queue it again later; it stays in the rejected set
                // either way.
                if (glm::dot(ref, ref) > glm::dot(state.uv, state.uv)) {
                    state.reached = 0;
                    rejected.insert(vertex);
                } else {
                    for (int e : m_topology.Neighbours(vertex)) {
                        if (m_states[size_t(e)].reached)
                            continue;
                        const float length = glm::length(m_topology.vertices[size_t(vertex)].position -
                                                         m_topology.vertices[size_t(e)].position) +
                                             state.distance;
                        // A queued vertex is moved when a shorter path turns up, and its parent
                        // changes with it.
                        if (!m_queued.count(e) || m_states[size_t(e)].distance > length) {
                            m_states[size_t(e)].parent = vertex;
                            m_states[size_t(e)].distance = length;
                            Push(e, length);
                        }
                    }
                }
            }
        }

        // Fills rejected vertices that have at least three reached neighbours. Each one filled may
        // give others their third neighbour, so the search starts over from the lowest number
        // until a pass changes nothing.
        bool changed = true;
        while (changed && !rejected.empty()) {
            changed = false;
            for (int vertex : rejected) {
                const glm::vec3& p = m_topology.vertices[size_t(vertex)].position;
                glm::vec2 sum(0.0f);
                float weights = 0.0f;
                int count = 0;
                for (int e : m_topology.Neighbours(vertex)) {
                    if (!m_states[size_t(e)].reached)
                        continue;
                    const glm::vec3& q = m_topology.vertices[size_t(e)].position;
                    const float weight = 1.0f / (glm::dot(p - q, p - q) + 1e-6f);
                    // Averages the neighbours' coordinates as they are, without unfolding, so the
                    // vertex lands among them.
                    sum += weight * m_states[size_t(e)].uv;
                    weights += weight;
                    ++count;
                }
                if (count >= 3) {
                    if (weights > 0.0f)
                        m_states[size_t(vertex)].uv = sum / weights;
                    m_states[size_t(vertex)].reached = 1;
                    // The erase invalidates the loop's iterator, so the loop has to be left
                    // straight away.
                    rejected.erase(vertex);
                    changed = true;
                    break;
                }
            }
        }
    }

    void BuildParts(float offset)
    {
        Builder builder;
        const Decal::PolygonClipper clipper(0.0f, 0.0f, 1.0f, 1.0f);
        // The border belongs to the square, so a triangle that just touches it is not cut. A NaN
        // coordinate fails the test.
        const auto inSquare = [](const glm::vec2& uv) { return uv.x >= 0 && uv.x <= 1 && uv.y >= 0 && uv.y <= 1; };
        for (int triangle : selected) {
            Decal::Vertex corners[3];
            for (int k = 0; k < 3; ++k) {
                const uint32_t m = m_indices[3 * size_t(triangle) + size_t(k)];
                const int tv = m_topology.topologyIndex[m];
                // The shift follows the merged normal, so copies at a seam move together and no
                // gap opens there. The vertex keeps the mesh's own normal.
                corners[k] = {m_vertices[m].position + offset * m_topology.vertices[size_t(tv)].normal,
                              m_vertices[m].normal, m_states[size_t(tv)].uv};
            }
            // Whole triangles bypass the clipper, which returns an uncut triangle starting with
            // its last corner; that would change the order of the indices.
            if (inSquare(corners[0].uv) && inSquare(corners[1].uv) && inSquare(corners[2].uv)) {
                for (const Decal::Vertex& corner : corners)
                    firstIndices.push_back(builder.AddVertex(corner));
                continue;
            }
            const std::vector<Decal::Vertex> polygon = clipper.ClipTriangle(corners[0], corners[1], corners[2]);
            // A fan around the first corner: four corners give the triangles 0 1 2 and 0 2 3. A
            // polygon with fewer than three corners gives none.
            for (size_t i = 2; i < polygon.size(); ++i) {
                firstIndices.push_back(builder.AddVertex(polygon[0]));
                firstIndices.push_back(builder.AddVertex(polygon[i - 1]));
                firstIndices.push_back(builder.AddVertex(polygon[i]));
            }
        }
        firstVertices = builder.vertices;
        // Rounding in the clipper may leave a coordinate slightly outside. The form of the test
        // also turns -0 and NaN into +0, which matters when bits are compared.
        for (Decal::Vertex& vertex : firstVertices) {
            vertex.uv.x = vertex.uv.x > 0.0f ? std::min(vertex.uv.x, 1.0f) : 0.0f;
            vertex.uv.y = vertex.uv.y > 0.0f ? std::min(vertex.uv.y, 1.0f) : 0.0f;
        }
        // The back part repeats the finished front part with negated normals. Exchanging the first
        // and third index reverses each triangle's winding to match them.
        secondVertices = firstVertices;
        for (Decal::Vertex& vertex : secondVertices)
            vertex.normal = -vertex.normal;
        secondIndices = firstIndices;
        for (size_t k = 0; k + 2 < secondIndices.size(); k += 3)
            std::swap(secondIndices[k], secondIndices[k + 2]);
    }

    std::vector<sVertex> m_vertices;
    std::vector<uint32_t> m_indices;
    Topology m_topology;
    std::vector<Decal::VertexState> m_states;
    Decal::Frame m_frame;
    std::set<std::tuple<float, uint64_t, int>> m_queue;
    // Maps a queued vertex to its exact entry in m_queue, so Push can find it there. Both must be
    // changed together.
    std::map<int, std::tuple<float, uint64_t, int>> m_queued;
    uint64_t m_iInsertions = 0;
};

} // namespace Reference

// Compares bytes, so T must be plain data without padding. Empty lists are settled first, because
// their data pointer may be null.
template <typename T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

bool SameBits(const glm::vec3& a, const glm::vec3& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

struct sRandomMesh
{
    std::vector<sVertex> vertices;
    std::vector<uint32_t> indices;
    // The grid step, by which the test scales edge lengths, decal sizes and segments to the mesh.
    float spacing;
};

// A grid with a flat part, bumps, sometimes a fold (the surface turns back over itself) and sometimes a seam
// whose two sides have their own vertices: equal, turned normals, opposite normals or positions a hair apart.
sRandomMesh RandomMesh(std::mt19937& random)
{
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // About a quarter of the meshes are one row high and 20 columns or more long; the others have
    // at least 3 rows and 3 columns.
    const bool strip = unit(random) < 0.25f;
    const int columns = strip ? 20 + int(unit(random) * 40) : 3 + int(unit(random) * 10);
    const int rows = strip ? 1 : 3 + int(unit(random) * 10);
    // Dense meshes put many vertices within the merge tolerance of each other.
    const float spacing = unit(random) < 0.3f ? 0.0004f + 0.0026f * unit(random) : 0.05f + 0.45f * unit(random);
    const int flatColumns = int(unit(random) * float(columns));
    // A fold column beyond the last column means that there is no fold.
    const int foldColumn = unit(random) < 0.4f ? 1 + int(unit(random) * float(columns - 1)) : columns + 1;
    const float amplitude = spacing * 2.0f * unit(random);

    sRandomMesh mesh;
    mesh.spacing = spacing;
    std::vector<glm::vec3> positions;
    for (int j = 0; j <= rows; ++j) {
        for (int i = 0; i <= columns; ++i) {
            // Past the fold the columns run back: with the fold at 5, column 7 lies over column 3.
            // The returning sheet is raised by 0.3 of the spacing, so the two do not coincide.
            const int along = i <= foldColumn ? i : 2 * foldColumn - i;
            float height = i < flatColumns ? 0.0f : amplitude * (unit(random) - 0.5f);
            if (i > foldColumn)
                height += 0.3f * spacing;
            positions.emplace_back(float(along) * spacing, float(j) * spacing, height);
        }
    }
    const auto at = [columns](int i, int j) { return uint32_t(j * (columns + 1) + i); };
    std::vector<uint32_t> indices;
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            indices.insert(indices.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            indices.insert(indices.end(), {at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    }
    // The face vectors are added unnormalised, so larger triangles weigh more in the vertex
    // normal.
    std::vector<glm::vec3> normals(positions.size(), glm::vec3(0.0f));
    for (size_t k = 0; k < indices.size(); k += 3) {
        const glm::vec3 face = glm::cross(positions[indices[k + 1]] - positions[indices[k]],
                                          positions[indices[k + 2]] - positions[indices[k]]);
        for (int c = 0; c < 3; ++c)
            normals[indices[k + size_t(c)]] += face;
    }
    for (size_t v = 0; v < positions.size(); ++v)
        mesh.vertices.push_back({positions[v], SafeNormalize(normals[v])});

    // The seam: triangles right of it take copies of its vertices.
    const int seam = 1 + int(unit(random) * float(columns - 1));
    // 0 leaves the mesh whole, 1 copies the seam vertices unchanged, 2 turns their normals, 3
    // reverses them and 4 shifts the copies by less than the merge tolerance of 0.001.
    const int kind = int(unit(random) * 5.0f);
    std::vector<uint32_t> copyOf(positions.size());
    for (uint32_t v = 0; v < copyOf.size(); ++v)
        copyOf[v] = v;
    if (kind > 0) {
        for (int j = 0; j <= rows; ++j) {
            sVertex copy = mesh.vertices[at(seam, j)];
            if (kind == 2)
                copy.normal = SafeNormalize(copy.normal + glm::vec3(unit(random), unit(random), unit(random)));
            else if (kind == 3)
                copy.normal = -copy.normal;
            else if (kind == 4)
                copy.position += glm::vec3(0.0009f * unit(random), 0.0f, 0.0009f * (unit(random) - 0.5f));
            copyOf[at(seam, j)] = uint32_t(mesh.vertices.size());
            mesh.vertices.push_back(copy);
        }
    }
    for (size_t k = 0; k < indices.size(); k += 3) {
        // A quad has 6 indices, so k / 6 is its number and the remainder its column: with 10
        // columns, k = 78 is quad 13 in column 3.
        const bool right = (k / 6) % size_t(columns) >= size_t(seam);
        for (int c = 0; c < 3; ++c)
            mesh.indices.push_back(right ? copyOf[indices[k + size_t(c)]] : indices[k + size_t(c)]);
    }
    return mesh;
}

} // namespace

TEST(DecalReference, FastStructuresGiveBitIdenticalResults)
{
    // The fixed seed repeats the same meshes on each run. Standard libraries may implement the
    // distribution differently, so another platform can see other meshes.
    std::mt19937 random(20240611u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int projected = 0, clipped = 0, merged = 0;
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE(round);
        const sRandomMesh mesh = RandomMesh(random);
        // From 0.4 to 2.4 times the grid step, so some meshes are split many times and others
        // hardly at all.
        const float edge = mesh.spacing * (0.4f + 2.0f * unit(random));

        Decal::MeshSubdivider subdivider(edge);
        Reference::Subdivider reference(edge);
        ASSERT_TRUE(subdivider.AddTriangles(mesh.vertices, mesh.indices));
        reference.AddTriangles(mesh.vertices, mesh.indices);
        ASSERT_TRUE(SameBits(subdivider.GetVertices(), reference.vertices));
        ASSERT_EQ(subdivider.GetIndices(), reference.indices);
        // Both lists have just been found equal, so each later stage starts from the same input
        // and a difference belongs to that stage.
        const std::vector<sVertex>& vertices = reference.vertices;
        const std::vector<uint32_t>& indices = reference.indices;

        Decal::MeshTopology topology;
        Reference::Topology referenceTopology;
        topology.Build(vertices, indices);
        referenceTopology.Build(vertices, indices);
        ASSERT_EQ(topology.GetVertexCount(), int(referenceTopology.vertices.size()));
        merged += int(vertices.size()) - topology.GetVertexCount();
        for (int t = 0; t < topology.GetVertexCount(); ++t) {
            ASSERT_TRUE(SameBits(topology.GetPosition(t), referenceTopology.vertices[size_t(t)].position));
            ASSERT_TRUE(SameBits(topology.GetNormal(t), referenceTopology.vertices[size_t(t)].normal));
            const Decal::sIndexRange neighbours = topology.GetNeighbours(t);
            const std::set<int>& expected = referenceTopology.Neighbours(t);
            ASSERT_EQ(std::vector<int>(neighbours.begin(), neighbours.end()),
                      std::vector<int>(expected.begin(), expected.end()));
        }
        ASSERT_EQ(topology.GetTopologyIndices(), referenceTopology.topologyIndex);

        Decal::Projector projector;
        Reference::Projector referenceProjector;
        projector.SetMesh(vertices, indices);
        referenceProjector.SetMesh(vertices, indices);
        // Three shots share one projector without setting the mesh again, so state left over from
        // the shot before would show up here.
        for (int shot = 0; shot < 3; ++shot) {
            SCOPED_TRACE(shot);
            const glm::vec3 size(mesh.spacing * (1.0f + 6.0f * unit(random)),
                                 mesh.spacing * (1.0f + 6.0f * unit(random)), 360.0f * unit(random) - 180.0f);
            projector.size = referenceProjector.size = size;
            // Through a point of a random triangle, along its normal or slanted, sometimes from behind.
            const size_t triangle = size_t(unit(random) * float(indices.size() / 3)) % (indices.size() / 3);
            const glm::vec3 a = vertices[indices[3 * triangle]].position,
                            b = vertices[indices[3 * triangle + 1]].position,
                            c = vertices[indices[3 * triangle + 2]].position;
            // s + t does not exceed 1, which keeps the point inside the triangle.
            const float s = unit(random), t = unit(random) * (1.0f - s);
            const glm::vec3 point = a + s * (b - a) + t * (c - a);
            glm::vec3 direction = SafeNormalize(glm::cross(b - a, c - a)) +
                                  0.5f * glm::vec3(unit(random) - 0.5f, unit(random) - 0.5f, unit(random) - 0.5f);
            // One shot in five comes from the other side. The point is the middle of the segment,
            // but another part of the surface may be hit before it.
            direction *= (unit(random) < 0.2f ? -1.0f : 1.0f) * mesh.spacing * 3.0f;
            const glm::vec3 p0 = point + direction, p1 = point - direction;
            const float offset = 0.05f * unit(random);

            const bool hit = projector.Project(p0, p1, offset);
            // Misses are compared too: both sides must agree on the result and on their empty
            // lists. The anchor is compared after a hit.
            ASSERT_EQ(hit, referenceProjector.Project(p0, p1, offset));
            ASSERT_EQ(projector.GetSelectedTriangles(), referenceProjector.selected);
            ASSERT_TRUE(SameBits(projector.GetFirstVertices(), referenceProjector.firstVertices));
            ASSERT_EQ(projector.GetFirstIndices(), referenceProjector.firstIndices);
            ASSERT_TRUE(SameBits(projector.GetSecondVertices(), referenceProjector.secondVertices));
            ASSERT_EQ(projector.GetSecondIndices(), referenceProjector.secondIndices);
            if (!hit)
                continue;
            ASSERT_TRUE(SameBits(projector.GetAnchor(), referenceProjector.anchor));
            ASSERT_TRUE(SameBits(projector.GetAnchorNormal(), referenceProjector.anchorNormal));
            ++projected;
            // Counts hits whose front part has more or fewer triangles than were selected, which
            // shows that the clipper cut some or dropped some.
            clipped += projector.GetFirstVertices().size() > 0 &&
                       projector.GetFirstIndices().size() != 3 * projector.GetSelectedTriangles().size();
        }
    }
    // The rounds reached what they are meant to cover.
    EXPECT_GT(projected, 300);
    // These minimum counts fail the test if the random meshes stop producing cut decals or merged
    // vertices, in which case equal results would prove little.
    EXPECT_GT(clipped, 100);
    EXPECT_GT(merged, 100);
}
