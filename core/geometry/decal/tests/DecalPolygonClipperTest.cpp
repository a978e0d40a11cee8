/*
 * Checks two steps of making a decal mesh: cutting triangles to the unit square of texture
 * coordinates, and sharing equal vertices among triangles. The clipper cases compare the whole
 * resulting polygon corner by corner, so the starting corner and the order count as well as the
 * interpolated values. The builder test feeds single vertices and follows the indices it hands
 * back.
 */
#include "geometry/decal/DecalMeshBuilder.h"
#include "geometry/decal/DecalPolygonClipper.h"

#include "GlmTestHelpers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

Decal::Vertex Corner(glm::vec2 uv, glm::vec3 position, glm::vec3 normal = glm::vec3(0.0f, 0.0f, 1.0f))
{
    return Decal::Vertex{position, normal, uv};
}

struct sClipCase
{
    const char* name;
    Decal::Vertex a, b, c;
    std::vector<Decal::Vertex> expected;
};

} // namespace

TEST(DecalPolygonClipper, CutsTrianglesToTheSquare)
{
    const glm::vec3 side(1, 0, 0);
    // Halfway between +z and +x the sum (0.5, 0, 0.5) is normalised to this, so the interpolated
    // normal has unit length again.
    const glm::vec3 between(0.70710678f, 0.0f, 0.70710678f);
    const Decal::Vertex inA = Corner({0.5f, 0.5f}, {0, 0, 0});
    const Decal::Vertex inB = Corner({0.9f, 0.5f}, {2, 0, 0});
    const Decal::Vertex inC = Corner({0.5f, 0.9f}, {0, 2, 0});
    // The edge from inA runs from u = 0.5 to 1.5 and meets u = 1 halfway, at position (1, 0, 0).
    // The edge to inC does so at v = 0.7 and position (1, 1, 0).
    const Decal::Vertex outB = Corner({1.5f, 0.5f}, {2, 0, 0}, side);
    const Decal::Vertex onBorder = Corner({1.0f, 0.5f}, {2, 0, 0});
    const sClipCase cases[] = {
        {"inside: the same corners, starting with the last", inA, inB, inC, {inC, inA, inB}},
        {"outside: nothing",
         Corner({1.5f, 0.5f}, {0, 0, 0}),
         Corner({2.5f, 0.5f}, {1, 0, 0}),
         Corner({1.5f, 1.5f}, {0, 1, 0}),
         {}},
        {"one corner beyond u = 1: two new corners on u = 1",
         inA,
         outB,
         inC,
         {inC, inA, Corner({1.0f, 0.5f}, {1, 0, 0}, between), Corner({1.0f, 0.7f}, {1, 1, 0}, between)}},
        {"a corner exactly on the border: no new vertex", inA, onBorder, inC, {inC, inA, onBorder}},
    };
    const Decal::PolygonClipper clipper(0.0f, 0.0f, 1.0f, 1.0f);
    for (const sClipCase& row : cases) {
        SCOPED_TRACE(row.name);
        const std::vector<Decal::Vertex> polygon = clipper.ClipTriangle(row.a, row.b, row.c);
        // Fatal, since the loop indexes the expected corners by the polygon's size.
        ASSERT_EQ(polygon.size(), row.expected.size());
        for (size_t k = 0; k < polygon.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_TRUE(ComponentsNear(polygon[k].uv, row.expected[k].uv, 1e-6f));
            EXPECT_TRUE(ComponentsNear(polygon[k].position, row.expected[k].position, 1e-6f));
            EXPECT_TRUE(ComponentsNear(polygon[k].normal, row.expected[k].normal, 1e-6f));
        }
    }
}

TEST(DecalMeshBuilder, SharesVerticesByPositionAndNormalOnly)
{
    Decal::MeshBuilder builder;
    const Decal::Vertex first = Corner({0.25f, 0.5f}, {1, 2, 3});
    EXPECT_EQ(builder.AddVertex(first), 0u);
    // Another uv alone does not make a new vertex.
    EXPECT_EQ(builder.AddVertex(Corner({0.75f, 0.0f}, {1, 2, 3})), 0u);
    EXPECT_EQ(builder.AddVertex(Corner({0.25f, 0.5f}, {1, 2, 3}, {0, 1, 0})), 1u);
    EXPECT_EQ(builder.AddVertex(Corner({0.25f, 0.5f}, {1, 2, 4})), 2u);
    // -0 and +0 are one coordinate.
    EXPECT_EQ(builder.AddVertex(Corner({0.25f, 0.5f}, {-0.0f, 0, 0})), 3u);
    EXPECT_EQ(builder.AddVertex(Corner({0.25f, 0.5f}, {0.0f, 0, 0})), 3u);
    ASSERT_EQ(builder.GetVertices().size(), 4u);
    // The second call brought uv (0.75, 0) for the same vertex; the uv of the first must remain.
    EXPECT_EQ(builder.GetVertices()[0].uv, first.uv);
}
