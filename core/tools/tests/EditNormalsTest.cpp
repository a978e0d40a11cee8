/*
 * Checks the normal editing tool by opening it on a geometry, setting its parameters and reading
 * the geometry back while the tool is still open, so a parameter change must show at once. Helpers
 * build meshes whose triangles start with vertices of their own, and expected normals are
 * recomputed from the positions, mostly for exact comparison. Tests that need known angles or
 * positions put their own buffers in the scene; the others use the fixture's geometries and the
 * copies in m_before. The last tests feed in triangles without area and an index past the
 * vertices.
 */
#include "ToolTestScene.h"

#include "LogCapture.h"

#include "geometry/OptimizeMesh.h"

#include "IBooleanParameter.h"
#include "IEditNormals.h"
#include "IEnumParameter.h"
#include "IScalarParameter.h"

#include <glm/gtc/constants.hpp>

#include <QUndoStack>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <tuple>

namespace {

// The face normal of the triangle, as the tool computes it.
glm::vec3 FaceNormal(const sGeometryData& data, size_t triangle)
{
    const glm::vec3& p0 = data.vertices[data.indices[3 * triangle]].position;
    const glm::vec3& p1 = data.vertices[data.indices[3 * triangle + 1]].position;
    const glm::vec3& p2 = data.vertices[data.indices[3 * triangle + 2]].position;
    // The cross product takes p2 before p1, so a triangle faces the side from which its corners
    // run clockwise: (0,0,0), (0,1,0), (1,0,0) gives (0,0,1). A triangle without area has no
    // length to divide by and gives NaN.
    return glm::normalize(glm::cross(p2 - p0, p1 - p0));
}

// Appends a triangle over the positions, facing along outward (its winding turned when needed).
void AddTriangle(sGeometryData& data, glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, const glm::vec3& outward)
{
    // For (0,0,0), (1,0,0), (0,1,0) with outward (0,0,1) the product is (0,0,-1), so p1 and p2
    // trade places. Corners on one line give a zero product and keep their order.
    if (glm::dot(glm::cross(p2 - p0, p1 - p0), outward) < 0.0f)
        std::swap(p1, p2);
    for (const glm::vec3& position : {p0, p1, p2}) {
        data.indices.push_back(uint32_t(data.vertices.size()));
        data.vertices.push_back({position, glm::vec3(0.0f, 0.0f, 1.0f)});
    }
}

// The unit cube as two triangles per face, every corner its own vertex; the tool splits by corner anyway.
sGeometryData Cube()
{
    sGeometryData cube;
    for (int axis = 0; axis < 3; ++axis) {
        for (const float side : {0.0f, 1.0f}) {
            glm::vec3 outward(0.0f);
            outward[axis] = side == 0.0f ? -1.0f : 1.0f;
            glm::vec3 q[4];
            const glm::vec2 square[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int corner = 0; corner < 4; ++corner) {
                q[corner][axis] = side;
                q[corner][(axis + 1) % 3] = square[corner].x;
                q[corner][(axis + 2) % 3] = square[corner].y;
            }
            // Both triangles use the diagonal from q[0] to q[2], so those two corners carry the
            // face's normal twice and the other two once, which the soft test relies on.
            AddTriangle(cube, q[0], q[1], q[2], outward);
            AddTriangle(cube, q[0], q[2], q[3], outward);
        }
    }
    return cube;
}

// A sphere of rings and segments with one vertex per position, poles included.
sGeometryData Sphere(int segments, int rings)
{
    sGeometryData sphere;
    auto position = [&](int ring, int segment) {
        const float polar = glm::pi<float>() * float(ring) / float(rings);
        // The modulo brings the last segment back to azimuth 0 exactly; the sine of a rounded full
        // turn need not equal that of 0, and then the seam would not weld.
        const float azimuth = 2.0f * glm::pi<float>() * float(segment % segments) / float(segments);
        return glm::vec3(std::sin(polar) * std::cos(azimuth), std::sin(polar) * std::sin(azimuth), std::cos(polar));
    };
    for (int ring = 0; ring < rings; ++ring) {
        for (int segment = 0; segment < segments; ++segment) {
            const glm::vec3 a = position(ring, segment), b = position(ring, segment + 1);
            const glm::vec3 c = position(ring + 1, segment), d = position(ring + 1, segment + 1);
            // In the first ring a and b are both the pole, and in the last ring c and d are, so
            // one of the two triangles would have no area and is left out.
            if (ring > 0)
                AddTriangle(sphere, a, b, d, a + b + d);
            if (ring + 1 < rings)
                AddTriangle(sphere, a, d, c, a + d + c);
        }
    }
    // Every corner was added with the same normal, so corners at one position are equal vertices
    // and can weld into one.
    OptimizeMesh(sphere, false);
    return sphere;
}

using PositionKey = std::tuple<float, float, float>;
PositionKey Key(const glm::vec3& p)
{
    return {p.x, p.y, p.z};
}

// A scene with one geometry per test, built from buffers.
class EditNormalsTest : public ToolTest
{
protected:
    Geometry* AddGeometry(const sGeometryData& data)
    {
        auto* geometry = static_cast<Geometry*>(AddMeshNode(m_scene.GetRoot(), "Mesh")->AddGeometry(nullptr));
        ApplyGeometryData(data, geometry);
        return geometry;
    }
    std::unique_ptr<IEditNormals> Open(Geometry* geometry)
    {
        return m_scene.CreateEditNormals(std::vector<IGeometry*>{geometry});
    }
    // makeEdges is 0 for hard, 1 for soft and 2 for auto; the angle is in degrees.
    static void Set(IEditNormals& tool, int makeEdges, float angle)
    {
        tool.GetMakeEdgesParameter()->SetValue(makeEdges);
        tool.GetMaxSoftAngleParameter()->SetValue(angle);
    }
};

} // namespace

