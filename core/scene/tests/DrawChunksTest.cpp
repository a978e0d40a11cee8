#include "scene/Geometry.h"
#include "scene/MeshNode.h"

#include "GlmPrinters.h"
#include "LogCapture.h"
#include "TestDocument.h"

#include "ISkeleton.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <random>

namespace {

using Triangle = std::array<float, 9>;

sVertex VertexAt(float x, float y)
{
    return {glm::vec3(x, y, 0.0f), glm::vec3(0.0f, 0.0f, 1.0f)};
}

// A strip over `count` distinct positions, each stored twice: the odd triangles use the second copies, so
// only welding brings the vertex count down to `count`.
void MakeDoubledStrip(Geometry& geometry, uint32_t count)
{
    std::vector<sVertex> vertices;
    for (uint32_t vertex = 0; vertex < count; ++vertex)
        vertices.push_back(VertexAt(float(vertex), float(vertex % 2)));
    vertices.insert(vertices.end(), vertices.begin(), vertices.end());
    std::vector<uint32_t> indices;
    for (uint32_t first = 0; first + 2 < count; ++first) {
        const uint32_t copy = first % 2 ? count : 0;
        indices.insert(indices.end(), {first + copy, first + 1 + copy, first + 2 + copy});
    }
    geometry.SetVertices(vertices);
    geometry.SetIndices(indices);
}

// A side x side grid of distinct positions whose triangles come in shuffled order, so that chunks fill with
// poorly related triangles and many later ones fall inside full chunks.
void MakeShuffledGrid(Geometry& geometry, uint32_t side)
{
    std::vector<sVertex> vertices;
    for (uint32_t row = 0; row < side; ++row) {
        for (uint32_t column = 0; column < side; ++column)
            vertices.push_back(VertexAt(float(column), float(row)));
    }
    std::vector<std::array<uint32_t, 3>> triangles;
    for (uint32_t row = 0; row + 1 < side; ++row) {
        for (uint32_t column = 0; column + 1 < side; ++column) {
            const uint32_t corner = row * side + column;
            triangles.push_back({corner, corner + 1, corner + side + 1});
            triangles.push_back({corner, corner + side + 1, corner + side});
        }
    }
    std::shuffle(triangles.begin(), triangles.end(), std::mt19937(5));
    std::vector<uint32_t> indices;
    for (const auto& triangle : triangles)
        indices.insert(indices.end(), triangle.begin(), triangle.end());
    geometry.SetVertices(vertices);
    geometry.SetIndices(indices);
}

Triangle CornerPositions(const std::vector<sVertex>& vertices, const uint32_t* corners)
{
    Triangle triangle;
    for (int corner = 0; corner < 3; ++corner) {
        for (int axis = 0; axis < 3; ++axis)
            triangle[3 * corner + axis] = vertices[corners[corner]].position[axis];
    }
    return triangle;
}

std::vector<Triangle> SortedTriangles(const std::vector<sVertex>& vertices, const std::vector<uint32_t>& indices)
{
    std::vector<Triangle> triangles;
    for (size_t first = 0; first + 2 < indices.size(); first += 3)
        triangles.push_back(CornerPositions(vertices, &indices[first]));
    std::sort(triangles.begin(), triangles.end());
    return triangles;
}

std::vector<Triangle> SortedChunkTriangles(const std::vector<sDrawChunk>& chunks)
{
    std::vector<Triangle> triangles;
    for (const sDrawChunk& chunk : chunks) {
        const std::vector<Triangle> own = SortedTriangles(chunk.vertices, chunk.indices);
        triangles.insert(triangles.end(), own.begin(), own.end());
    }
    std::sort(triangles.begin(), triangles.end());
    return triangles;
}

class DrawChunks : public ::testing::Test
{
protected:
    DrawChunks() : m_scene(m_document.GetSceneImpl()), m_node(QStringLiteral("Mesh"), &m_scene) {}

    Geometry& AddGeometry() { return *static_cast<Geometry*>(m_node.AddGeometry(nullptr)); }

    // Two triangles over four vertices with UV sets 0, 1 and 3 and a skin, each list one entry per vertex.
    Geometry& AddQuad()
    {
        Geometry& geometry = AddGeometry();
        geometry.SetVertices({VertexAt(0, 0), VertexAt(1, 0), VertexAt(1, 1), VertexAt(0, 1)});
        geometry.SetIndices({0, 1, 2, 0, 2, 3});
        const std::vector<glm::vec2> uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int set : {0, 1, 3})
            geometry.SetUVSet(set, uvs);
        geometry.SetSkin(std::vector<sVertexSkinning>(4), glm::mat4(1.0f), nullptr);
        return geometry;
    }

    TestDocument m_document;
    Scene& m_scene;
    MeshNode m_node;
};

} // namespace

TEST_F(DrawChunks, WeldedVertexCountDecidesTheSplit)
{
    struct sRow
    {
        const char* name;
        uint32_t weldedVertices;
        size_t chunks;
    };
    const sRow rows[] = {{"AsManyAsOneChunkHolds", 65536, 1}, {"OneMore", 65537, 2}};
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        Geometry& geometry = AddGeometry();
        MakeDoubledStrip(geometry, row.weldedVertices);

        geometry.SetRenderContext(nullptr, false);

        const std::vector<sDrawChunk>& chunks = geometry.GetDrawChunks();
        ASSERT_EQ(chunks.size(), row.chunks);
        EXPECT_EQ(chunks[0].vertices.size(), 65536u);
        EXPECT_EQ(SortedChunkTriangles(chunks), SortedTriangles(geometry.Vertices(), geometry.Indices()));
    }
}

