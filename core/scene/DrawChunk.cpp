/*
 * Cuts welded geometry into chunks of limited vertex count, uploads each into its own buffers and
 * computes its tangent frames. The vertex buffer holds whole streams one after the other:
 * positions with normals, tangents, bitangents, the filled UV sets, then skinning. The offset
 * methods, Upload and UpdateTangentFrames all rely on that order, so they have to change together.
 * Upload only reserves the tangent space, so UpdateTangentFrames has to run after each Upload.
 */
#include "scene/DrawChunk.h"

#include <QOpenGLFunctions>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace {

// The order here is the order of the streams in the buffer, and the sets have to match those
// HasUvStream accepts.
constexpr int UploadedUvSets[] = {0, 1, 3};
constexpr uint64_t PositionNormalStride = 24;
constexpr uint64_t TangentStride = 12;
constexpr uint64_t UvStride = 8;
constexpr uint64_t SkinStride = 32;
constexpr uint32_t NotInChunk = std::numeric_limits<uint32_t>::max();

static_assert(sizeof(sVertex) == PositionNormalStride, "positions and normals are uploaded as they lie");
static_assert(sizeof(glm::vec2) == UvStride && sizeof(glm::vec3) == TangentStride, "glm vectors are packed");

// Zero for a zero-length or non-finite vector. Scaling by the largest component first keeps tiny and huge
// vectors from underflowing or overflowing the squared length.
glm::vec3 SafeNormalize(const glm::vec3& vector)
{
    const float largest = std::max({std::fabs(vector.x), std::fabs(vector.y), std::fabs(vector.z)});
    if (!(largest > 0.0f) || !std::isfinite(largest))
        return glm::vec3(0.0f);
    const glm::vec3 scaled = vector / largest;
    return scaled / std::sqrt(glm::dot(scaled, scaled));
}

// Each chunk gets the same bind matrix and skeleton as the whole, so skin records can be copied
// without renumbering their joints.
sDrawChunk EmptyChunkOf(const sGeometryData& data)
{
    sDrawChunk chunk;
    chunk.bindMatrix = data.bindMatrix;
    chunk.skeleton = data.skeleton;
    return chunk;
}

// Fills the chunks one after the other from the welded data, numbering each chunk's vertices by first use.
class ChunkSplitter
{
public:
    // The geometry is kept by reference and has to outlive the splitter.
    ChunkSplitter(const sGeometryData& welded, size_t maxVertices)
        : m_welded(welded), m_maxVertices(maxVertices), m_triangleCount(welded.indices.size() / 3),
          m_localIndex(welded.vertices.size(), NotInChunk), m_taken(m_triangleCount, 0),
          m_testedBy(m_triangleCount, 0), m_chunk(EmptyChunkOf(welded))
    {
        BuildVertexTriangles();
    }

    // Works once per splitter, since it moves the finished chunks out of the members.
    std::vector<sDrawChunk> Run()
    {
        for (size_t triangle = 0; triangle < m_triangleCount; ++triangle) {
            if (m_taken[triangle])
                continue;
            // With a limit of 4 and vertices 0 to 3 in the chunk, triangle (2, 3, 4) brings one
            // new corner; 4 + 1 exceeds 4, so the chunk is closed first.
            if (m_chunkVertices.size() + NewCornerCount(triangle) > m_maxVertices) {
                // This has to come before StartNewChunk, which forgets the vertex numbers it
                // tests. Triangles left behind would make later chunks repeat these vertices.
                TakeEnclosedLaterTriangles(triangle);
                StartNewChunk();
            }
            AddTriangle(triangle);
        }
        // The last chunk is still open here. Without triangles there is none, and the result is
        // empty.
        if (!m_chunkVertices.empty())
            m_chunks.push_back(std::move(m_chunk));
        return std::move(m_chunks);
    }

private:
    const uint32_t* Corners(size_t triangle) const { return m_welded.indices.data() + 3 * triangle; }