TEST_F(EditNormalsTest, HardGivesFlatNormalsWhichAutoAndSoftWithoutAngleMatch)
{
    Geometry* geometry = AddGeometry(Cube());
    const auto tool = Open(geometry);
    Set(*tool, 0, 30.0f);
    const sGeometryData hard = Copy(geometry);

    // The 36 corners become 24: the two triangles of a face have the same normal and weld along
    // their diagonal.
    ASSERT_EQ(hard.vertices.size(), 24u);
    for (size_t triangle = 0; triangle < hard.indices.size() / 3; ++triangle) {
        for (int corner = 0; corner < 3; ++corner)
            EXPECT_EQ(hard.vertices[hard.indices[3 * triangle + corner]].normal, FaceNormal(hard, triangle));
    }
    // Auto at 30 degrees cannot join faces that are 90 degrees apart. Soft smooths those same
    // edges at 30 but must give flat normals at 0, so the angle counts there even though its
    // parameter is disabled.
    for (const auto& [makeEdges, angle] : {std::pair<int, float>{2, 30.0f}, {1, 0.0f}}) {
        SCOPED_TRACE(makeEdges);
        Set(*tool, makeEdges, angle);
        ExpectHolds(geometry, hard);
    }
}

// Every corner at a position adds its triangle's normal once: a corner touched by two triangles of one face and one
// of each other gets normalise(2, 1, 1) in the faces' axes.
TEST_F(EditNormalsTest, SoftGivesEachPositionTheUnweightedSumOfItsCorners)
{
    const sGeometryData cube = Cube();
    std::map<PositionKey, glm::vec3> sums;
    for (size_t corner = 0; corner < cube.indices.size(); ++corner)
        sums[Key(cube.vertices[cube.indices[corner]].position)] += FaceNormal(cube, corner / 3);
    Geometry* geometry = AddGeometry(cube);
    const auto tool = Open(geometry);

    Set(*tool, 1, 30.0f);

    ASSERT_EQ(geometry->Vertices().size(), 8u);
    int twoOneOne = 0;
    for (const sVertex& vertex : geometry->Vertices()) {
        const glm::vec3 sum = sums.at(Key(vertex.position));
        EXPECT_EQ(vertex.normal, glm::normalize(sum));
        // The absolute components of a sum add up to the number of triangles at the corner, here 2
        // + 1 + 1 = 4. Weighting by angle would turn such a corner into (1, 1, 1), since 45 + 45
        // degrees equal the 90 of each other face, so at least one is needed to tell the two rules
        // apart.
        twoOneOne += glm::abs(sum.x) + glm::abs(sum.y) + glm::abs(sum.z) == 4.0f;
    }
    EXPECT_GT(twoOneOne, 0);
}

