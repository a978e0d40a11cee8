#include "render/DrawChunk.h"

#include "geometry/TangentFrames.h"

#include <QOpenGLFunctions>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace {

constexpr int UploadedUvSets[] = {0, 1, 3};
constexpr uint64_t PositionNormalStride = 24;
constexpr uint64_t TangentStride = 12;
constexpr uint64_t UvStride = 8;
constexpr uint64_t SkinStride = 32;

static_assert(sizeof(sVertex) == PositionNormalStride, "positions and normals are uploaded as they lie");
static_assert(sizeof(glm::vec2) == UvStride && sizeof(glm::vec3) == TangentStride, "glm vectors are packed");

bool IsBuffer(QOpenGLFunctions* gl, GLuint name)
{
    return name && gl->glIsBuffer(name);
}

// Binds the vertex and element buffers when both names still name buffers.
bool BindBuffers(QOpenGLFunctions* gl, GLuint vertices, GLuint elements)
{
    if (!IsBuffer(gl, vertices) || !IsBuffer(gl, elements))
        return false;
    gl->glBindBuffer(GL_ARRAY_BUFFER, vertices);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elements);
    return true;
}

std::vector<uint16_t> EdgeIndices(const std::vector<uint32_t>& indices)
{
    std::vector<uint16_t> edges;
    edges.reserve(2 * indices.size());
    for (size_t first = 0; first + 2 < indices.size(); first += 3) {
        const uint16_t i0 = static_cast<uint16_t>(indices[first]);
        const uint16_t i1 = static_cast<uint16_t>(indices[first + 1]);
        const uint16_t i2 = static_cast<uint16_t>(indices[first + 2]);
        edges.insert(edges.end(), {i0, i1, i1, i2, i2, i0});
    }
    return edges;
}

sDrawChunk EmptyChunkOf(const sGeometryData& data)
{
    sDrawChunk chunk;
    chunk.bindMatrix = data.bindMatrix;
    chunk.skeleton = data.skeleton;
    return chunk;
}

// Fills the chunks one after the other from the welded data, numbering each chunk's vertices by first use.
//
// Once a chunk is full, the later triangles whose corners all lie in it belong to it, in their order. Rather
// than searching for them when the chunk closes, each triangle asks when the walk reaches it whether a closed
// chunk holds all its corners, and joins the first such chunk. Chunks close in walk order and never change
// afterwards, so each chunk receives exactly those triangles, in ascending order, while the cost stays one
// short membership list per corner instead of a vertex-to-triangle index over the whole mesh.
class ChunkSplitter
{
public:
    ChunkSplitter(const sGeometryData& welded, size_t maxVertices)
        : m_welded(welded), m_maxVertices(maxVertices), m_triangleCount(welded.indices.size() / 3),
          m_latest(welded.vertices.size(), sMembership{None, None, None})
    {
        StartChunk();
    }

    std::vector<sDrawChunk> Run()
    {
        for (size_t triangle = 0; triangle < m_triangleCount; ++triangle) {
            if (!m_chunks.empty() && JoinClosedChunk(triangle))
                continue;
            if (m_openVertexCount + NewCornerCount(triangle) > m_maxVertices) {
                FinishChunk();
                StartChunk();
            }
            AddTriangle(triangle);
        }
        if (m_openVertexCount) {
            // Only the last chunk may be far from full.
            m_chunk.vertices.shrink_to_fit();
            for (std::vector<glm::vec2>& uvs : m_chunk.uvSets)
                uvs.shrink_to_fit();
            m_chunk.skin.shrink_to_fit();
            FinishChunk();
        }
        return std::move(m_chunks);
    }

private:
    static constexpr uint32_t None = std::numeric_limits<uint32_t>::max();

    // One vertex in one chunk. A vertex's latest membership is kept per vertex; when it joins another chunk
    // the latest moves to a shared list of earlier ones, which only vertices on chunk borders reach.
    struct sMembership
    {
        uint32_t chunk;
        uint32_t localIndex;
        uint32_t earlier; // index in m_earlier, or None
    };

    const uint32_t* Corners(size_t triangle) const { return m_welded.indices.data() + 3 * triangle; }
    uint32_t OpenChunk() const { return static_cast<uint32_t>(m_chunks.size()); }

    uint32_t LocalIndexInOpenChunk(uint32_t vertex) const
    {
        const sMembership& latest = m_latest[vertex];
        return latest.chunk == OpenChunk() ? latest.localIndex : None;
    }

    const sMembership* Earlier(const sMembership* membership) const
    {
        return membership->earlier == None ? nullptr : &m_earlier[membership->earlier];
    }

