/*
 * Checks the tangents and bitangents that ComputeTangentFrames derives from positions, normals,
 * indices and one UV set, without any GL. One table covers frames with a known direction,
 * including the cases where the requested set is missing or its UVs span no area. The other covers
 * triangles that allow no frame and must give zero vectors.
 */
#include "render/DrawChunk.h"

#include "GlmPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const glm::vec3 PlusZ(0.0f, 0.0f, 1.0f);
const float NaN = std::numeric_limits<float>::quiet_NaN();

// The unit square in the xy plane facing +z, as two triangles.
sDrawChunk UnitQuad()
{
    sDrawChunk chunk;
    chunk.vertices = {{{0, 0, 0}, PlusZ}, {{1, 0, 0}, PlusZ}, {{1, 1, 0}, PlusZ}, {{0, 1, 0}, PlusZ}};
    chunk.indices = {0, 1, 2, 0, 2, 3};
    return chunk;
}

// Takes u from x and v from y, so the tangent should point along +x and the bitangent along +y.
std::vector<glm::vec2> PlanarUvs(const sDrawChunk& chunk)
{
    std::vector<glm::vec2> uvs;
    for (const sVertex& vertex : chunk.vertices)
        uvs.emplace_back(vertex.position.x, vertex.position.y);
    return uvs;
}

// Compares with a small tolerance, since computed directions may be off by rounding.
void ExpectNear(const glm::vec3& actual, const glm::vec3& expected)
{
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(actual[axis], expected[axis], 1e-6f) << "axis " << axis;
}

} // namespace

TEST(DrawChunksTangentFrames, FollowTheRequestedUvSet)
{
    struct sRow
    {
        const char* name;
        sDrawChunk chunk;
        int uvSet;
        glm::vec3 tangent;
        glm::vec3 bitangent;
    };
    sDrawChunk planar = UnitQuad();
    planar.uvSets[0] = PlanarUvs(planar);
    // Set 1 turns the texture a quarter: u runs along +y and v along -x.
    sDrawChunk turned = planar;
    // Vertex (1, 0, 0) gets (0, -1) and vertex (0, 1, 0) gets (1, 0). Set 0 stays in the copy, so
    // the row asking for the absent set 2 can show that the planar frame comes back, not the
    // turned one.
    for (const sVertex& vertex : turned.vertices)
        turned.uvSets[1].emplace_back(vertex.position.y, -vertex.position.x);
    sDrawChunk flatUvs;
    flatUvs.vertices = {{{0, 0, 0}, PlusZ}, {{1, 0, 0}, PlusZ}, {{0, 1, 0}, PlusZ}};
    flatUvs.indices = {0, 1, 2};
    // One shared UV gives no direction for u or v. The expected tangent is +x, the direction of
    // the edge from vertex 0 to vertex 1, and the bitangent is normal cross tangent, z cross x =
    // +y.
    flatUvs.uvSets[0].assign(3, glm::vec2(0.5f));
    const sRow rows[] = {
        {"PlanarSetZero", planar, 0, {1, 0, 0}, {0, 1, 0}},
        {"TurnedSetOne", turned, 1, {0, 1, 0}, {-1, 0, 0}},
        {"MissingSetFallsBackToSetZero", turned, 2, {1, 0, 0}, {0, 1, 0}},
        {"UvsWithoutAreaGiveTheEdgeFrame", flatUvs, 0, {1, 0, 0}, {0, 1, 0}},
    };
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<glm::vec3> tangents;
        std::vector<glm::vec3> bitangents;

        row.chunk.ComputeTangentFrames(tangents, bitangents, row.uvSet);

        // The vectors go in empty, so their size comes from the call and must be right before they
        // are indexed.
        ASSERT_EQ(tangents.size(), row.chunk.vertices.size());
        ASSERT_EQ(bitangents.size(), row.chunk.vertices.size());
        for (size_t vertex = 0; vertex < tangents.size(); ++vertex) {
            SCOPED_TRACE("vertex " + std::to_string(vertex));
            ExpectNear(tangents[vertex], row.tangent);
            ExpectNear(bitangents[vertex], row.bitangent);
        }
    }
}

TEST(DrawChunksTangentFrames, DegenerateInputGivesZeroFrames)
{
    struct sRow
    {
        const char* name;
        glm::vec3 corners[3];
        glm::vec3 normal;
    };
    // The UVs set below are sound in every row, so only the positions or the normal prevent a
    // frame. In CornersOnTheNormal both edges run along +z, which leaves no part at right angles
    // to the normal.
    const sRow rows[] = {
        {"CoincidentCorners", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, PlusZ},
        {"CoincidentCornersZeroNormal", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, {0, 0, 0}},
        {"CornersOnTheNormal", {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}}, PlusZ},
        {"NonFiniteCorner", {{0, 0, 0}, {NaN, 0, 0}, {0, 1, 0}}, PlusZ},
    };
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        sDrawChunk chunk;
        for (const glm::vec3& corner : row.corners)
            chunk.vertices.push_back({corner, row.normal});
        chunk.indices = {0, 1, 2};
        chunk.uvSets[0] = {{0, 0}, {1, 0}, {0, 1}};
        std::vector<glm::vec3> tangents;
        std::vector<glm::vec3> bitangents;

        chunk.ComputeTangentFrames(tangents, bitangents, 0);

        for (size_t vertex = 0; vertex < 3; ++vertex) {
            SCOPED_TRACE("vertex " + std::to_string(vertex));
            // Exact comparison also catches NaN, which equals nothing, so a NaN corner must not
            // reach the result.
            EXPECT_EQ(tangents[vertex], glm::vec3(0.0f));
            EXPECT_EQ(bitangents[vertex], glm::vec3(0.0f));
        }
    }
}