// Faces at 0, 20 and 40 degrees around one position: within 30 degrees of a member is enough to join.
TEST_F(EditNormalsTest, AutoChainsFacesWithinTheAngleOfAnyMember)
{
    sGeometryData fan;
    for (int face = 0; face < 3; ++face) {
        const float angle = glm::radians(20.0f * float(face));
        const glm::vec3 normal(0.0f, std::sin(angle), std::cos(angle));
        const glm::vec3 along = glm::cross(normal, glm::vec3(1.0f, 0.0f, 0.0f));
        // along lies in the face at right angles to x, so all three faces contain the x axis.
        // Scaling by face + 1 keeps their outer corners apart and leaves the origin as the only
        // common position.
        AddTriangle(fan, glm::vec3(0.0f), along * float(face + 1), glm::vec3(float(face + 1), 0.0f, 0.0f), normal);
    }
    Geometry* geometry = AddGeometry(fan);
    const auto tool = Open(geometry);

    for (const auto& [angle, shared] : {std::pair<float, bool>{30.0f, true}, {15.0f, false}}) {
        SCOPED_TRACE(angle);
        tool->GetMaxSoftAngleParameter()->SetValue(angle);
        std::set<std::tuple<float, float, float>> atOrigin;
        for (const sVertex& vertex : geometry->Vertices()) {
            if (vertex.position == glm::vec3(0.0f))
                atOrigin.insert(Key(vertex.normal));
        }
        // 0 and 40 degrees are too far apart for a limit of 30, but both lie 20 from the middle
        // face and join through it, and their sum points at 20 degrees. At 15 no pair joins and
        // three normals remain.
        EXPECT_EQ(atOrigin.size(), shared ? 1u : 3u);
        if (shared) {
            const auto [x, y, z] = *atOrigin.begin();
            EXPECT_NEAR(y, std::sin(glm::radians(20.0f)), 1e-6f);
            EXPECT_NEAR(z, std::cos(glm::radians(20.0f)), 1e-6f);
            EXPECT_EQ(x, 0.0f);
        }
    }
}

TEST_F(EditNormalsTest, AutoGivesAFineSphereOneNormalPerPosition)
{
    const sGeometryData sphere = Sphere(48, 24);
    Geometry* geometry = AddGeometry(sphere);

    // No parameter is set, so this rests on the tool's defaults. The sphere's steps are 360 / 48 =
    // 180 / 24 = 7.5 degrees.
    const auto tool = Open(geometry);

    EXPECT_EQ(geometry->Vertices().size(), sphere.vertices.size());
    // On a unit sphere about the origin the position is the ideal normal; 0.99 allows about 8
    // degrees between them.
    for (const sVertex& vertex : geometry->Vertices())
        EXPECT_GT(glm::dot(vertex.normal, vertex.position), 0.99f);
}

// With calculating off the geometry's own data goes through, skin included, and only the flips act on it.
TEST_F(EditNormalsTest, CalculateOffKeepsTheGeometryAndAppliesOnlyTheFlips)
{
    const auto tool = m_scene.CreateEditNormals(Selection());
    tool->GetCalculateNormalsParameter()->SetValue(false);
    ExpectAsBefore();

    struct sCase
    {
        bool flipFacing;
        bool flipNormals;
    };
    for (const sCase& flips : {sCase{true, false}, sCase{false, true}, sCase{true, true}}) {
        tool->GetFlipFacingParameter()->SetValue(flips.flipFacing);
        tool->GetFlipNormalsParameter()->SetValue(flips.flipNormals);
        for (size_t index = 0; index < m_geometries.size(); ++index) {
            // Starts from the original each time, because flips must not add up from one case to
            // the next.
            sGeometryData expected = m_before[index];
            for (size_t first = 0; flips.flipFacing && first < expected.indices.size(); first += 3)
                std::swap(expected.indices[first + 1], expected.indices[first + 2]);
            for (sVertex& vertex : expected.vertices)
                vertex.normal = flips.flipNormals ? -vertex.normal : vertex.normal;
            SCOPED_TRACE(testing::Message() << "facing " << flips.flipFacing << " normals " << flips.flipNormals);
            ExpectHolds(m_geometries[index], expected);
        }
    }
}

