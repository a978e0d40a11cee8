/*
 * Checks how SplitIntoDrawChunks cuts a mesh into chunks with a limited number of vertices.
 * ReferenceSplit does the same job in a slow, direct way, and ExpectSameChunks compares both
 * results field by field on meshes from RandomMesh. Chunk order, triangle order and the numbering
 * of vertices within a chunk all count, not just the set of triangles drawn. Two further tests
 * check a small mesh worked out by hand and the values that each chunk takes over from the mesh.
 */
#include "render/DrawChunk.h"

#include "GlmPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>

namespace {

// The split walked plainly: after a chunk fills, walk every later triangle of the remaining list, append
// the ones lying inside the chunk and move the others down. Quadratic, but plainly right.
std::vector<sDrawChunk> ReferenceSplit(const sGeometryData& data, size_t maxVertices)
{
    // The bind matrix and skeleton belong to the whole mesh, so each new chunk starts with them.
    const auto emptyChunk = [&data] {
        sDrawChunk chunk;
        chunk.bindMatrix = data.bindMatrix;
        chunk.skeleton = data.skeleton;
        return chunk;
    };
    // A mesh within the limit is copied as it is, with its vertex order and any unused vertices.
    // The walk below instead numbers vertices by first use and drops those that no triangle names.
    if (data.vertices.size() <= maxVertices) {
        std::vector<sDrawChunk> whole(1);
        // Assigning through the base class copies the mesh data alone and leaves the chunk's own
        // fields as constructed.
        static_cast<sGeometryData&>(whole[0]) = data;
        return whole;
    }
    std::vector<sDrawChunk> chunks;
    // A copy, because the list is compacted in place each time a chunk fills.
    std::vector<uint32_t> triangles = data.indices;
    sDrawChunk chunk = emptyChunk();
    // Maps a mesh vertex to its place in the current chunk. It must be cleared whenever a new
    // chunk begins.
    std::map<uint32_t, uint32_t> local;
    const auto inChunk = [&local](uint32_t vertex) { return local.count(vertex) != 0; };
    for (size_t p = 0; p < triangles.size(); p += 3) {
        // A set counts a repeated corner once: a triangle 7, 9, 7 needs room for two vertices, not
        // three.
        std::set<uint32_t> fresh;
        for (size_t corner = p; corner < p + 3; ++corner) {
            if (!inChunk(triangles[corner]))
                fresh.insert(triangles[corner]);
        }
        // Triangle p does not fit, so the chunk is closed without it. The limit has to be at least
        // 3, so that an empty chunk can take any triangle.
        if (chunk.vertices.size() + fresh.size() > maxVertices) {
            // Triangle p keeps its place, since it opens the next chunk; the triangles left over
            // are packed from just behind it.
            size_t kept = p + 3;
            for (size_t q = p + 3; q < triangles.size(); q += 3) {
                if (inChunk(triangles[q]) && inChunk(triangles[q + 1]) && inChunk(triangles[q + 2])) {
                    for (size_t corner = q; corner < q + 3; ++corner)
                        chunk.indices.push_back(local[triangles[corner]]);
                } else {
                    std::copy(triangles.begin() + q, triangles.begin() + q + 3, triangles.begin() + kept);
                    kept += 3;
                }
            }
            // Cuts off the stale tail. The outer loop reads the size anew each round and would
            // otherwise draw some triangles twice.
            triangles.resize(kept);
            chunks.push_back(chunk);
            chunk = emptyChunk();
            local.clear();
        }
        // Asks inChunk again rather than using fresh, which is out of date once a new chunk has
        // begun: then every corner is new.
        for (size_t corner = p; corner < p + 3; ++corner) {
            const uint32_t vertex = triangles[corner];
            if (!inChunk(vertex)) {
                // The size before push_back is the index the vertex is about to get.
                local[vertex] = static_cast<uint32_t>(chunk.vertices.size());
                chunk.vertices.push_back(data.vertices[vertex]);
                // Sets that the mesh lacks stay empty, and the others grow in step with the
                // vertices.
                for (size_t set = 0; set < 4; ++set) {
                    if (!data.uvSets[set].empty())
                        chunk.uvSets[set].push_back(data.uvSets[set][vertex]);
                }
                if (!data.skin.empty())
                    chunk.skin.push_back(data.skin[vertex]);
            }
            chunk.indices.push_back(local[vertex]);
        }
    }
    // Closes the last chunk. A mesh over the limit but without triangles gives no chunks at all.
    if (!chunk.vertices.empty())
        chunks.push_back(chunk);
    return chunks;
}

std::vector<glm::vec3> Positions(const sGeometryData& data)
{
    std::vector<glm::vec3> positions;
    for (const sVertex& vertex : data.vertices)
        positions.push_back(vertex.position);
    return positions;
}

// Puts joints and weights in one array of floats, which compares with ==. The joint numbers here
// stay below 150 and are exact as floats.
std::vector<std::array<float, 8>> SkinValues(const sGeometryData& data)
{
    std::vector<std::array<float, 8>> values;
    for (const sVertexSkinning& record : data.skin) {
        values.push_back({float(record.joints[0]), float(record.joints[1]), float(record.joints[2]),
                          float(record.joints[3]), record.weights[0], record.weights[1], record.weights[2],
                          record.weights[3]});
    }
    return values;
}

void ExpectSameChunks(const std::vector<sDrawChunk>& actual, const std::vector<sDrawChunk>& expected)
{
    // The loop indexes both lists by one counter, so a different count has to end the comparison
    // here.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t index = 0; index < actual.size(); ++index) {
        SCOPED_TRACE("chunk " + std::to_string(index));
        EXPECT_EQ(actual[index].indices, expected[index].indices);
        EXPECT_EQ(Positions(actual[index]), Positions(expected[index]));
        EXPECT_EQ(actual[index].uvSets, expected[index].uvSets);
        EXPECT_EQ(SkinValues(actual[index]), SkinValues(expected[index]));
        EXPECT_EQ(actual[index].bindMatrix, expected[index].bindMatrix);
        // Weak pointers have no ==, so the locked addresses are compared.
        EXPECT_EQ(actual[index].skeleton.lock().get(), expected[index].skeleton.lock().get());
    }
}

