/*
 * Tests the progressive mesh build and the reduction that uses it. ReferenceBuild is a slow,
 * direct form of the removal order: it joins mesh vertices that share a position into nodes,
 * repeatedly takes the cheapest node, hands its mesh vertices the highest free slots and collapses
 * it onto a neighbour. BuildProgressiveMesh must give the same permutation, collapse map and first
 * slot. The other tests check single costs, reduction targets, UV seams, cancelling and bad input
 * against worked values or a plain recomputation. ReduceGeometry takes the result of an earlier
 * build, so most of those tests build first and then reduce.
 */
#include "ProgressiveMeshMeshes.h"

#include "tools/ProgressiveMesh.h"

#include "geometry/OptimizeMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace {

// The removal order as first described: pointer lists, an ordered map of positions and a cost list kept as a
// vector sorted by cost, highest first, with binary-search insertion in front of equal costs. Quadratic, and the
// yardstick of the fast build's order on finite meshes.
class ReferenceBuild
{
public:
    struct sTriangle;
    // One node per distinct position, not per mesh vertex: the copies on both sides of a UV seam
    // share a node and leave together, and corners tells them apart.
    struct sVertex
    {
        glm::vec3 position;
        // The order matters: VertexCost keeps the first of equally cheap neighbours.
        std::vector<sVertex*> neighbours;
        std::vector<sTriangle*> faces;
        // Pairs of mesh vertex indices, this node's own first and then the one across a triangle
        // edge. Collapse leaves them alone, so they describe the input's edges to the end.
        std::vector<std::pair<uint32_t, uint32_t>> corners;
        float cost = 0.0f;
        sVertex* collapse = nullptr;
        // Scratch for EdgeCost: how many faces of the vertex being costed use this one. It means
        // nothing between calls.
        int count = 0;
    };
    struct sTriangle
    {
        sVertex* v[3];
        glm::vec3 normal;
        bool deleted = false;
        bool Has(const sVertex* vertex) const { return v[0] == vertex || v[1] == vertex || v[2] == vertex; }
        // A triangle of three distinct collinear points has a zero cross product, and normalizing
        // that gives NaN; EdgeCost copes with such normals.
        void ComputeNormal()
        {
            normal = glm::normalize(glm::cross(v[1]->position - v[0]->position, v[2]->position - v[1]->position));
        }
    };
    // Exact comparison by x, then y, then z: only equal coordinates share a node, with 0 and -0
    // counting as equal. A NaN would compare as neither less nor greater, so the order holds for
    // finite positions only.
    struct sLess
    {
        bool operator()(const glm::vec3& a, const glm::vec3& b) const
        {
            if (a.x != b.x)
                return a.x < b.x;
            if (a.y != b.y)
                return a.y < b.y;
            return a.z < b.z;
        }
    };