    // Takes the triangle into the first closed chunk holding its three corners, if any. Each corner's
    // memberships run from its latest chunk back, so the lists are intersected like sorted lists: the walk
    // stops when the shortest one ends, and a vertex shared by many chunks costs only as far as its partners.
    bool JoinClosedChunk(size_t triangle)
    {
        const uint32_t* corners = Corners(triangle);
        const uint32_t open = OpenChunk();
        const sMembership* lists[3];
        for (int corner = 0; corner < 3; ++corner) {
            const sMembership* latest = &m_latest[corners[corner]];
            if (latest->chunk == open)
                latest = Earlier(latest);
            if (!latest || latest->chunk == None)
                return false;
            lists[corner] = latest;
        }
        const sMembership* found[3] = {};
        for (;;) {
            const uint32_t lowest = std::min({lists[0]->chunk, lists[1]->chunk, lists[2]->chunk});
            const bool common = lists[0]->chunk == lowest && lists[1]->chunk == lowest && lists[2]->chunk == lowest;
            if (common)
                std::copy(lists, lists + 3, found);
            for (const sMembership*& list : lists) {
                if (common || list->chunk > lowest)
                    list = Earlier(list);
                if (!list)
                    return Join(found);
            }
        }
    }

    // The last common chunk met is the first chunk.
    bool Join(const sMembership* const (&found)[3])
    {
        if (!found[0])
            return false;
        std::vector<uint32_t>& indices = m_chunks[found[0]->chunk].indices;
        for (const sMembership* membership : found)
            indices.push_back(membership->localIndex);
        return true;
    }

    // Distinct corners, so that a degenerate triangle does not count a vertex twice.
    size_t NewCornerCount(size_t triangle) const
    {
        const uint32_t* corners = Corners(triangle);
        size_t count = 0;
        for (int corner = 0; corner < 3; ++corner) {
            const bool repeated =
                (corner > 0 && corners[corner] == corners[0]) || (corner > 1 && corners[corner] == corners[1]);
            if (!repeated && LocalIndexInOpenChunk(corners[corner]) == None)
                ++count;
        }
        return count;
    }

    // Room for a full chunk's vertices up front: growing them copies, and fresh memory is costly to touch.
    void StartChunk()
    {
        m_chunk = EmptyChunkOf(m_welded);
        m_openVertexCount = 0;
        const size_t capacity = std::min(m_maxVertices, m_welded.vertices.size());
        m_chunk.vertices.reserve(capacity);
        for (size_t set = 0; set < m_welded.uvSets.size(); ++set) {
            if (!m_welded.uvSets[set].empty())
                m_chunk.uvSets[set].reserve(capacity);
        }
        if (!m_welded.skin.empty())
            m_chunk.skin.reserve(capacity);
    }

    void FinishChunk() { m_chunks.push_back(std::move(m_chunk)); }

    void AddTriangle(size_t triangle)
    {
        const uint32_t* corners = Corners(triangle);
        for (int corner = 0; corner < 3; ++corner) {
            const uint32_t vertex = corners[corner];
            uint32_t local = LocalIndexInOpenChunk(vertex);
            if (local == None)
                local = AddVertex(vertex);
            m_chunk.indices.push_back(local);
        }
    }

    uint32_t AddVertex(uint32_t vertex)
    {
        const uint32_t local = m_openVertexCount++;
        sMembership& latest = m_latest[vertex];
        uint32_t earlier = None;
        if (latest.chunk != None) {
            earlier = static_cast<uint32_t>(m_earlier.size());
            m_earlier.push_back(latest);
        }
        latest = {OpenChunk(), local, earlier};
        m_chunk.vertices.push_back(m_welded.vertices[vertex]);
        for (size_t set = 0; set < m_welded.uvSets.size(); ++set) {
            if (!m_welded.uvSets[set].empty())
                m_chunk.uvSets[set].push_back(m_welded.uvSets[set][vertex]);
        }
        if (!m_welded.skin.empty())
            m_chunk.skin.push_back(m_welded.skin[vertex]);
        return local;
    }

    const sGeometryData& m_welded;
    const size_t m_maxVertices;
    const size_t m_triangleCount;
    std::vector<sMembership> m_latest; // per welded vertex
    std::vector<sMembership> m_earlier;
    std::vector<sDrawChunk> m_chunks; // the closed chunks
    sDrawChunk m_chunk;               // the open one
    uint32_t m_openVertexCount = 0;
};

} // namespace

bool sDrawChunk::HasUvStream(int set) const
{
    const bool uploaded = set == 0 || set == 1 || set == 3;
    return uploaded && !vertices.empty() && uvSets[set].size() == vertices.size();
}

uint64_t sDrawChunk::GetUvStreamOffset(int set) const
{
    const uint64_t count = vertices.size();
    uint64_t offset = (PositionNormalStride + 2 * TangentStride) * count;
    for (int uploaded : UploadedUvSets) {
        if (uploaded == set)
            break;
        if (HasUvStream(uploaded))
            offset += UvStride * count;
    }
    return offset;
}

bool sDrawChunk::HasSkinStream() const
{
    return !vertices.empty() && skin.size() == vertices.size();
}

