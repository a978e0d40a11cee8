#include "ToolTestScene.h"

#include "LogCapture.h"

#include "scene/parameters/EnumParameterImpl.h"
#include "scene/parameters/SceneLockGuard.h"
#include "tools/UVMapping.h"

#include "IBooleanParameter.h"
#include "IEnumParameter.h"
#include "IUVMapping.h"
#include "IVec2Parameter.h"
#include "IVec3Parameter.h"
#include "ParameterIds.h"

#include <memory>

namespace {

using UVMappingTest = ToolTest;

// The coordinate of the set at the geometry's first vertex at position.
glm::vec2 UVAt(const Geometry* geometry, int set, const glm::vec3& position)
{
    for (size_t vertex = 0; vertex < geometry->Vertices().size(); ++vertex) {
        if (geometry->Vertices()[vertex].position == position)
            return geometry->UvSet(set)[vertex];
    }
    ADD_FAILURE() << "no vertex at the position";
    return glm::vec2(NAN);
}

void ExpectNear(const glm::vec2& actual, const glm::vec2& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

enum eFit
{
    FitNode = 0,
    FitGeometry = 1,
    FitScene = 2,
    FitSelection = 3,
};

} // namespace

// "Planar Z" fitted to each geometry maps its box's corners to about (0, 0) and (1, 1); fitted to the selection,
// to the corners of the box around both geometries in world space.
TEST_F(UVMappingTest, PlanarZMapsTheFittedBoxOntoTheUnitSquare)
{
    {
        SceneLockGuard lock(&m_scene, SceneModificationTransform);
        m_geometries[1]->GetOwner()->SetLocalMatrix(glm::translate(glm::mat4(1.0f), glm::vec3(2.0f, 0.0f, 5.0f)));
    }
    const std::unique_ptr<IUVMapping> tool = m_scene.CreateUVMapping(Selection());
    tool->GetMappingParameter()->SetValue(UVMappingPlanarZ);

    tool->GetFitToParameter()->SetValue(FitGeometry);
    for (size_t index = 0; index < 2; ++index) {
        const float x = 3.0f * float(index);
        ExpectNear(UVAt(m_geometries[index], 0, glm::vec3(x - 1.0f, -1.0f, float(index))), glm::vec2(0.0f));
        ExpectNear(UVAt(m_geometries[index], 0, glm::vec3(x + 1.0f, 1.0f, float(index))), glm::vec2(1.0f));
    }

    tool->GetFitToParameter()->SetValue(FitSelection);
    ExpectNear(UVAt(m_geometries[0], 0, glm::vec3(-1.0f, -1.0f, 0.0f)), glm::vec2(0.0f));
    ExpectNear(UVAt(m_geometries[1], 0, glm::vec3(4.0f, 1.0f, 1.0f)), glm::vec2(1.0f));
    ExpectNear(UVAt(m_geometries[0], 0, glm::vec3(1.0f, 1.0f, 0.0f)), glm::vec2(2.0f / 7.0f, 1.0f));
}

TEST(UVMappingFitTest, FitsHalfSizesByNormalizeScaleAndFloor)
{
    const sBoundingBox box{glm::vec3(-1.0f, -2.0f, -3.0f), glm::vec3(1.0f, 2.0f, 3.0f)};
    const struct
    {
        sBoundingBox box;
        glm::vec3 factors;
        bool normalize;
        glm::vec3 scale;
        glm::vec3 half;
    } rows[] = {
        // The node's scale (2, 1, 1): x becomes half the largest scaled half size, a cube once scaled.
        {box, glm::vec3(2.0f, 1.0f, 1.0f), true, glm::vec3(1.0f), glm::vec3(1.5f, 3.0f, 3.0f)},
        {box, glm::vec3(2.0f, 1.0f, 1.0f), false, glm::vec3(2.0f, 1.0f, 0.5f), glm::vec3(2.0f, 2.0f, 1.5f)},
        {sBoundingBox(), glm::vec3(1.0f), false, glm::vec3(1.0f), glm::vec3(1e-6f)},
        {{glm::vec3(0.0f), glm::vec3(2.0f, 2.0f, 0.0f)},
         glm::vec3(1.0f),
         false,
         glm::vec3(1.0f),
         glm::vec3(1.0f, 1.0f, 1e-6f)},
    };
    for (const auto& row : rows) {
        const sBoundingBox fitted = FitUVBox(row.box, row.factors, row.normalize, row.scale);
        const glm::vec3 centre = (fitted.min + fitted.max) / 2.0f;
        EXPECT_EQ((fitted.max - fitted.min) / 2.0f, row.half);
        EXPECT_EQ(centre, IsEmpty(row.box) ? glm::vec3(0.0f) : (row.box.min + row.box.max) / 2.0f);
    }
}

// Across the seam the corners above one half move down by one, judged by the third corner alone; a pole corner
// takes the other two's mean u.
TEST(UVMappingSeamTest, SeamAndPoleCorners)
{
    const struct
    {
        glm::vec2 corners[3];
        glm::vec2 mended[3];
    } rows[] = {
        {{{0.95f, 0.2f}, {0.97f, 0.3f}, {0.02f, 0.4f}}, {{0.95f - 1.0f, 0.2f}, {0.97f - 1.0f, 0.3f}, {0.02f, 0.4f}}},
        {{{0.95f, 0.2f}, {0.05f, 0.3f}, {0.5f, 0.4f}}, {{0.95f, 0.2f}, {0.05f, 0.3f}, {0.5f, 0.4f}}},
        {{{0.2f, 0.5f}, {0.7f, 0.0f}, {0.4f, 0.6f}}, {{0.2f, 0.5f}, {0.3f, 0.0f}, {0.4f, 0.6f}}},
        // Two corners on the same pole: neither moves.
        {{{0.2f, 1.0f}, {0.7f, 1.0f}, {0.4f, 0.6f}}, {{0.2f, 1.0f}, {0.7f, 1.0f}, {0.4f, 0.6f}}},
    };
    for (const auto& row : rows) {
        glm::vec2 corners[3] = {row.corners[0], row.corners[1], row.corners[2]};
        MendSeamAndPole(corners);
        for (int corner = 0; corner < 3; ++corner)
            EXPECT_EQ(corners[corner], row.mended[corner]) << corner;
    }
}

// Box mode: x wins only strictly over both others, y with a tie against x but strictly over z, else z.
TEST(UVMappingBoxTest, TheFaceNormalChoosesTheProjection)
{
    const glm::vec3 at(0.25f, 0.5f, 0.75f);
    const struct
    {
        glm::vec3 normal;
        glm::vec2 uv;
    } rows[] = {
        {glm::vec3(1.0f, 0.0f, 1.0f), glm::vec2(at.x, at.y)},         // between +x and +z
        {glm::vec3(1.0f, 1.0f, 0.0f), glm::vec2(at.x, at.z)},         // between +x and +y
        {glm::vec3(-2.0f, 1.0f, 1.0f), glm::vec2(1.0f - at.y, at.z)}, // x
        {glm::vec3(0.0f, 1.0f, 1.0f), glm::vec2(at.x, at.y)},         // y tied with z
        {glm::vec3(0.0f, 0.0f, -1.0f), glm::vec2(at.x, at.y)},
    };
    for (const auto& row : rows)
        EXPECT_EQ(MapBoxCorner(row.normal, at), row.uv);
}

// A cylindrical u of 0.25 becomes 0.75 under flip U, and the repeat multiplies after the flips.
TEST(UVMappingProjectionTest, FlipsThenRepeat)
{
    sGeometryData before;
    // Box coordinates (0, 0.5, z) and (0.1, 0.5, 0.5): all at u = 0.25 about z.
    before.vertices = {{glm::vec3(0.0f, 0.5f, 0.0f), glm::vec3(1.0f, 0.0f, 0.0f)},
                       {glm::vec3(0.0f, 0.5f, 1.0f), glm::vec3(1.0f, 0.0f, 0.0f)},
                       {glm::vec3(0.1f, 0.5f, 0.5f), glm::vec3(1.0f, 0.0f, 0.0f)}};
    before.indices = {0, 1, 2};
    const sBoundingBox unit{glm::vec3(0.0f), glm::vec3(1.0f)};
    const struct
    {
        bool flipU;
        bool flipV;
        glm::vec2 repeat;
        glm::vec2 second; // the corner at z = 1
    } rows[] = {
        {false, false, glm::vec2(1.0f), glm::vec2(0.25f, 1.0f)},
        {true, false, glm::vec2(1.0f), glm::vec2(0.75f, 1.0f)},
        {true, true, glm::vec2(2.0f, 3.0f), glm::vec2(1.5f, 0.0f)},
        {false, false, glm::vec2(2.0f, 3.0f), glm::vec2(0.5f, 3.0f)},
    };
    for (const auto& row : rows) {
        sUVProjection projection;
        projection.mapping = UVMappingCylindricalZ;
        projection.flipU = row.flipU;
        projection.flipV = row.flipV;
        projection.repeat = row.repeat;
        sGeometryData after;
        ASSERT_TRUE(ProjectUVs(before, after, projection, unit, nullptr));
        ASSERT_EQ(after.indices.size(), 3u);
        ExpectNear(after.uvSets[0][after.indices[1]], row.second);
    }
}

// The target set is the only one that changes: the other sets, the skin and the bind data follow each corner.
TEST_F(UVMappingTest, TheOtherSetsAndTheSkinFollowEachCorner)
{
    std::vector<glm::vec2> uvs;
    std::vector<sVertexSkinning> skin(4);
    for (int vertex = 0; vertex < 4; ++vertex) {
        uvs.emplace_back(float(vertex), 0.5f);
        skin[size_t(vertex)].joints[0] = vertex;
        skin[size_t(vertex)].weights[0] = 1.0f;
    }
    m_geometries[0]->SetUVSet(0, uvs);
    m_geometries[0]->SetSkin(skin, m_before[0].bindMatrix, m_before[0].skeleton.lock().get());
    const sGeometryData before = Copy(m_geometries[0]);

    const std::unique_ptr<IUVMapping> tool = m_scene.CreateUVMapping(Selection());
    tool->GetUVSetParameter()->SetValue(1);

    const sGeometryData after = Copy(m_geometries[0]);
    ASSERT_EQ(after.indices.size(), before.indices.size());
    for (const int set : {0, 2, 3})
        ASSERT_EQ(after.uvSets[size_t(set)].size(), after.vertices.size()) << "set " << set;
    ASSERT_EQ(after.skin.size(), after.vertices.size());
    for (size_t corner = 0; corner < after.indices.size(); ++corner) {
        SCOPED_TRACE(corner);
        const uint32_t was = before.indices[corner];
        const uint32_t is = after.indices[corner];
        EXPECT_EQ(after.vertices[is].position, before.vertices[was].position);
        for (const int set : {0, 2, 3})
            EXPECT_EQ(after.uvSets[size_t(set)][is], before.uvSets[size_t(set)][was]) << "set " << set;
        EXPECT_EQ(after.skin[is].joints[0], before.skin[was].joints[0]);
    }
    EXPECT_EQ(after.bindMatrix, before.bindMatrix);
    EXPECT_EQ(after.skeleton.lock(), before.skeleton.lock());
    EXPECT_NE(after.uvSets[1], before.uvSets[1]);
}

// Mapping and fit share one id; a change of either maps again.
TEST_F(UVMappingTest, BothChoicesReportOneIdAndEitherRecomputes)
{
    const std::unique_ptr<IUVMapping> tool = m_scene.CreateUVMapping(Selection());
    for (IEnumParameter* parameter : {tool->GetMappingParameter(), tool->GetFitToParameter()})
        EXPECT_EQ(static_cast<EnumParameterImpl*>(parameter)->GetId(), ParameterIds::UVMappingMapping);

    std::vector<glm::vec2> shown = m_geometries[1]->UvSet(0);
    tool->GetFitToParameter()->SetValue(FitScene);
    EXPECT_NE(m_geometries[1]->UvSet(0), shown);
    shown = m_geometries[1]->UvSet(0);
    tool->GetMappingParameter()->SetValue(UVMappingSphericalY);
    EXPECT_NE(m_geometries[1]->UvSet(0), shown);
}

// A geometry whose indices reach past its vertices keeps its buffers, with one warning however often it is mapped.
TEST_F(UVMappingTest, IndicesPastTheVerticesLeaveTheGeometryAsItIsWithOneWarning)
{
    m_geometries[0]->SetIndices({0, 1, 7});
    const sGeometryData broken = Copy(m_geometries[0]);
    LogCapture log;

    const std::unique_ptr<IUVMapping> tool = m_scene.CreateUVMapping(Selection());
    tool->GetMappingParameter()->SetValue(UVMappingPlanarX);

    ExpectHolds(m_geometries[0], broken);
    EXPECT_NE(m_geometries[1]->UvSet(0), m_before[1].uvSets[0]);
    EXPECT_EQ(log.Captured().filter(m_geometries[0]->GetId()).size(), 1) << log.Captured().join('\n').toStdString();
}
