/*
 * Uploads small meshes through sDrawChunk and reads the GL buffers back to check their bytes.
 * Triangle builds a chunk on the CPU, Upload fills the vertex and index buffers, and ReadFloats
 * fetches ranges that are compared with values flattened from the same chunk. The streams lie one
 * after another, not interleaved across streams, so a stream starts at the per-vertex size of all
 * streams before it times the vertex count. Tangent frames are a second step that needs the
 * uploaded buffer.
 */
#include "GlTest.h"

#include "render/DrawChunk.h"

#include <QOpenGLExtraFunctions>

#include <cstring>
#include <string>

namespace {

constexpr uint64_t N = 3; // vertices of the test triangle

// One triangle; each requested UV set holds values no other set holds, and the skin gives every vertex four
// joints and four weights of its own.
sDrawChunk Triangle(const std::vector<int>& uvSets, bool skin)
{
    sDrawChunk chunk;
    chunk.vertices = {{{0, 0, 0}, {0, 0, 1}}, {{1, 0, 0}, {0, 0, 1}}, {{0, 1, 0}, {0, 0, 1}}};
    // An order other than 0, 1, 2 lets the index read-back tell the real indices from a running
    // count.
    chunk.indices = {2, 0, 1};
    for (int set : uvSets) {
        // The tens name the set, the units the vertex, and the half marks v: vertex 1 of set 3
        // gets (31, 31.5).
        for (uint64_t vertex = 0; vertex < N; ++vertex)
            chunk.uvSets[set].emplace_back(10.0f * set + vertex, 10.0f * set + vertex + 0.5f);
    }
    if (skin) {
        for (int vertex = 0; vertex < int(N); ++vertex) {
            sVertexSkinning record;
            for (int slot = 0; slot < 4; ++slot) {
                // Vertex 2 gets joints 8, 9, 10, 11 and weights 0.375, 0.75, 1.125, 1.5. The
                // weights do not add up to one; they are multiples of 0.125, exact in a float, so
                // they can be compared with ==.
                record.joints[slot] = 4 * vertex + slot;
                record.weights[slot] = 0.125f * (vertex + 1) * (slot + 1);
            }
            chunk.skin.push_back(record);
        }
    }
    return chunk;
}

// Flattens to u0, v0, u1, v1 and so on, the order in which a UV stream is read from the buffer.
std::vector<float> Floats(const std::vector<glm::vec2>& uvs)
{
    std::vector<float> values;
    for (const glm::vec2& uv : uvs)
        values.insert(values.end(), {uv.x, uv.y});
    return values;
}

// Gives six floats per vertex, position before normal, to match the interleaved 24-byte records at
// the start of the vertex buffer. Three vertices make 18 floats, bytes 0 to 72.
std::vector<float> PositionsAndNormals(const sDrawChunk& chunk)
{
    std::vector<float> values;
    for (const sVertex& vertex : chunk.vertices) {
        values.insert(values.end(), {vertex.position.x, vertex.position.y, vertex.position.z});
        values.insert(values.end(), {vertex.normal.x, vertex.normal.y, vertex.normal.z});
    }
    return values;
}

class DrawChunkUpload : public GlTest
{
protected:
    // Comes last in each test, after the read-backs, because it gives the buffers up for deletion.
    void Release(sDrawChunk& chunk)
    {
        Context()->DeleteBufferLater(chunk.vertexBuffer);
        Context()->DeleteBufferLater(chunk.indexBuffer);
        Context()->DeleteBufferLater(chunk.edgeBuffer);
    }

    // The offset counts bytes and the count floats: 48 * N and 2 * N read six floats from byte
    // 144.
    std::vector<float> ReadFloats(const sDrawChunk& chunk, uint64_t offset, size_t count) const
    {
        return ReadBufferAs<float>(GL_ARRAY_BUFFER, chunk.vertexBuffer, offset, count);
    }
};

} // namespace