    // Every vertex's triangles in ascending order, as one list with a start per vertex.
    void BuildVertexTriangles()
    {
        const size_t vertexCount = m_welded.vertices.size();
        const std::vector<uint32_t>& indices = m_welded.indices;
        m_firstTriangle.assign(vertexCount + 1, 0);
        // Counts go one slot late so that the running sum turns them into starts: triangles (0, 1,
        // 2) and (0, 1, 3) count as 0, 2, 2, 1, 1 and sum to 0, 2, 4, 5, 6.
        for (size_t corner = 0; corner < 3 * m_triangleCount; ++corner)
            ++m_firstTriangle[indices[corner] + 1];
        for (size_t vertex = 0; vertex < vertexCount; ++vertex)
            m_firstTriangle[vertex + 1] += m_firstTriangle[vertex];
        m_vertexTriangles.resize(3 * m_triangleCount);
        // Filling advances each start to the next vertex's start; shifting back restores them.
        for (size_t corner = 0; corner < 3 * m_triangleCount; ++corner)
            m_vertexTriangles[m_firstTriangle[indices[corner]]++] = static_cast<uint32_t>(corner / 3);
        for (size_t vertex = vertexCount; vertex > 0; --vertex)
            m_firstTriangle[vertex] = m_firstTriangle[vertex - 1];
        m_firstTriangle[0] = 0;
    }

    bool InChunk(uint32_t vertex) const { return m_localIndex[vertex] != NotInChunk; }

    // Distinct corners, so that a degenerate triangle does not count a vertex twice.
    size_t NewCornerCount(size_t triangle) const
    {
        const uint32_t* corners = Corners(triangle);
        size_t count = 0;
        for (int corner = 0; corner < 3; ++corner) {
            const bool repeated = (corner > 0 && corners[corner] == corners[0]) ||
                                  (corner > 1 && corners[corner] == corners[1]);
            if (!repeated && !InChunk(corners[corner]))
                ++count;
        }
        return count;
    }

    // Only triangles touching the chunk's vertices can lie inside it; each is tested once, and the ones taken
    // join in their original order, as a walk over all later triangles would add them.
    void TakeEnclosedLaterTriangles(size_t current)
    {
        // Stamps start at 1 because 0 means not tested yet. A new stamp per chunk saves clearing
        // the whole table each time.
        const uint32_t stamp = static_cast<uint32_t>(m_chunks.size() + 1);
        m_enclosed.clear();
        for (uint32_t vertex : m_chunkVertices) {
            for (uint32_t slot = m_firstTriangle[vertex]; slot < m_firstTriangle[vertex + 1]; ++slot) {
                const uint32_t triangle = m_vertexTriangles[slot];
                // Triangles before the current one are already placed, and the current one is
                // known not to fit. The stamp also skips a triangle met again through another of
                // its corners.
                if (triangle <= current || m_taken[triangle] || m_testedBy[triangle] == stamp)
                    continue;
                m_testedBy[triangle] = stamp;
                const uint32_t* corners = Corners(triangle);
                if (InChunk(corners[0]) && InChunk(corners[1]) && InChunk(corners[2]))
                    m_enclosed.push_back(triangle);
            }
        }
        // The scan meets triangles in vertex order, so sorting is what restores their original
        // order.
        std::sort(m_enclosed.begin(), m_enclosed.end());
        for (uint32_t triangle : m_enclosed) {
            const uint32_t* corners = Corners(triangle);
            // Only indices are added, as all corners already have numbers, so the chunk stays
            // within its vertex limit.
            for (int corner = 0; corner < 3; ++corner)
                m_chunk.indices.push_back(m_localIndex[corners[corner]]);
            m_taken[triangle] = 1;
        }
    }

    void StartNewChunk()
    {
        m_chunks.push_back(std::move(m_chunk));
        m_chunk = EmptyChunkOf(m_welded);
        // Resetting just the vertices this chunk used keeps the cost to the chunk's size rather
        // than the whole geometry's.
        for (uint32_t vertex : m_chunkVertices)
            m_localIndex[vertex] = NotInChunk;
        m_chunkVertices.clear();
    }

    void AddTriangle(size_t triangle)
    {
        const uint32_t* corners = Corners(triangle);
        for (int corner = 0; corner < 3; ++corner) {
            const uint32_t vertex = corners[corner];
            if (!InChunk(vertex))
                AddVertex(vertex);
            m_chunk.indices.push_back(m_localIndex[vertex]);
        }
    }