// A live handle to no real skeleton: the chunks only carry it, and the tests compare it.
std::weak_ptr<ISkeleton> MarkerSkeleton()
{
    // Static, so that the handle never expires while the tests run. An expired one would lock to
    // null, and a lost skeleton would then compare equal to it.
    static const std::shared_ptr<int> owner = std::make_shared<int>(0);
    // Shares ownership of the int but carries its address as a skeleton pointer. The address may
    // be compared, never dereferenced.
    return std::shared_ptr<ISkeleton>(owner, reinterpret_cast<ISkeleton*>(owner.get()));
}

// Triangles mostly over nearby vertices, so that later triangles often fall inside a full chunk, with some
// spanning the whole mesh and some degenerate ones repeating a corner. Every vertex has a distinct position.
sGeometryData RandomMesh(std::mt19937& random)
{
    sGeometryData data;
    const size_t vertexCount = std::uniform_int_distribution<size_t>(4, 150)(random);
    const size_t triangleCount = std::uniform_int_distribution<size_t>(1, 300)(random);
    for (size_t vertex = 0; vertex < vertexCount; ++vertex) {
        const float x = static_cast<float>(vertex);
        data.vertices.push_back({glm::vec3(x, 0.5f * x, 0.0f), glm::vec3(0.0f, 0.0f, 1.0f)});
        // Sets 0 and 2 are filled and 1 and 3 left empty, so the split meets both present and
        // absent sets.
        data.uvSets[0].push_back(glm::vec2(x, 1.0f));
        data.uvSets[2].push_back(glm::vec2(2.0f, x));
        sVertexSkinning record;
        record.joints[0] = static_cast<int32_t>(vertex);
        record.weights[3] = x;
        data.skin.push_back(record);
    }
    std::uniform_int_distribution<uint32_t> anyVertex(0, static_cast<uint32_t>(vertexCount - 1));
    std::uniform_int_distribution<uint32_t> nearby(0, 6);
    // Of ten equally likely kinds, 0 draws corners from the whole mesh, 1 repeats a corner, and
    // the other eight stay near base.
    std::uniform_int_distribution<int> kind(0, 9);
    for (size_t triangle = 0; triangle < triangleCount; ++triangle) {
        const int which = kind(random);
        const uint32_t base = anyVertex(random);
        uint32_t corners[3];
        // The remainder wraps past the last vertex: with 150 vertices, base 148 plus 5 gives
        // vertex 3.
        for (uint32_t& corner : corners)
            corner = which == 0 ? anyVertex(random) : (base + nearby(random)) % vertexCount;
        if (which == 1)
            corners[2] = corners[0];
        data.indices.insert(data.indices.end(), corners, corners + 3);
    }
    data.bindMatrix = glm::mat4(2.0f);
    data.skeleton = MarkerSkeleton();
    return data;
}

} // namespace