TEST_F(DrawChunkUpload, StreamsFollowEachOtherInTheVertexBuffer)
{
    constexpr int Absent = -1;
    struct sRow
    {
        const char* name;
        std::vector<int> uvSets;
        bool skin;
        // The base of 48 is 24 for position and normal plus 24 kept for tangent and bitangent,
        // even when no frames are computed. An uploaded UV set adds 8 and the skin 32, so
        // EveryStream has 48 + 3 * 8 + 32 = 104.
        uint64_t bytesPerVertex;
        // A set that is not uploaded leaves no gap: in EveryStream set 3 follows set 1 directly at
        // 64.
        int uvOffsetsPerVertex[4]; // sets 0 to 3
        int skinOffsetPerVertex;
    };
    const sRow rows[] = {
        {"PositionsAndNormalsOnly", {}, false, 48, {Absent, Absent, Absent, Absent}, Absent},
        {"UvSetZero", {0}, false, 56, {48, Absent, Absent, Absent}, Absent},
        {"UvSetsZeroAndOne", {0, 1}, false, 64, {48, 56, Absent, Absent}, Absent},
        {"UvSetThreeAlone", {3}, false, 56, {Absent, Absent, Absent, 48}, Absent},
        {"UvSetsOneAndThree", {1, 3}, false, 64, {Absent, 48, Absent, 56}, Absent},
        {"UvSetTwoIsNeverUploaded", {2}, false, 48, {Absent, Absent, Absent, Absent}, Absent},
        {"SkinAlone", {}, true, 80, {Absent, Absent, Absent, Absent}, 48},
        {"EveryStream", {0, 1, 2, 3}, true, 104, {48, 56, Absent, 64}, 72},
    };
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        sDrawChunk chunk = Triangle(row.uvSets, row.skin);

        chunk.Upload(Gl());

        // Buffer name 0 means no buffer in GL, so the reads below would have nothing to read.
        ASSERT_NE(chunk.vertexBuffer, 0u);
        ASSERT_NE(chunk.indexBuffer, 0u);
        EXPECT_EQ(BufferSize(GL_ARRAY_BUFFER, chunk.vertexBuffer), GLint(row.bytesPerVertex * N));
        EXPECT_EQ(chunk.GetVertexBufferSize(), row.bytesPerVertex * N);
        EXPECT_EQ(ReadFloats(chunk, 0, 6 * N), PositionsAndNormals(chunk));
        for (int set = 0; set < 4; ++set) {
            if (row.uvOffsetsPerVertex[set] != Absent) {
                EXPECT_EQ(ReadFloats(chunk, row.uvOffsetsPerVertex[set] * N, 2 * N), Floats(chunk.uvSets[set]))
                    << "UV set " << set;
            }
        }
        if (row.skinOffsetPerVertex != Absent) {
            // skinOffset is a byte position in the whole buffer, 72 * 3 = 216 for EveryStream.
            EXPECT_EQ(chunk.skinOffset, row.skinOffsetPerVertex * N);
            const std::vector<float> skin = ReadFloats(chunk, row.skinOffsetPerVertex * N, 8 * N);
            for (uint64_t vertex = 0; vertex < N; ++vertex) {
                SCOPED_TRACE("vertex " + std::to_string(vertex));
                // The joints are read back as floats beside the weights, eight floats per vertex.
                // Vertex 1 must give 4, 5, 6, 7 and then 0.25, 0.5, 0.75, 1.
                const float base = 4.0f * vertex;
                const float step = 0.125f * (vertex + 1);
                EXPECT_EQ(std::vector<float>(skin.begin() + 8 * vertex, skin.begin() + 8 * vertex + 8),
                          (std::vector<float>{base, base + 1, base + 2, base + 3, step, 2 * step, 3 * step, 4 * step}));
            }
        }
        // Indices are 32-bit in the chunk but take two bytes each in the buffer, so three of them
        // fill six bytes.
        EXPECT_EQ(BufferSize(GL_ELEMENT_ARRAY_BUFFER, chunk.indexBuffer), GLint(2 * chunk.indices.size()));
        EXPECT_EQ(ReadBufferAs<uint16_t>(GL_ELEMENT_ARRAY_BUFFER, chunk.indexBuffer, 0, 3),
                  (std::vector<uint16_t>{2, 0, 1}));
        Release(chunk);
    }
}

TEST_F(DrawChunkUpload, UvSetTwoChangesNoByte)
{
    sDrawChunk without = Triangle({0, 3}, true);
    sDrawChunk with = Triangle({0, 2, 3}, true);

    without.Upload(Gl());
    with.Upload(Gl());

    // The tangent ranges, 24 N to 48 N, are unwritten until the frames are computed.
    const uint64_t size = without.GetVertexBufferSize();
    // Both buffers must hold 48 + 8 + 8 + 32 = 96 bytes per vertex. Equal sizes also keep the
    // second comparison below within both buffers.
    ASSERT_EQ(BufferSize(GL_ARRAY_BUFFER, with.vertexBuffer), GLint(size));
    EXPECT_EQ(ReadBuffer(GL_ARRAY_BUFFER, with.vertexBuffer, 0, 24 * N),
              ReadBuffer(GL_ARRAY_BUFFER, without.vertexBuffer, 0, 24 * N));
    EXPECT_EQ(ReadBuffer(GL_ARRAY_BUFFER, with.vertexBuffer, 48 * N, size - 48 * N),
              ReadBuffer(GL_ARRAY_BUFFER, without.vertexBuffer, 48 * N, size - 48 * N));
    Release(without);
    Release(with);
}

TEST_F(DrawChunkUpload, TangentFramesOfAPlanarQuadReadBack)
{
    sDrawChunk quad;
    for (const glm::vec2 corner : {glm::vec2(0, 0), glm::vec2(1, 0), glm::vec2(1, 1), glm::vec2(0, 1)}) {
        // Each corner's UV equals its x and y, so u grows along +x and v along +y, which gives the
        // frames expected below.
        quad.vertices.push_back({glm::vec3(corner, 0.0f), glm::vec3(0, 0, 1)});
        quad.uvSets[0].push_back(corner);
    }
    quad.indices = {0, 1, 2, 0, 2, 3};
    quad.Upload(Gl());

    // Has to follow Upload, which makes the vertex buffer whose tangent ranges this call fills.
    quad.UpdateTangentFrames(Gl(), 0);

    const uint64_t count = quad.vertices.size();
    // With four vertices the tangents take bytes 96 to 144 and the bitangents 144 to 192.
    const std::vector<float> tangents = ReadFloats(quad, 24 * count, 3 * count);
    const std::vector<float> bitangents = ReadFloats(quad, 36 * count, 3 * count);
    for (uint64_t vertex = 0; vertex < count; ++vertex) {
        SCOPED_TRACE("vertex " + std::to_string(vertex));
        EXPECT_EQ(std::vector<float>(tangents.begin() + 3 * vertex, tangents.begin() + 3 * vertex + 3),
                  (std::vector<float>{1, 0, 0}));
        EXPECT_EQ(std::vector<float>(bitangents.begin() + 3 * vertex, bitangents.begin() + 3 * vertex + 3),
                  (std::vector<float>{0, 1, 0}));
    }
    // The UVs start at byte 192, right behind the bitangents, so this shows that writing the
    // frames did not run into the next stream.
    EXPECT_EQ(ReadFloats(quad, 48 * count, 2 * count), Floats(quad.uvSets[0]));
    Release(quad);
}
