#pragma once

#include "geometry/decal/DecalFrame.h"
#include "geometry/decal/DecalMeshTopology.h"
#include "geometry/decal/DecalVertex.h"

#include "SceneTypes.h"

#include <glm/glm.hpp>

#include <cfloat>
#include <cstdint>
#include <set>
#include <vector>

namespace Decal {

// The propagation state of one topology vertex.
struct VertexState
{
    uint8_t reached = 0;            // its coordinates count
    int32_t parent = -1;            // the topology vertex it was reached from
    float distance = FLT_MAX;       // from the anchor along the surface
    glm::vec2 uv{FLT_MAX, FLT_MAX}; // in the decal plane from the anchor, at the end texture coordinates
};

// Lays a rectangular picture onto a mesh around the point where a segment meets it. Texture coordinates spread
// from the hit triangle over the mesh topology in order of distance along the surface, each vertex unfolded
// from its placed neighbours, so that the picture follows curvature instead of stretching as a straight
// projection would. The covered triangles, cut to the picture's square, make the first part (lifted off the
// surface by the offset); the second part is the same surface facing the other way.
//
// Set size and the mesh once, then project any number of times; each successful Project replaces all results.
// One thread at a time.
class Projector
{
public:
    // x, y: the decal's width and height; z: its turn about the surface normal in degrees.
    glm::vec3 size{1.0f, 1.0f, 0.0f};

    // Keeps the mesh (the second form takes the lists over without a copy) and builds its topology. Triangles
    // with an index not below the vertex count or a corner position that is not finite are never hit nor
    // selected.
    void SetMesh(const std::vector<sVertex>& vertices, const std::vector<uint32_t>& indices);
    void SetMesh(std::vector<sVertex>&& vertices, std::vector<uint32_t>&& indices);

    // Projects where the segment from p0 to p1 first meets the mesh, seen from p0: FindHit, Propagate, then
    // BuildParts. Returns false, with both parts and the selected triangles empty and the anchor and states of
    // the last success kept, when nothing is hit or when size.x or size.y is zero or not finite, size.z is not
    // finite, or p0, p1 or offset is not finite. An offset too large for the mesh gives non-finite positions,
    // which the caller checks.
    bool Project(const glm::vec3& p0, const glm::vec3& p1, float offset);

    const glm::vec3& GetAnchor() const { return m_anchor; }
    const glm::vec3& GetAnchorNormal() const { return m_anchorNormal; }
    // The tangent frame at the anchor, turned by size.z.
    const Frame& GetFrame() const { return m_frame; }
    const std::vector<int>& GetSelectedTriangles() const { return m_selectedTriangles; }
    const MeshTopology& GetTopology() const { return m_topology; }
    const std::vector<Vertex>& GetFirstVertices() const { return m_firstVertices; }
    const std::vector<uint32_t>& GetFirstIndices() const { return m_firstIndices; }
    const std::vector<Vertex>& GetSecondVertices() const { return m_secondVertices; }
    const std::vector<uint32_t>& GetSecondIndices() const { return m_secondIndices; }

    // The stages of Project, callable one by one so that each can be timed.

    // The hit triangle and the segment parameter of the hit, or -1. Of two hits at the same parameter the
    // later triangle wins. Every triangle is tested.
    int FindHit(const glm::vec3& p0, const glm::vec3& p1, float& hitT) const;
    // Spreads decal coordinates from the triangle around anchor, selects the covered triangles and turns the
    // coordinates into texture coordinates. Returns false, changing nothing, for a triangle that SetMesh did
    // not accept.
    bool Propagate(int triangle, const glm::vec3& anchor);
    // Builds both parts from the selected triangles.
    void BuildParts(float offset);

private:
    // The parts of a neighbour's frame that unfolding from it needs; they depend on the neighbour alone.
    struct sUnfoldFrame
    {
        glm::vec3 position{0.0f};
        glm::vec3 xAxis{0.0f};
        glm::vec3 yAxis{0.0f};
        float cosine = 0.0f;
        float sine = 0.0f;
    };

    // A topology vertex that the current projection has touched; the others keep their reset state, so a
    // projection costs what it touches, not the whole mesh.
    struct sTouched
    {
        int vertex;
        VertexState state;
        // The insertion number of its live queue entry; 0 when it is not queued.
        uint64_t liveInsertion = 0;
        bool hasUnfoldFrame = false;
        sUnfoldFrame unfoldFrame;
    };

    struct sQueueEntry
    {
        uint32_t keyWord; // the key's float order as an unsigned word
        int slot;         // in m_touched
        uint64_t insertion;
    };

    void PrepareMesh();
    void ResetStates();
    // The vertex's slot in m_touched, made on first use (which may move the list).
    int Touch(int vertex);
    bool IsReached(int vertex) const;
    void Push(int slot, float key);
    int Pop();
    void Interpolate(int slot);
    const sUnfoldFrame& GetUnfoldFrame(int slot);
    void FillRejected(std::set<int>& rejected);
    void SelectTriangles();
    void ToTextureCoordinates();

    std::vector<sVertex> m_vertices;
    std::vector<uint32_t> m_indices;
    MeshTopology m_topology;
    // Per triangle: whether its indices and corner positions can be used.
    std::vector<uint8_t> m_triangleValid;
    // 1e-6 of the mesh's diagonal.
    float m_fHitTolerance = 0.0f;

    Frame m_frame;
    std::vector<int> m_selectedTriangles;
    glm::vec3 m_anchor{0.0f};
    glm::vec3 m_anchorNormal{0.0f};
    std::vector<Vertex> m_firstVertices;
    std::vector<uint32_t> m_firstIndices;
    std::vector<Vertex> m_secondVertices;
    std::vector<uint32_t> m_secondIndices;

    // The vertex states: per topology vertex its slot in m_touched, -1 while it has its reset state.
    std::vector<int> m_slotOf;
    std::vector<sTouched> m_touched;
    // A binary heap in (key, insertion) order; an entry whose insertion is no longer its vertex's live one
    // was replaced by a changed key and is skipped.
    std::vector<sQueueEntry> m_queue;
    uint64_t m_iInsertionCount = 0;
};

} // namespace Decal