    // Works once per instance, because the members are filled and not cleared. Indices must lie
    // within the vertices; a trailing incomplete triple is ignored.
    sProgressiveMesh Build(const sGeometryData& mesh)
    {
        std::vector<sVertex*> of;
        // The global sVertex is the mesh's record; the unqualified name here means the nested
        // node.
        for (const ::sVertex& input : mesh.vertices) {
            auto found = m_map.find(input.position);
            if (found == m_map.end()) {
                m_owned.push_back(std::make_unique<sVertex>());
                m_owned.back()->position = input.position;
                found = m_map.emplace(input.position, m_owned.back().get()).first;
            }
            of.push_back(found->second);
        }
        for (size_t corner = 0; corner + 2 < mesh.indices.size(); corner += 3) {
            const uint32_t a = mesh.indices[corner], b = mesh.indices[corner + 1], c = mesh.indices[corner + 2];
            sVertex *p0 = of[a], *p1 = of[b], *p2 = of[c];
            // Tests indices and positions, so a triangle between two seam copies of one point is
            // skipped too. A skipped triangle adds no corners, and a vertex used by no other
            // triangle therefore gets no slot.
            if (a == b || b == c || a == c || p0 == p1 || p1 == p2 || p0 == p2)
                continue;
            m_triangles.push_back(std::make_unique<sTriangle>());
            sTriangle* t = m_triangles.back().get();
            t->v[0] = p0;
            t->v[1] = p1;
            t->v[2] = p2;
            t->ComputeNormal();
            // The link order is part of the result: for a first triangle 0, 2, 3 the neighbours of
            // 0 become 3, then 2. Swapping these calls would change which of two equal costs wins.
            AddFace(p0, t), Link(p0, p2), Link(p2, p0), p0->corners.emplace_back(a, c), p2->corners.emplace_back(c, a);
            AddFace(p1, t), Link(p1, p0), Link(p0, p1), p1->corners.emplace_back(b, a), p0->corners.emplace_back(a, b);
            AddFace(p2, t), Link(p2, p1), Link(p1, p2), p2->corners.emplace_back(c, b), p1->corners.emplace_back(b, c);
        }
        // Inserts in position order, so equal starting costs are removed by lowest x, then y, then
        // z. All triangles must be linked before the first cost is taken.
        for (auto& [position, vertex] : m_map) {
            VertexCost(vertex);
            Insert(vertex);
        }
        const size_t n = mesh.vertices.size();
        std::vector<int32_t> target(n, -1);
        sProgressiveMesh result;
        result.permutation.assign(n, 0);
        result.collapseMap.assign(n, 0);
        // Slots are given from the end: with 16 vertices the first one removed gets slot 15.
        // Keeping the first slots thus keeps the vertices removed last.
        int32_t next = int32_t(n);
        while (!m_list.empty()) {
            sVertex* u = m_list.back();
            m_list.pop_back();
            // Brings the pairs of each mesh vertex together. The sort has to be stable so that
            // within a run the edges stay in triangle order, since the first fitting one is taken.
            std::stable_sort(u->corners.begin(), u->corners.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            // Each run is one mesh vertex at this position and gets its own slot and its own
            // target.
            for (size_t run = 0; run < u->corners.size();) {
                size_t end = run;
                while (end < u->corners.size() && u->corners[end].first == u->corners[run].first)
                    ++end;
                int32_t k = -1;
                if (u->collapse) {
                    for (size_t pair = run; pair < end && k < 0; ++pair) {
                        // The vertex across the edge may have been removed already, so its chain
                        // of targets is followed to the one that stands for it now. If 7 went to 4
                        // and 4 to 2, an edge to 7 counts as an edge to 2.
                        int32_t reached = int32_t(u->corners[pair].second);
                        while (target[size_t(reached)] >= 0)
                            reached = target[size_t(reached)];
                        // Accepts the reached vertex only if it belongs to the node being
                        // collapsed onto. This keeps a seam copy on its own side.
                        for (const auto& other : u->collapse->corners) {
                            if (int32_t(other.first) == reached)
                                k = reached;
                        }
                    }
                    // No edge of this mesh vertex leads to the chosen node, so it takes that
                    // node's first mesh vertex. The list cannot be empty, as a neighbour comes
                    // from a triangle, which adds corners to all three nodes.
                    if (k < 0)
                        k = int32_t(u->collapse->corners.front().first);
                }
                const uint32_t i = u->corners[run].first;
                target[i] = k;
                --next;
                result.permutation[i] = next;
                // Holds a mesh vertex index for now: the target is still alive and gets its slot
                // only when it is removed itself.
                result.collapseMap[size_t(next)] = k;
                run = end;
            }
            Collapse(u, u->collapse);
        }
        // Turns the mesh vertices into slots once all are known. Targets are removed later than
        // what moves onto them, so their slots are lower; a vertex without a target maps to 0.
        for (int32_t& slot : result.collapseMap)
            slot = slot < 0 ? 0 : result.permutation[size_t(slot)];
        // Equals the number of vertices that got no slot, as the slots were filled from the top;
        // those below it belong to no vertex.
        result.firstSlot = next;
        return result;
    }

private:
    // Keeps the order of the rest, and an absent value is no error.
    template <typename T>
    static void Erase(std::vector<T*>& list, T* value)
    {
        const auto found = std::find(list.begin(), list.end(), value);
        if (found != list.end())
            list.erase(found);
    }
    template <typename T>
    static bool Has(const std::vector<T*>& list, T* value)
    {
        return std::find(list.begin(), list.end(), value) != list.end();
    }
    // A face must be listed once only: a second entry would add two to the counts in EdgeCost and
    // distort the border term.
    static void AddFace(sVertex* vertex, sTriangle* t)
    {
        if (!Has(vertex->faces, t))
            vertex->faces.push_back(t);
    }
    static void Link(sVertex* from, sVertex* to)
    {
        if (!Has(from->neighbours, to))
            from->neighbours.push_back(to);
    }

    // Cost of moving u onto v: the length times a curvature factor, from 0.001 when flat to 2.001
    // when a face turns right over, plus a border penalty. It is not symmetric, since only u's
    // faces and neighbours are looked at.
    float EdgeCost(sVertex* u, sVertex* v)
    {
        const float length = glm::length(v->position - u->position);
        if (length == 0.0f)
            return 0.0f;
        // The sides are the faces on the edge itself, those that vanish when u moves onto v.
        m_sides.clear();
        for (sTriangle* f : u->faces) {
            if (f->Has(v))
                m_sides.push_back(f);
        }
        // Counts left from other vertices must go first. The count of u grows as well but is not
        // read here.
        for (sVertex* n : u->neighbours)
            n->count = 0;
        for (sTriangle* f : u->faces) {
            for (sVertex* corner : f->v)
                ++corner->count;
        }
        double border = 0.0;
        for (sVertex* n : u->neighbours) {
            // An odd count marks an open edge from u to n. Its share along the direction of travel
            // is penalised: a border vertex sliding along a straight border of unit spacing pays
            // 100, one moving at right angles to it pays nothing.
            if (n != v && n->count % 2 == 1) {
                border += 100.0 *
                          double(std::fabs(glm::dot(n->position - u->position, (v->position - u->position) / length)));
            }
        }
        float flatness = 1.0f;
        for (sTriangle* f : u->faces) {
            float m = -1.0f;
            // Each face is compared with the side nearest to its own direction. With m as the
            // first argument, a NaN product from a zero-area face leaves m as it was, so such a
            // face ends at -1 and counts as fully turned.
            for (sTriangle* s : m_sides)
                m = std::max(m, glm::dot(f->normal, s->normal));
            flatness = std::min(flatness, m);
        }
        return float((1.001 - double(flatness)) * double(length) + border);
    }
    // Sets cost and target together. A node without neighbours costs -0.01, less than an edge, and
    // goes next.
    void VertexCost(sVertex* u)
    {
        u->collapse = nullptr;
        if (u->neighbours.empty()) {
            u->cost = -0.01f;
            return;
        }
        u->cost = FLT_MAX;
        for (sVertex* n : u->neighbours) {
            const float c = EdgeCost(u, n);
            // Strictly less, so the earliest neighbour wins a tie. Infinite and NaN costs do not
            // pass, and if none does the node has no target, one reason this build is no yardstick
            // for non-finite meshes.
            if (c < u->cost) {
                u->cost = c;
                u->collapse = n;
            }
        }
    }
    // A new entry goes in front of its equals, and Build takes from the back, so among equal costs
    // the one inserted first leaves first.
    void Insert(sVertex* vertex)
    {
        const auto at = std::lower_bound(m_list.begin(), m_list.end(), vertex->cost,
                                         [](const sVertex* element, float cost) { return element->cost > cost; });
        m_list.insert(at, vertex);
    }
    // The vertex must be in the list, or the walk below would run past its end.
    void UpdateCost(sVertex* vertex)
    {
        const float old = vertex->cost;
        VertexCost(vertex);
        const float cost = vertex->cost;
        // An unchanged cost keeps its place among its equals; reinserting it would make it the
        // newest and change the order of removal.
        if (cost == old)
            return;
        // Found under its old cost, which the list is sorted by.
        vertex->cost = old;
        auto at = std::lower_bound(m_list.begin(), m_list.end(), old,
                                   [](const sVertex* element, float c) { return element->cost > c; });
        // The search lands on the first entry of that cost, and the vertex may be further along
        // among its equals.
        while (*at != vertex)
            ++at;
        m_list.erase(at);
        vertex->cost = cost;
        Insert(vertex);
    }
    // Build has already taken u off the list. Without a target nothing is relinked.
    void Collapse(sVertex* u, sVertex* v)
    {
        if (!v)
            return;
        for (sVertex* q : u->neighbours) {
            // Where q already knows v, the link to u is just dropped. Otherwise v takes u's
            // position in q's list, so that q's ties are still decided in the same order.
            if (q == v || Has(q->neighbours, v)) {
                Erase(q->neighbours, u);
            } else {
                *std::find(q->neighbours.begin(), q->neighbours.end(), u) = v;
                v->neighbours.push_back(q);
            }
        }
        for (sTriangle* t : u->faces) {
            for (sVertex*& corner : t->v) {
                if (corner == u)
                    corner = v;
            }
            // Faces that held both u and v now hold v twice. They leave the lists of v and of
            // their third corner, so later counts no longer see them.
            if (t->v[0] == t->v[1] || t->v[1] == t->v[2] || t->v[0] == t->v[2]) {
                Erase(v->faces, t);
                for (sVertex* n : u->neighbours) {
                    if (n != v && t->Has(n))
                        Erase(n->faces, t);
                }
                t->deleted = true;
            } else {
                t->ComputeNormal();
                AddFace(v, t);
            }
        }
        // Only after all links and normals are settled. A cost depends on the node's own faces and
        // neighbours, which change only for nodes next to u, so no others need a new one. The
        // order here sets the age among equal costs.
        for (sVertex* n : u->neighbours)
            UpdateCost(n);
    }

    std::map<glm::vec3, sVertex*, sLess> m_map;
    // Owns the nodes; the raw pointers elsewhere stay valid while this vector grows, because the
    // nodes themselves do not move.
    std::vector<std::unique_ptr<sVertex>> m_owned;
    std::vector<std::unique_ptr<sTriangle>> m_triangles;
    std::vector<sVertex*> m_list;
    std::vector<sTriangle*> m_sides;
};

sProgressiveMesh Built(const sGeometryData& mesh)
{
    sProgressiveMesh built;
    EXPECT_TRUE(BuildProgressiveMesh(mesh.vertices, mesh.indices, built));
    return built;
}

struct sNamedMesh
{
    const char* name;
    sGeometryData mesh;
};

} // namespace