TEST_F(EditNormalsTest, CalculatingKeepsEachCornersSkinAndTheSkeleton)
{
    std::vector<sVertexSkinning> skin(4);
    for (int vertex = 0; vertex < 4; ++vertex) {
        skin[size_t(vertex)].joints[0] = vertex;
        skin[size_t(vertex)].weights[0] = 1.0f;
    }
    Geometry* geometry = m_geometries[0];
    geometry->SetSkin(skin, m_before[0].bindMatrix, m_before[0].skeleton);
    std::map<PositionKey, int> jointAt;
    // The joint number marks the vertex a corner came from. Calculating may split or reorder
    // vertices, so the position, not the index, leads back to it.
    for (int vertex = 0; vertex < 4; ++vertex)
        jointAt[Key(geometry->Vertices()[size_t(vertex)].position)] = vertex;

    const auto tool = m_scene.CreateEditNormals({geometry});
    tool->GetFlipFacingParameter()->SetValue(true);

    ASSERT_EQ(geometry->Skin().size(), geometry->Vertices().size());
    for (size_t vertex = 0; vertex < geometry->Vertices().size(); ++vertex)
        EXPECT_EQ(geometry->Skin()[vertex].joints[0], jointAt.at(Key(geometry->Vertices()[vertex].position)));
    EXPECT_EQ(geometry->BindMatrix(), m_before[0].bindMatrix);
    EXPECT_EQ(geometry->GetSkeletonHandle().lock(), m_before[0].skeleton.lock());
}

TEST_F(EditNormalsTest, EnablingFollowsCalculateAndMakeEdges)
{
    const auto tool = m_scene.CreateEditNormals(Selection());
    IParameter* makeEdges = tool->GetMakeEdgesParameter();
    IParameter* angle = tool->GetMaxSoftAngleParameter();
    EXPECT_TRUE(makeEdges->IsEnabled());
    EXPECT_TRUE(angle->IsEnabled());

    struct sCase
    {
        bool calculate;
        int makeEdges;
        bool makeEdgesEnabled;
        bool angleEnabled;
    };
    // Making edges follows calculate alone, while the angle also needs makeEdges 2. The last row
    // repeats the second to show that both come back after being switched off.
    for (const sCase& row : {sCase{false, 2, false, false}, sCase{true, 2, true, true}, sCase{true, 1, true, false},
                             sCase{true, 0, true, false}, sCase{false, 0, false, false}, sCase{true, 2, true, true}}) {
        SCOPED_TRACE(testing::Message() << row.calculate << " " << row.makeEdges);
        tool->GetCalculateNormalsParameter()->SetValue(row.calculate);
        tool->GetMakeEdgesParameter()->SetValue(row.makeEdges);
        EXPECT_EQ(makeEdges->IsEnabled(), row.makeEdgesEnabled);
        EXPECT_EQ(angle->IsEnabled(), row.angleEnabled);
    }
}

// A zero-area triangle has no normal: it stays out of a position's sum, and alone its corners get the stored
// stand-in (0, 0, 1).
TEST_F(EditNormalsTest, SoftLeavesZeroAreaTrianglesOutOfTheSums)
{
    sGeometryData data;
    const glm::vec3 up(0.0f, 0.0f, 1.0f);
    AddTriangle(data, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, up);
    AddTriangle(data, {0, 0, 0}, {0, 1, 0}, {-1, 0, 1}, glm::vec3(-1, 0, 1));
    // Taken before any triangle without area is added; a NaN from one of those in the sum would
    // spoil the whole normal.
    const glm::vec3 valid = glm::normalize(FaceNormal(data, 0) + FaceNormal(data, 1));
    // Collinear corners, one at the shared origin; then a lone one far away.
    data.indices.insert(data.indices.end(), {0, 1, 1});
    AddTriangle(data, {5, 5, 5}, {6, 6, 6}, {7, 7, 7}, up);
    Geometry* geometry = AddGeometry(data);

    const auto tool = Open(geometry);
    Set(*tool, 1, 30.0f);

    for (const sVertex& vertex : geometry->Vertices()) {
        if (vertex.position == glm::vec3(0.0f)) {
            EXPECT_EQ(vertex.normal, valid);
        } else if (vertex.position.x >= 5.0f) {
            EXPECT_EQ(vertex.normal, up);
        }
    }
}

TEST_F(EditNormalsTest, IndicesPastTheVerticesLeaveTheGeometryUnchangedWithOneWarning)
{
    sGeometryData data = Cube();
    // The cube has 36 vertices, so 36 is the first index out of range; it stands in the second
    // triangle.
    data.indices[4] = uint32_t(data.vertices.size());
    Geometry* geometry = AddGeometry(data);
    const sGeometryData before = Copy(geometry);
    // Capturing starts before the tool opens. Both the opening and the flip meet the bad index,
    // yet only one warning may appear.
    LogCapture log;

    const auto tool = Open(geometry);
    tool->GetFlipFacingParameter()->SetValue(true);

    ExpectHolds(geometry, before);
    EXPECT_EQ(ToolWarnings(log.Captured()).size(), 1) << log.Captured().join('\n').toStdString();
}