    void AddVertex(uint32_t vertex)
    {
        // The number is taken before the push, so it is the vertex's position in m_chunkVertices
        // and in each filled stream of the chunk.
        m_localIndex[vertex] = static_cast<uint32_t>(m_chunkVertices.size());
        m_chunkVertices.push_back(vertex);
        m_chunk.vertices.push_back(m_welded.vertices[vertex]);
        // Filled sets grow in step with the vertices, and empty ones stay empty, so the stream
        // tests on the chunk come out as for the whole.
        for (size_t set = 0; set < m_welded.uvSets.size(); ++set) {
            if (!m_welded.uvSets[set].empty())
                m_chunk.uvSets[set].push_back(m_welded.uvSets[set][vertex]);
        }
        if (!m_welded.skin.empty())
            m_chunk.skin.push_back(m_welded.skin[vertex]);
    }

    const sGeometryData& m_welded;
    const size_t m_maxVertices;
    const size_t m_triangleCount;
    // The triangles of vertex v are the m_vertexTriangles entries from m_firstTriangle[v] up to,
    // not including, m_firstTriangle[v + 1].
    std::vector<uint32_t> m_firstTriangle;
    std::vector<uint32_t> m_vertexTriangles;
    std::vector<uint32_t> m_localIndex; // per welded vertex: its number in the current chunk
    std::vector<uint8_t> m_taken;       // per triangle taken ahead of its turn
    std::vector<uint32_t> m_testedBy;   // per triangle: 1 + the number of the chunk that last tested it
    // The reverse of m_localIndex: the welded vertex behind each number of the current chunk.
    std::vector<uint32_t> m_chunkVertices;
    // Scratch list of TakeEnclosedLaterTriangles, a member so that its memory is reused.
    std::vector<uint32_t> m_enclosed;
    std::vector<sDrawChunk> m_chunks;
    sDrawChunk m_chunk;
};

} // namespace

bool sDrawChunk::HasUvStream(int set) const
{
    // The set number is checked first, so an unlisted one never indexes uvSets. A set whose size
    // differs from the vertex count is treated as absent.
    const bool uploaded = set == 0 || set == 1 || set == 3;
    return uploaded && !vertices.empty() && uvSets[set].size() == vertices.size();
}

uint64_t sDrawChunk::GetUvStreamOffset(int set) const
{
    const uint64_t count = vertices.size();
    // The fixed streams take 24 + 2 * 12 = 48 bytes a vertex. For 100 vertices with sets 0 and 3,
    // set 3 starts at 4800 + 800 = 5600, skinning at 6400, and with skinning the buffer ends at
    // 9600.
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
    // Set 3 is the last UV stream, so skinning starts where it ends, or where it would have
    // started if absent.
    return GetUvStreamOffset(3) + (HasUvStream(3) ? UvStride * vertices.size() : 0);
}

uint64_t sDrawChunk::GetVertexBufferSize() const
{
    return GetSkinStreamOffset() + (HasSkinStream() ? SkinStride * vertices.size() : 0);
}