// Demands exact equality, so ties must be broken alike too. Flat grids are rich in equal costs,
// and the collinear case brings in NaN normals.
TEST(ProgressiveMeshTest, OrdersRemovalsAsTheSortedCostList)
{
    const sNamedMesh cases[] = {
        {"flat grid", FlatGrid(12, 12)},
        {"height field 1", RandomHeightField(9, 1)},
        {"height field 2", RandomHeightField(11, 2)},
        {"height field 3", RandomHeightField(14, 3)},
        {"closed sphere", ClosedSphere(8, 12)},
        {"UV seam", SeamStrip(9)},
        {"two components", Appended(FlatGrid(4, 5), Shifted(RandomHeightField(5, 4), glm::vec3(10, 0, 0)))},
        {"degenerate triangles", GridWithDegenerateTriangles()},
        {"collinear triangles", GridWithCollinearTriangles()},
        {"crowded apex", CrowdedApex(50)},
        {"book of pages", Appended(BookOfPages(5), Shifted(FlatGrid(3, 3), glm::vec3(0, 0, 5)))},
    };
    for (const sNamedMesh& entry : cases) {
        SCOPED_TRACE(entry.name);
        const sProgressiveMesh expected = ReferenceBuild().Build(entry.mesh);
        const sProgressiveMesh built = Built(entry.mesh);
        EXPECT_EQ(built.permutation, expected.permutation);
        EXPECT_EQ(built.collapseMap, expected.collapseMap);
        EXPECT_EQ(built.firstSlot, expected.firstSlot);
    }
}