TEST_F(DrawChunks, SplitTrianglesMapBackToTheGeometrysTriangles)
{
    Geometry& geometry = AddGeometry();
    MakeShuffledGrid(geometry, 300);

    geometry.SetRenderContext(nullptr, false);

    const std::vector<sDrawChunk>& chunks = geometry.GetDrawChunks();
    ASSERT_GT(chunks.size(), 2u);
    for (const sDrawChunk& chunk : chunks)
        EXPECT_LE(chunk.vertices.size(), sDrawChunk::MaxVertices);
    EXPECT_EQ(SortedChunkTriangles(chunks), SortedTriangles(geometry.Vertices(), geometry.Indices()));
}

TEST_F(DrawChunks, EveryChunkOfASplitSkinnedGeometryCarriesItsSkin)
{
    Geometry& geometry = AddGeometry();
    MakeDoubledStrip(geometry, 70000);
    ISkeleton* skeleton = m_node.CreateSkeleton("rig", {"root"}, {glm::mat4(1.0f)}, {glm::mat4(1.0f)});
    ASSERT_NE(skeleton, nullptr);
    const glm::mat4 bind = glm::mat4(3.0f);
    geometry.SetSkin(std::vector<sVertexSkinning>(geometry.GetVertexCount()), bind, skeleton);

    geometry.SetRenderContext(nullptr, false);

    const std::vector<sDrawChunk>& chunks = geometry.GetDrawChunks();
    ASSERT_EQ(chunks.size(), 2u);
    for (const sDrawChunk& chunk : chunks) {
        EXPECT_EQ(chunk.bindMatrix, bind);
        EXPECT_EQ(chunk.skeleton.lock().get(), skeleton);
        EXPECT_EQ(chunk.skin.size(), chunk.vertices.size());
    }
}

TEST_F(DrawChunks, LightmapCoordinatesNeedTheRendererAndTheNode)
{
    struct sRow
    {
        const char* name;
        bool usesLightmap;
        bool rendererLightmaps;
        bool withLightmapUvs;
    };
    const sRow rows[] = {
        {"BothAsk", true, true, true},
        {"NodeWithoutLightmap", false, true, false},
        {"RendererWithoutLightmaps", true, false, false},
    };
    Geometry& geometry = AddQuad();
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        m_node.GetUsesLightmapParameter()->SetValueNoUndo(row.usesLightmap);

        m_node.SetRenderContext(nullptr, row.rendererLightmaps);

        ASSERT_EQ(geometry.GetDrawChunks().size(), 1u);
        EXPECT_EQ(geometry.GetDrawChunks()[0].uvSets[3].size(), row.withLightmapUvs ? 4u : 0u);
        EXPECT_EQ(geometry.GetDrawChunks()[0].uvSets[1].size(), 4u);
    }
}

TEST_F(DrawChunks, ChangingTheLightmapModeRebuildsTheChunks)
{
    Geometry& geometry = AddQuad();

    geometry.SetRenderContext(nullptr, true);
    EXPECT_EQ(geometry.GetDrawChunks()[0].uvSets[3].size(), 4u);

    geometry.SetRenderContext(nullptr, false);
    EXPECT_TRUE(geometry.GetDrawChunks()[0].uvSets[3].empty());
}

TEST_F(DrawChunks, NoIndicesGiveOneChunkWithoutVertices)
{
    Geometry& geometry = AddQuad();
    geometry.SetIndices({});

    geometry.SetRenderContext(nullptr, false);

    ASSERT_EQ(geometry.GetDrawChunks().size(), 1u);
    EXPECT_TRUE(geometry.GetDrawChunks()[0].vertices.empty());
    EXPECT_TRUE(geometry.GetDrawChunks()[0].indices.empty());
}

TEST_F(DrawChunks, ListsThatDoNotMatchTheVerticesAreLeftOut)
{
    struct sRow
    {
        const char* name;
        std::function<void(Geometry&)> spoil;
        size_t indices;
        bool withUvSet1;
        bool withSkin;
        int warnings;
    };
    // clang-format off
    const sRow rows[] = {
        {"Intact", [](Geometry&) {}, 6, true, true, 0},
        {"UvSetOneShort", [](Geometry& g) { g.SetUVSet(1, {{0, 0}, {1, 0}, {1, 1}}); }, 6, false, true, 0},
        {"SkinOneShort",
         [](Geometry& g) { g.SetSkin(std::vector<sVertexSkinning>(3), glm::mat4(1.0f), nullptr); }, 6, true,
         false, 0},
        {"IndexPastTheVertices", [](Geometry& g) { g.SetIndices({0, 1, 2, 0, 2, 4}); }, 0, false, false, 1},
    };
    // clang-format on
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        Geometry& geometry = AddQuad();
        row.spoil(geometry);
        LogCapture log;

        geometry.RebuildDrawChunks(false);
        geometry.RebuildDrawChunks(false);

        ASSERT_EQ(geometry.GetDrawChunks().size(), 1u);
        const sDrawChunk& chunk = geometry.GetDrawChunks()[0];
        EXPECT_EQ(chunk.indices.size(), row.indices);
        EXPECT_EQ(chunk.vertices.empty(), row.indices == 0);
        EXPECT_EQ(chunk.uvSets[0].empty(), row.indices == 0);
        EXPECT_EQ(!chunk.uvSets[1].empty(), row.withUvSet1);
        EXPECT_EQ(!chunk.skin.empty(), row.withSkin);
        const QStringList warnings = log.Captured().filter(QRegularExpression("^WARNING "));
        EXPECT_EQ(warnings.size(), row.warnings) << warnings.join('\n').toStdString();
    }
}