TEST(DrawChunksSplit, MatchesTheReferenceWalkOnRandomMeshes)
{
    // The fixed seed repeats the same meshes from run to run, though another standard library may
    // draw other numbers from its distributions.
    std::mt19937 random(20240611);
    // Starts at 3, the smallest limit that holds any triangle. Meshes no larger than a limit take
    // the whole-copy path instead.
    const size_t limits[] = {3, 4, 5, 7, 10, 16, 33, 50};
    for (int mesh = 0; mesh < 40; ++mesh) {
        const sGeometryData data = RandomMesh(random);
        for (size_t limit : limits) {
            SCOPED_TRACE("mesh " + std::to_string(mesh) + ", limit " + std::to_string(limit));
            ExpectSameChunks(SplitIntoDrawChunks(data, limit), ReferenceSplit(data, limit));
        }
    }
}

// Six vertices, at most four per chunk. Triangle 2 brings two new vertices to a chunk of four, so the first
// chunk is full; triangle 3 only uses vertices of that chunk and is drawn from it, triangle 4 is not.
TEST(DrawChunksSplit, ALaterTriangleInsideAFullChunkIsDrawnFromIt)
{
    sGeometryData data;
    for (int vertex = 0; vertex < 6; ++vertex)
        data.vertices.push_back({glm::vec3(float(vertex), 0.0f, 0.0f), glm::vec3(0.0f, 0.0f, 1.0f)});
    data.indices = {0, 1, 2, /**/ 1, 2, 3, /**/ 3, 4, 5, /**/ 0, 2, 3, /**/ 4, 5, 0};

    const std::vector<sDrawChunk> chunks = SplitIntoDrawChunks(data, 4);

    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].indices, (std::vector<uint32_t>{0, 1, 2, 1, 2, 3, 0, 2, 3}));
    EXPECT_EQ(Positions(chunks[0]), (std::vector<glm::vec3>{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}));
    // The second chunk numbers vertices by first use: 3, 4, 5, 0 become 0, 1, 2, 3, so triangle 4,
    // 5, 0 turns into 1, 2, 3. Vertices 0 and 3 are stored in both chunks.
    EXPECT_EQ(chunks[1].indices, (std::vector<uint32_t>{0, 1, 2, 1, 2, 3}));
    EXPECT_EQ(Positions(chunks[1]), (std::vector<glm::vec3>{{3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {0, 0, 0}}));
}

TEST(DrawChunksSplit, EveryChunkCarriesTheBindMatrixAndSkeleton)
{
    std::mt19937 random(7);
    const sGeometryData data = RandomMesh(random);

    const std::vector<sDrawChunk> chunks = SplitIntoDrawChunks(data, 5);

    // A mesh that came back whole would pass the checks below without any split having happened.
    ASSERT_GT(chunks.size(), 1u);
    for (const sDrawChunk& chunk : chunks) {
        EXPECT_EQ(chunk.bindMatrix, data.bindMatrix);
        EXPECT_EQ(chunk.skeleton.lock().get(), data.skeleton.lock().get());
        EXPECT_FALSE(chunk.vertices.empty());
        EXPECT_LE(chunk.vertices.size(), 5u);
    }
}