TEST(ProgressiveMeshTest, CostsOnAFlatGrid)
{
    // 4 x 4 vertices of unit spacing: vertex 5 is inside, 1 on the lower border between 0 and 2.
    const sGeometryData grid = FlatGrid(4, 4);
    // Moving 1 to 2 leaves the border edge to 0 straight behind, giving 100 plus 0.001 for the
    // flat unit length. Moving 1 to 5 is square to the edges to 0 and 2, so only 0.001 remains.
    struct sEdge
    {
        const char* name;
        uint32_t from, to;
        float cost;
    } const edges[] = {
        {"interior axis edge", 5, 6, 0.001f},
        {"along a straight border", 1, 2, 100.001f},
        {"from the border inwards", 1, 5, 0.001f},
    };
    for (const sEdge& edge : edges) {
        SCOPED_TRACE(edge.name);
        EXPECT_FLOAT_EQ(EdgeCollapseCost(grid.vertices, grid.indices, edge.from, edge.to), edge.cost);
    }

    sGeometryData lonely = grid;
    lonely.vertices.push_back({glm::vec3(9, 9, 9), glm::vec3(0, 0, 1)});
    EXPECT_EQ(VertexCollapseCost(lonely.vertices, lonely.indices, 16), -0.01f);
    const sProgressiveMesh built = Built(lonely);
    EXPECT_FALSE(built.HasSlot(16));
    // The 16 grid vertices fill slots 16 down to 1, which leaves slot 0 without a vertex.
    EXPECT_EQ(built.firstSlot, 1);
}