void sDrawChunk::Upload(QOpenGLFunctions* gl)
{
    const size_t count = vertices.size();
    // A repeated upload keeps the buffer's name and replaces its storage.
    if (!vertexBuffer)
        gl->glGenBuffers(1, &vertexBuffer);
    if (vertexBuffer) {
        gl->glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        // Null data reserves the full size with undefined contents; the calls below fill in each
        // stream except tangents and bitangents.
        gl->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(GetVertexBufferSize()), nullptr, GL_STATIC_DRAW);
        gl->glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(PositionNormalStride * count),
                            vertices.data());
        for (int set : UploadedUvSets) {
            if (HasUvStream(set))
                gl->glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(GetUvStreamOffset(set)),
                                    static_cast<GLsizeiptr>(UvStride * count), uvSets[set].data());
        }
        if (HasSkinStream()) {
            skinOffset = GetSkinStreamOffset();
            std::vector<float> stream;
            stream.reserve(8 * count);
            // Joint numbers are converted to floats so that each record becomes one run of eight
            // floats, joints before weights, matching the 32-byte stride.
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
    // Indices are narrowed to 16 bits, so a chunk may hold at most 65536 vertices; index 65536
    // would wrap to 0.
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
    // A set without one entry per vertex falls back to set 0, and if that does not match either,
    // the frames are built without UVs.
    if (uvSet >= 0 && uvSet < static_cast<int>(uvSets.size()) && uvSets[uvSet].size() == count)
        uvs = &uvSets[uvSet];
    else if (uvSet > 0 && uvSets[0].size() == count)
        uvs = &uvSets[0];
    tangents.assign(count, glm::vec3(0.0f));
    bitangents.assign(count, glm::vec3(0.0f));

    for (size_t first = 0; first + 2 < indices.size(); first += 3) {
        const uint32_t i0 = indices[first], i1 = indices[first + 1], i2 = indices[first + 2];
        if (i0 >= count || i1 >= count || i2 >= count)
            continue;
        float du1 = 1.0f, dv1 = 0.0f, du2 = 0.0f, dv2 = 1.0f;
        if (uvs) {
            const glm::vec2 d1 = (*uvs)[i1] - (*uvs)[i0];
            const glm::vec2 d2 = (*uvs)[i2] - (*uvs)[i0];
            du1 = d1.x, dv1 = d1.y, du2 = d2.x, dv2 = d2.y;
        }
        float r = du1 * dv2 - du2 * dv1;
        // Triangles without UV area, or without UVs at all, use their own edges as axes: with r =
        // 1, t is e1 and b is e2. This also avoids dividing by zero.
        if (r == 0.0f) {
            du1 = 1.0f, dv1 = 0.0f, du2 = 0.0f, dv2 = 1.0f;
            r = 1.0f;
        }
        const glm::vec3 e1 = vertices[i1].position - vertices[i0].position;
        const glm::vec3 e2 = vertices[i2].position - vertices[i0].position;
        // Solves for the position change per unit of u and of v. UV edges (0.5, 0) and (0, 0.5)
        // give r = 0.25, so an edge e1 of (2, 0, 0) gives t = 0.5 * e1 / 0.25 = (4, 0, 0).
        const glm::vec3 t = (dv2 * e1 - dv1 * e2) / r;
        const glm::vec3 b = (du1 * e2 - du2 * e1) / r;
        // Contributions are summed unnormalized, so a shared vertex blends the frames of its
        // triangles, weighted by their lengths.
        for (uint32_t corner : {i0, i1, i2}) {
            tangents[corner] += t;
            bitangents[corner] += b;
        }
    }

    for (size_t vertex = 0; vertex < count; ++vertex) {
        const glm::vec3 n = SafeNormalize(vertices[vertex].normal);
        const glm::vec3& t = tangents[vertex];
        const glm::vec3& b = bitangents[vertex];
        // Removing the part along the normal puts the tangent in the surface plane; one parallel
        // to the normal becomes zero. The bitangent is treated separately rather than derived by a
        // cross product, so mirrored UVs keep their handedness.
        tangents[vertex] = SafeNormalize(t - n * glm::dot(n, t));
        bitangents[vertex] = SafeNormalize(b - n * glm::dot(n, b));
    }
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
    // Tangents start at 24 and bitangents at 36 times the vertex count, filling the gap before the
    // first UV stream.
    gl->glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(PositionNormalStride * count),
                        static_cast<GLsizeiptr>(TangentStride * count), tangents.data());
    gl->glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>((PositionNormalStride + TangentStride) * count),
                        static_cast<GLsizeiptr>(TangentStride * count), bitangents.data());
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
}

std::vector<sDrawChunk> SplitIntoDrawChunks(sGeometryData welded, size_t maxVertices)
{
    // A triangle can need three new vertices, so a smaller limit could not be kept.
    assert(maxVertices >= 3);
    assert(welded.IndicesInRange());
    assert(welded.indices.size() < std::numeric_limits<uint32_t>::max());
    // Geometry within the limit is moved rather than copied and keeps its vertex order. This path
    // gives one chunk even for empty geometry.
    if (welded.vertices.size() <= maxVertices) {
        std::vector<sDrawChunk> chunks(1);
        // Assigning through the base replaces the geometry alone and leaves the chunk's own
        // members at their defaults.
        static_cast<sGeometryData&>(chunks[0]) = std::move(welded);
        return chunks;
    }
    return ChunkSplitter(welded, maxVertices).Run();
}