uint64_t sDrawChunk::GetSkinStreamOffset() const
{
    return GetUvStreamOffset(3) + (HasUvStream(3) ? UvStride * vertices.size() : 0);
}

uint64_t sDrawChunk::GetVertexBufferSize() const
{
    return GetSkinStreamOffset() + (HasSkinStream() ? SkinStride * vertices.size() : 0);
}

void sDrawChunk::Upload(QOpenGLFunctions* gl)
{
    const size_t count = vertices.size();
    if (!vertexBuffer)
        gl->glGenBuffers(1, &vertexBuffer);
    if (vertexBuffer) {
        gl->glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        gl->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(GetVertexBufferSize()), nullptr, GL_STATIC_DRAW);
        gl->glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(PositionNormalStride * count), vertices.data());
        for (int set : UploadedUvSets) {
            if (HasUvStream(set))
                gl->glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(GetUvStreamOffset(set)),
                                    static_cast<GLsizeiptr>(UvStride * count), uvSets[set].data());
        }
        if (HasSkinStream()) {
            skinOffset = GetSkinStreamOffset();
            std::vector<float> stream;
            stream.reserve(8 * count);
            for (const sVertexSkinning& record : skin) {
                for (int32_t joint : record.joints)
                    stream.push_back(static_cast<float>(joint));
                stream.insert(stream.end(), record.weights, record.weights + 4);
            }
            gl->glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(skinOffset),
                                static_cast<GLsizeiptr>(SkinStride * count), stream.data());
        }
        gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    }

    if (!indexBuffer)
        gl->glGenBuffers(1, &indexBuffer);
    if (!indexBuffer)
        return;
    const std::vector<uint16_t> shortIndices(indices.begin(), indices.end());
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    gl->glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(uint16_t) * shortIndices.size()),
                     shortIndices.data(), GL_STATIC_DRAW);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void sDrawChunk::ComputeTangentFrames(std::vector<glm::vec3>& tangents, std::vector<glm::vec3>& bitangents,
                                      int uvSet) const
{
    const size_t count = vertices.size();
    const std::vector<glm::vec2>* uvs = nullptr;
    if (uvSet >= 0 && uvSet < static_cast<int>(uvSets.size()) && uvSets[uvSet].size() == count)
        uvs = &uvSets[uvSet];
    else if (uvSet > 0 && uvSets[0].size() == count)
        uvs = &uvSets[0];
    tangents.resize(count);
    bitangents.resize(count);
    ::ComputeTangentFrames(vertices.data(), count, indices.data(), indices.size(), uvs ? uvs->data() : nullptr,
                           tangents.data(), bitangents.data());
}

void sDrawChunk::UpdateTangentFrames(QOpenGLFunctions* gl, int uvSet)
{
    std::vector<glm::vec3> tangents;
    std::vector<glm::vec3> bitangents;
    ComputeTangentFrames(tangents, bitangents, uvSet);
    if (!gl || !vertexBuffer)
        return;
    const uint64_t count = vertices.size();
    gl->glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    gl->glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(PositionNormalStride * count),
                        static_cast<GLsizeiptr>(TangentStride * count), tangents.data());
    gl->glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>((PositionNormalStride + TangentStride) * count),
                        static_cast<GLsizeiptr>(TangentStride * count), bitangents.data());
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
}

bool sDrawChunk::BindTriangles(QOpenGLFunctions* gl) const
{
    return BindBuffers(gl, vertexBuffer, indexBuffer);
}

void sDrawChunk::DrawTriangles(QOpenGLFunctions* gl) const
{
    gl->glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_SHORT, nullptr);
}

bool sDrawChunk::BindEdges(QOpenGLFunctions* gl)
{
    if (!edgeBuffer) {
        gl->glGenBuffers(1, &edgeBuffer);
        if (edgeBuffer) {
            const std::vector<uint16_t> edges = EdgeIndices(indices);
            gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, edgeBuffer);
            gl->glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(uint16_t) * edges.size()),
                             edges.data(), GL_STATIC_DRAW);
        }
    }
    return BindBuffers(gl, vertexBuffer, edgeBuffer);
}

void sDrawChunk::DrawEdges(QOpenGLFunctions* gl) const
{
    gl->glDrawElements(GL_LINES, static_cast<GLsizei>(2 * indices.size()), GL_UNSIGNED_SHORT, nullptr);
}

void UnbindDrawChunkBuffers(QOpenGLFunctions* gl)
{
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

std::vector<sDrawChunk> SplitIntoDrawChunks(sGeometryData welded, size_t maxVertices)
{
    assert(maxVertices >= 3);
    assert(welded.IndicesInRange());
    assert(welded.indices.size() < std::numeric_limits<uint32_t>::max());
    if (welded.vertices.size() <= maxVertices) {
        std::vector<sDrawChunk> chunks(1);
        static_cast<sGeometryData&>(chunks[0]) = std::move(welded);
        return chunks;
    }
    return ChunkSplitter(welded, maxVertices).Run();
}