// The spine of five pages has every page as a side, so each face meets itself and the flatness is 1: the cost is
// 0.001 times the spine's length 2 plus the border term, 100 times the page corners' heights 0.8, 0.95, 1.1, 0.8
// and 0.95 along the spine.
TEST(ProgressiveMeshTest, AnEdgeWithMoreThanTwoSidesWeighsThemAll)
{
    const sGeometryData book = BookOfPages(5);
    // Each page corner lies on one face, so all five count as open edges; their heights sum to
    // 4.6, hence 460 plus 0.002.
    EXPECT_FLOAT_EQ(EdgeCollapseCost(book.vertices, book.indices, 0, 1), 460.002f);
}

// Every edge non-finite: the vertex still moves onto its first neighbour instead of nowhere.
TEST(ProgressiveMeshTest, AVertexWhoseCostsAreAllNonFiniteMovesOntoItsFirstNeighbour)
{
    sGeometryData quad;
    // The coordinates fit in a float, but the differences of 6e38 between them overflow to
    // infinity.
    for (const glm::vec2 corner :
         {glm::vec2(-3e38f, -3e38f), glm::vec2(3e38f, -3e38f), glm::vec2(3e38f, 3e38f), glm::vec2(-3e38f, 3e38f)})
        quad.vertices.push_back({glm::vec3(corner, 0.0f), glm::vec3(0, 0, 1)});
    // The triangle 0, 2, 3 comes first so that vertex 3 is the first neighbour of 0, as in the
    // reference's link order.
    quad.indices = {0, 2, 3, 0, 1, 2};
    const sProgressiveMesh built = Built(quad);
    ASSERT_EQ(built.permutation[0], 3) << "removed first";
    EXPECT_EQ(built.collapseMap[3], built.permutation[3]);
    // A vertex that moves nowhere would show 0 here, so the check above proves something only if
    // the slot of vertex 3 is not 0.
    EXPECT_NE(built.collapseMap[3], 0);
}

TEST(ProgressiveMeshTest, StopsWhenCancelled)
{
    const sGeometryData grid = FlatGrid(20, 20);
    const std::atomic<bool> cancel{true};
    sProgressiveMesh built;
    EXPECT_FALSE(BuildProgressiveMesh(grid.vertices, grid.indices, built, &cancel));
}

TEST(ProgressiveMeshTest, ReductionTargets)
{
    // The target is the share of the vertices, capped by the maximum. The first case expects 199
    // and not 200 because the product falls just short and is cut, not rounded.
    struct sTarget
    {
        size_t vertices;
        float share;
        int64_t maximum;
        uint64_t target;
    } const targets[] = {
        {1000, 20.0f * 0.01f, 65535, 199}, // the share is 0.19999999 in single precision
        {1000, 20.0f * 0.01f, 150, 150},   {1000, 0.0f, 65535, 0}, {1000, 0.5f, 0, 0}, {1000, 1.0f, 5000, 1000},
    };
    for (const sTarget& target : targets)
        EXPECT_EQ(ReductionTarget(target.vertices, target.share, target.maximum), target.target);
}

// At the full count the result is the welded copy without its degenerate triangles, also those whose corner no
// other triangle uses: such a corner has no slot and must not stand in for another vertex.
TEST(ProgressiveMeshTest, TheFullTargetKeepsTheMeshWithoutDegenerateTriangles)
{
    sGeometryData mesh = GridWithDegenerateTriangles();
    OptimizeMesh(mesh, false);
    const sProgressiveMesh built = Built(mesh);
    sGeometryData after;
    ReduceGeometry(mesh, built, mesh.vertices.size(), after);
    // The reduced vertices are in slot order, so both meshes go through the same optimisation
    // before they are compared.
    OptimizeMesh(after, false);

    sGeometryData expected = FlatGrid(5, 5);
    OptimizeMesh(expected, false);
    EXPECT_EQ(after.indices, expected.indices);
    ASSERT_EQ(after.vertices.size(), expected.vertices.size());
    for (size_t vertex = 0; vertex < after.vertices.size(); ++vertex)
        EXPECT_EQ(after.vertices[vertex].position, expected.vertices[vertex].position) << vertex;
}

TEST(ProgressiveMeshTest, AnEmptyTargetEmptiesTheMesh)
{
    sGeometryData mesh = RandomHeightField(6, 7);
    const sProgressiveMesh built = Built(mesh);
    sGeometryData after;
    ReduceGeometry(mesh, built, 0, after);
    OptimizeMesh(after, false);
    EXPECT_TRUE(after.vertices.empty());
    EXPECT_TRUE(after.indices.empty());
}

// Below, at and past the vertex count: the records of the first target slots in slot order (zero records where no
// vertex has the slot), every triangle's corners where MapToTarget takes their slots, less those that collapse.
TEST(ProgressiveMeshTest, EveryTargetKeepsTheFirstSlotsAndMapsTheCornersAsMapToTargetDoes)
{
    sGeometryData mesh = Appended(RandomHeightField(9, 4), Shifted(SeamStrip(7), glm::vec3(20.0f, 0.0f, 0.0f)));
    // Fills only missing UV entries, so that each vertex has one to compare.
    mesh.uvSets[0].resize(mesh.vertices.size(), glm::vec2(0.5f));
    const sProgressiveMesh built = Built(mesh);
    const size_t count = mesh.vertices.size();
    for (const uint64_t target :
         {uint64_t(0), uint64_t(1), uint64_t(count / 3), uint64_t(count - 1), uint64_t(count), uint64_t(count + 2)}) {
        SCOPED_TRACE(target);
        sGeometryData after;
        ReduceGeometry(mesh, built, target, after);
        ASSERT_EQ(after.vertices.size(), target);
        ASSERT_EQ(after.uvSets[0].size(), target);
        for (uint32_t vertex = 0; vertex < count; ++vertex) {
            const auto slot = uint64_t(built.permutation[vertex]);
            if (built.HasSlot(vertex) && slot < target) {
                EXPECT_EQ(after.vertices[slot].position, mesh.vertices[vertex].position);
                EXPECT_EQ(after.uvSets[0][slot], mesh.uvSets[0][vertex]);
            }
        }
        std::vector<uint32_t> expected;
        for (size_t corner = 0; corner < mesh.indices.size(); corner += 3) {
            uint32_t mapped[3];
            bool kept = true;
            for (int k = 0; k < 3; ++k) {
                const uint32_t vertex = mesh.indices[corner + size_t(k)];
                kept = kept && built.HasSlot(vertex);
                // A corner without a slot drops the whole triangle, and the mapping is not asked
                // for it or the corners after it.
                mapped[k] = kept ? uint32_t(MapToTarget(built, built.permutation[vertex], target)) : 0;
            }
            kept = kept && mapped[0] != mapped[1] && mapped[1] != mapped[2] && mapped[0] != mapped[2];
            if (kept) {
                const glm::vec3 &p0 = after.vertices[mapped[0]].position, &p1 = after.vertices[mapped[1]].position,
                                &p2 = after.vertices[mapped[2]].position;
                // Different slots may still hold the same position, as seam copies do; such a
                // triangle has no area and is left out.
                if (p0 != p1 && p1 != p2 && p0 != p2)
                    expected.insert(expected.end(), mapped, mapped + 3);
            }
        }
        EXPECT_EQ(after.indices, expected);
    }
}

// A collapse map of another length than the vertices does not belong to the mesh.
TEST(ProgressiveMeshTest, AShortCollapseMapLeavesTheMeshAsItIs)
{
    const sGeometryData mesh = RandomHeightField(5, 3);
    sProgressiveMesh built = Built(mesh);
    built.collapseMap.pop_back();
    sGeometryData after;
    ReduceGeometry(mesh, built, 4, after);
    EXPECT_EQ(after.indices, mesh.indices);
    EXPECT_EQ(after.vertices.size(), mesh.vertices.size());
}

// Each vertex at a seam position keeps its own UV coordinates and moves onto a vertex across one of its own edges.
TEST(ProgressiveMeshTest, SeamVerticesKeepTheirOwnSlotsAndSides)
{
    const sGeometryData strip = SeamStrip(9);
    const sProgressiveMesh built = Built(strip);
    const uint32_t seamVertex = 4 * 2, seamCopy = uint32_t(strip.vertices.size() - 2);
    ASSERT_EQ(strip.vertices[seamVertex].position, strip.vertices[seamCopy].position);
    EXPECT_NE(built.permutation[seamVertex], built.permutation[seamCopy]);
    const auto slotOf = [&](uint32_t vertex) { return built.permutation[vertex]; };
    // The inverse of the permutation, needed because the collapse map speaks in slots while the
    // indices speak in vertices. It relies on each vertex of the strip having its own slot.
    std::map<int32_t, uint32_t> vertexOfSlot;
    for (uint32_t vertex = 0; vertex < strip.vertices.size(); ++vertex)
        vertexOfSlot[slotOf(vertex)] = vertex;
    for (const uint32_t vertex : {seamVertex, seamCopy}) {
        const int32_t slot = slotOf(vertex);
        if (slot == 0)
            continue; // the last one stays
        const uint32_t onto = vertexOfSlot[built.collapseMap[size_t(slot)]];
        bool shared = false;
        // Any two corners of a triangle share an edge, so one input triangle holding both vertices
        // is enough.
        for (size_t corner = 0; corner < strip.indices.size(); corner += 3) {
            const uint32_t* t = &strip.indices[corner];
            const bool hasVertex = t[0] == vertex || t[1] == vertex || t[2] == vertex;
            const bool hasOnto = t[0] == onto || t[1] == onto || t[2] == onto;
            shared = shared || (hasVertex && hasOnto);
        }
        EXPECT_TRUE(shared) << "vertex " << vertex << " moves onto " << onto;
    }
}

// Indices past the vertices leave the mesh as it is; non-finite positions still give every used vertex a slot.
TEST(ProgressiveMeshTest, BadInputPassesThroughOrStillReduces)
{
    sGeometryData outOfRange = FlatGrid(3, 3);
    outOfRange.indices.back() = 99;
    sProgressiveMesh built;
    EXPECT_TRUE(BuildProgressiveMesh(outOfRange.vertices, outOfRange.indices, built));
    sGeometryData after;
    ReduceGeometry(outOfRange, built, 2, after);
    EXPECT_EQ(after.indices, outOfRange.indices);
    EXPECT_EQ(after.vertices.size(), outOfRange.vertices.size());

    sGeometryData nonFinite = FlatGrid(6, 6);
    nonFinite.vertices[7].position.z = std::nanf("");
    nonFinite.vertices[8].position.x = INFINITY;
    nonFinite.vertices[20].position.z = std::nanf("");
    built = Built(nonFinite);
    // All 36 vertices have a slot, including the three with NaN or infinite coordinates.
    EXPECT_EQ(built.firstSlot, 0);
    // Runs through every target from 0 to 36; at 0 no index could pass, so no triangle may be
    // left.
    for (uint64_t target = 0; target <= nonFinite.vertices.size(); ++target) {
        ReduceGeometry(nonFinite, built, target, after);
        for (uint32_t index : after.indices)
            ASSERT_LT(index, target);
    }
}
