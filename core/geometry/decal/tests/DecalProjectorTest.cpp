/*
 * Checks Decal::Projector from outside: a mesh is set, a segment is shot at it, and the anchor,
 * frame, selected triangles and two mesh parts are read back. Small generators make planes, a box,
 * bumps and a cylinder for which the right answer is known by geometry. Besides correct placement,
 * the tests cover what stays after a miss or a refused argument, reuse of one projector for
 * several shots, and finite results from damaged meshes. The size is read when projecting, so
 * tests may change it after the mesh is set, while the mesh must be set before the first shot.
 */
#include "geometry/TriangleArea.h"
#include "geometry/decal/DecalMeshSubdivider.h"
#include "geometry/decal/DecalProjector.h"

#include "GlmTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace {

constexpr float Infinity = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

struct sMesh
{
    std::vector<sVertex> vertices;
    std::vector<uint32_t> indices;
};

// A grid of columns x rows quads whose vertex (i, j) is place(i, j); each quad split along its diagonal.
sMesh Grid(int columns, int rows, const std::function<sVertex(int, int)>& place)
{
    // Vertices are stored row by row with columns + 1 in each row, which the index formula below
    // relies on: with 2 columns, vertex (1, 1) is 1 * 3 + 1 = 4.
    sMesh mesh;
    for (int j = 0; j <= rows; ++j) {
        for (int i = 0; i <= columns; ++i)
            mesh.vertices.push_back(place(i, j));
    }
    const auto at = [columns](int i, int j) { return uint32_t(j * (columns + 1) + i); };
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            // Both triangles run counter-clockwise seen from the side where i points right and j
            // points up, so their winding agrees with a normal along i x j.
            mesh.indices.insert(mesh.indices.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            mesh.indices.insert(mesh.indices.end(), {at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    }
    return mesh;
}

// A square plane of side `side` centred on the origin, facing +z, with cells of `cell`.
sMesh FlatPlane(float side, float cell)
{
    // Rounded rather than truncated, because a quotient a hair below a whole number would lose a
    // row and a column. A side of 4 with cells of 0.5 gives 8 x 8 quads.
    const int count = int(std::lround(side / cell));
    return Grid(count, count, [=](int i, int j) {
        return sVertex{glm::vec3(-0.5f * side + float(i) * cell, -0.5f * side + float(j) * cell, 0.0f),
                       glm::vec3(0.0f, 0.0f, 1.0f)};
    });
}

// A plane through the origin facing normal (need not be unit), spanned by two of its tangents.
sMesh TiltedPlane(const glm::vec3& normal)
{
    const glm::vec3 unit = glm::normalize(normal);
    // The helper axis must not be nearly parallel to the normal, or the cross product below would
    // shrink towards zero and could not be normalised.
    const glm::vec3 helper = std::abs(unit.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    const glm::vec3 u = glm::normalize(glm::cross(helper, unit));
    // u x v equals the unit normal, so the grid's winding faces the same way as its normals.
    const glm::vec3 v = glm::cross(unit, u);
    // The vertices keep the normal as it was passed in, with its length, while the positions use
    // unit tangents. Vertex (4, 4) lies on the origin.
    return Grid(8, 8, [=](int i, int j) { return sVertex{(float(i) - 4.0f) * u + (float(j) - 4.0f) * v, normal}; });
}

bool IsFinite(const glm::vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool BitIdentical(const Decal::Projector& a, const Decal::Projector& b)
{
    // Compares raw bytes, which is stricter than comparing floats: -0 and +0 count as different.
    // The sizes are compared first, so memcmp does not read past the shorter list.
    const auto same = [](const auto& x, const auto& y) {
        return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(x[0])) == 0;
    };
    return same(a.GetFirstVertices(), b.GetFirstVertices()) && same(a.GetFirstIndices(), b.GetFirstIndices()) &&
           same(a.GetSecondVertices(), b.GetSecondVertices()) && same(a.GetSecondIndices(), b.GetSecondIndices());
}

void ExpectAllFinite(const Decal::Projector& projector)
{
    // Both parts are checked, since the second is a list of its own with its own normals.
    for (const auto* part : {&projector.GetFirstVertices(), &projector.GetSecondVertices()}) {
        for (const Decal::Vertex& vertex : *part) {
            EXPECT_TRUE(IsFinite(vertex.position) && IsFinite(vertex.normal) && std::isfinite(vertex.uv.x) &&
                        std::isfinite(vertex.uv.y));
        }
    }
    EXPECT_TRUE(IsFinite(projector.GetAnchor()) && IsFinite(projector.GetAnchorNormal()));
}

} // namespace

TEST(DecalProjector, AMissEmptiesThePartsAndKeepsTheLastAnchor)
{
    Decal::Projector projector;
    projector.SetMesh(FlatPlane(4.0f, 0.5f).vertices, FlatPlane(4.0f, 0.5f).indices);
    // A hit comes first, so that the misses below have parts to empty and an anchor to keep.
    ASSERT_TRUE(projector.Project({0.3f, 0.2f, 1.0f}, {0.3f, 0.2f, -1.0f}, 0.0f));
    ASSERT_FALSE(projector.GetFirstIndices().empty());
    const glm::vec3 anchor = projector.GetAnchor();
    EXPECT_TRUE(ComponentsNear(anchor, glm::vec3(0.3f, 0.2f, 0.0f), 1e-5f));

    // x = 5 lies beyond the plane's edge at x = 2, so the segment passes beside it.
    EXPECT_FALSE(projector.Project({5.0f, 0.2f, 1.0f}, {5.0f, 0.2f, -1.0f}, 0.0f));
    // Here the segment points at the plane but ends at z = 1, before reaching it.
    EXPECT_FALSE(projector.Project({0.3f, 0.2f, 2.0f}, {0.3f, 0.2f, 1.0f}, 0.0f));
    EXPECT_TRUE(projector.GetFirstVertices().empty() && projector.GetFirstIndices().empty());
    EXPECT_TRUE(projector.GetSecondVertices().empty() && projector.GetSecondIndices().empty());
    EXPECT_TRUE(projector.GetSelectedTriangles().empty());
    // Compared exactly: a miss must leave the anchor untouched, not compute it again.
    EXPECT_EQ(projector.GetAnchor(), anchor);

    Decal::Projector empty;
    empty.SetMesh(std::vector<sVertex>(), std::vector<uint32_t>());
    EXPECT_FALSE(empty.Project({0, 0, 1}, {0, 0, -1}, 0.0f));
}

TEST(DecalProjector, HitsTheFaceOfAClosedBoxNearerTheStart)
{
    // The cube [-1, 1]^3, two triangles a face, normals pointing out.
    sMesh box;
    const glm::vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {-1.0f, 1.0f}) {
            const glm::vec3 n = sign * axes[axis];
            // u x v is the positive axis for both signs, so on the three negative faces the
            // winding runs against the outward normal. A hit must therefore not depend on the
            // winding.
            const glm::vec3 u = axes[(axis + 1) % 3], v = axes[(axis + 2) % 3];
            // Every face gets four vertices of its own, because the corners of a cube need a
            // different normal on each face.
            const uint32_t first = uint32_t(box.vertices.size());
            for (const glm::vec2& corner : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)})
                box.vertices.push_back({n + corner.x * u + corner.y * v, n});
            box.indices.insert(box.indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
        }
    }
    struct sRow
    {
        const char* name;
        glm::vec3 p0, p1, anchor;
    };
    // The first two segments cross both z faces, at 0.4 and 0.6 of their length, and must take the
    // first one they meet. The third starts at the middle of the cube and meets a face from its
    // back.
    const sRow rows[] = {
        {"from above", {0.1f, 0.2f, 5.0f}, {0.1f, 0.2f, -5.0f}, {0.1f, 0.2f, 1.0f}},
        {"from below", {0.1f, 0.2f, -5.0f}, {0.1f, 0.2f, 5.0f}, {0.1f, 0.2f, -1.0f}},
        {"from inside", {0.1f, 0.2f, 0.0f}, {4.1f, 0.2f, 0.0f}, {1.0f, 0.2f, 0.0f}},
    };
    Decal::Projector projector;
    projector.SetMesh(box.vertices, box.indices);
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(projector.Project(row.p0, row.p1, 0.0f));
        EXPECT_TRUE(ComponentsNear(projector.GetAnchor(), row.anchor, 1e-5f));
    }
}

TEST(DecalProjector, FramesFollowTheSurfaceAndTheTurn)
{
    struct sRow
    {
        const char* name;
        glm::vec3 normal;
        float turnDeg;
        glm::vec3 xAxis;
    };
    const sRow rows[] = {
        {"facing +z", {0, 0, 1}, 0.0f, {1, 0, 0}},
        {"facing +y", {0, 1, 0}, 0.0f, {-1, 0, 0}},
        {"facing +z turned 90 degrees", {0, 0, 1}, 90.0f, {0, -1, 0}},
        // The tangents are fitted unnormalised; normalising them first would give (0, 1, 0).
        {"facing (0.7071, 0, 0.7071)", {0.7071f, 0, 0.7071f}, 0.0f, {0.2357f, 0.9428f, -0.2357f}},
    };
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        const sMesh plane = TiltedPlane(row.normal);
        Decal::Projector projector;
        projector.size = glm::vec3(2.0f, 2.0f, row.turnDeg);
        projector.SetMesh(plane.vertices, plane.indices);
        // A point of the plane 0.1 away from the origin, because the cross product is at right
        // angles to the normal. This keeps the shot off the grid vertex that lies on the origin.
        const glm::vec3 point = 0.1f * glm::normalize(glm::cross(row.normal, glm::vec3(0.3f, 0.5f, 0.7f)));
        ASSERT_TRUE(projector.Project(point + row.normal, point - row.normal, 0.0f));
        const glm::vec3 normal = glm::normalize(row.normal);
        // The anchor normal must have unit length although the last row's mesh normal is rounded
        // to four digits.
        EXPECT_TRUE(ComponentsNear(projector.GetAnchorNormal(), normal, 1e-5f));
        const Decal::Frame& frame = projector.GetFrame();
        EXPECT_TRUE(ComponentsNear(frame.GetXAxis(), row.xAxis, 1e-3f));
        // A right-handed frame on the surface.
        EXPECT_TRUE(ComponentsNear(frame.GetZAxis(), normal, 1e-5f));
        // With z x x = y the frame is right-handed, so the decal is not mirrored.
        EXPECT_TRUE(ComponentsNear(frame.GetYAxis(), glm::cross(frame.GetZAxis(), frame.GetXAxis()), 1e-5f));
    }
}

TEST(DecalProjector, MapsAPlaneVertexToItsOffsetFromTheAnchor)
{
    const sMesh plane = FlatPlane(8.0f, 0.5f);
    Decal::Projector projector;
    projector.size = glm::vec3(4.0f, 4.0f, 0.0f);
    projector.SetMesh(plane.vertices, plane.indices);
    ASSERT_TRUE(projector.Project({0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f}, 0.0f));
    int found = 0;
    for (const Decal::Vertex& vertex : projector.GetFirstVertices()) {
        // Exact comparison works because the grid coordinates are multiples of 0.5, which floats
        // hold exactly, and the offset is 0.
        if (vertex.position == glm::vec3(1.0f, 2.0f, 0.0f)) {
            // u = 1 / 4 + 0.5 = 0.75 and v = 1 - (2 / 4 + 0.5) = 0, so v runs against the frame's
            // y axis. The vertex sits exactly on the border and must survive the cut.
            EXPECT_TRUE(ComponentsNear(vertex.uv, glm::vec2(0.75f, 0.0f), 1e-5f));
            ++found;
        }
        if (vertex.position == glm::vec3(0.0f, 0.0f, 0.0f)) {
            EXPECT_TRUE(ComponentsNear(vertex.uv, glm::vec2(0.5f, 0.5f), 1e-6f));
            ++found;
        }
    }
    // Each of the two positions must turn up once; a second copy of either would mean that
    // vertices are not shared.
    EXPECT_EQ(found, 2);
}

TEST(DecalProjector, CoversExactlyTheDecalRectangleOnALargePlane)
{
    const sMesh plane = FlatPlane(100.0f, 0.5f);
    Decal::Projector projector;
    // Turned by 30 degrees and placed off the grid lines, so the border cuts through triangles at
    // many different angles.
    projector.size = glm::vec3(3.0f, 2.0f, 30.0f);
    projector.SetMesh(plane.vertices, plane.indices);
    const glm::vec3 anchor(10.3f, -7.2f, 0.0f);
    const float offset = 0.05f;
    ASSERT_TRUE(projector.Project(anchor + glm::vec3(0, 0, 1), anchor - glm::vec3(0, 0, 1), offset));

    // Only the triangles around the decal: the walk stops one ring beyond it.
    EXPECT_LT(projector.GetSelectedTriangles().size(), 200u);
    // The triangles are summed in mesh units. Together with the uv limits below, an area of 6
    // shows that the rectangle has neither gaps nor doubled triangles.
    const std::vector<Decal::Vertex>& first = projector.GetFirstVertices();
    const std::vector<uint32_t>& indices = projector.GetFirstIndices();
    double area = 0.0;
    for (size_t k = 0; k + 2 < indices.size(); k += 3)
        area +=
            TriangleArea(first[indices[k]].position, first[indices[k + 1]].position, first[indices[k + 2]].position);
    EXPECT_NEAR(area, 3.0 * 2.0, 1e-3);
    for (const Decal::Vertex& vertex : first) {
        EXPECT_GE(vertex.uv.x, 0.0f);
        EXPECT_LE(vertex.uv.x, 1.0f);
        EXPECT_GE(vertex.uv.y, 0.0f);
        EXPECT_LE(vertex.uv.y, 1.0f);
        // The plane lies at z = 0 with normals along +z, so the offset becomes the height itself.
        EXPECT_FLOAT_EQ(vertex.position.z, offset);
    }

    const std::vector<Decal::Vertex>& second = projector.GetSecondVertices();
    // The second part is the first seen from behind: same vertices in the same order with negated
    // normals, and each triangle's first and third index exchanged to turn its winding round.
    ASSERT_EQ(second.size(), first.size());
    for (size_t v = 0; v < first.size(); ++v) {
        EXPECT_EQ(second[v].position, first[v].position);
        EXPECT_EQ(second[v].normal, -first[v].normal);
        EXPECT_EQ(second[v].uv, first[v].uv);
    }
    const std::vector<uint32_t>& reversed = projector.GetSecondIndices();
    ASSERT_EQ(reversed.size(), indices.size());
    for (size_t k = 0; k + 2 < indices.size(); k += 3) {
        EXPECT_EQ(reversed[k], indices[k + 2]);
        EXPECT_EQ(reversed[k + 1], indices[k + 1]);
        EXPECT_EQ(reversed[k + 2], indices[k]);
    }
}

TEST(DecalProjector, ASecondProjectionEqualsAFreshOne)
{
    const sMesh bumps = Grid(40, 40, [](int i, int j) {
        const float x = 0.1f * float(i) - 2.0f, y = 0.1f * float(j) - 2.0f;
        const float height = 0.3f * std::sin(2.0f * x) * std::cos(1.5f * y);
        // The slopes of the height with the sign turned, and 1 for z: the derivative of 0.3
        // sin(2x) along x is 0.6 cos(2x), and cos(1.5y) gives -1.5 sin(1.5y) along y.
        const glm::vec3 normal = glm::normalize(glm::vec3(-0.6f * std::cos(2.0f * x) * std::cos(1.5f * y),
                                                          0.45f * std::sin(2.0f * x) * std::sin(1.5f * y), 1.0f));
        return sVertex{glm::vec3(x, y, height), normal};
    });
    Decal::Projector reused, fresh;
    reused.size = fresh.size = glm::vec3(1.5f, 1.0f, 20.0f);
    reused.SetMesh(bumps.vertices, bumps.indices);
    fresh.SetMesh(bumps.vertices, bumps.indices);
    // The first projection at another angle too: only the mesh carries over.
    reused.size.z = -35.0f;
    ASSERT_TRUE(reused.Project({-0.5f, 0.4f, 2.0f}, {-0.5f, 0.4f, -2.0f}, 0.02f));
    reused.size.z = 20.0f;
    ASSERT_TRUE(reused.Project({0.7f, -0.3f, 2.0f}, {0.7f, -0.3f, -2.0f}, 0.02f));
    ASSERT_TRUE(fresh.Project({0.7f, -0.3f, 2.0f}, {0.7f, -0.3f, -2.0f}, 0.02f));
    // Without this check two empty decals would pass as identical.
    EXPECT_FALSE(fresh.GetFirstIndices().empty());
    EXPECT_TRUE(BitIdentical(reused, fresh));
}

// On a cylinder the texture coordinate follows the arc from the anchor, where a straight projection would fall
// short by about 9 % at an arc of 1.5.
TEST(DecalProjector, TextureCoordinatesFollowTheArcOfACylinder)
{
    const float radius = 2.0f;
    const int around = 720, along = 80;
    const sMesh cylinder = Grid(around, along, [=](int i, int j) {
        // The remainder makes column 720 repeat column 0 bit for bit, so the two edges of the grid
        // can be merged. That seam lies at x = 0 on the +z side, right under the decal.
        const float angle = 2.0f * float(M_PI) * float(i % around) / float(around);
        const glm::vec3 normal(std::sin(angle), 0.0f, std::cos(angle));
        return sVertex{radius * normal + glm::vec3(0.0f, -4.0f + 0.1f * float(j), 0.0f), normal};
    });
    Decal::Projector projector;
    projector.size = glm::vec3(4.0f, 4.0f, 0.0f);
    projector.SetMesh(cylinder.vertices, cylinder.indices);
    ASSERT_TRUE(projector.Project({0.013f, 0.05f, 3.0f}, {0.013f, 0.05f, 0.0f}, 0.0f));
    // The angle is measured from +z towards +x, as in the generator, and angle times radius is the
    // length along the surface.
    const float anchorArc = radius * std::atan2(projector.GetAnchor().x, projector.GetAnchor().z);

    int checked = 0;
    for (const Decal::Vertex& vertex : projector.GetFirstVertices()) {
        const float arc = radius * std::atan2(vertex.position.x, vertex.position.z) - anchorArc;
        // Close to the anchor a relative tolerance allows almost no error, and the decal's edge
        // lies at an arc of 2, half its width of 4; both ends are left out.
        if (std::abs(arc) < 0.25f || std::abs(arc) > 1.9f)
            continue;
        // Taking off 0.5 and multiplying by the width turns u back into a length that can be
        // compared with the arc.
        EXPECT_LE(std::abs((vertex.uv.x - 0.5f) * 4.0f - arc), 0.02f * std::abs(arc)) << "at arc " << arc;
        ++checked;
    }
    // Fails if the filter above left too few vertices for the loop to prove something.
    EXPECT_GT(checked, 1000);
}

TEST(DecalProjector, RefusesArgumentsThatCannotGiveADecal)
{
    struct sRow
    {
        const char* name;
        glm::vec3 size, p0, p1;
        float offset;
    };
    const glm::vec3 above(0.3f, 0.2f, 1.0f), below(0.3f, 0.2f, -1.0f), good(1.0f, 1.0f, 0.0f);
    // Each row spoils one argument and keeps the others good. The segment from above to below
    // would hit the plane, so a false result comes from the spoilt value and not from a miss.
    const sRow rows[] = {
        {"zero width", {0.0f, 1.0f, 0.0f}, above, below, 0.0f},
        {"zero height", {1.0f, 0.0f, 0.0f}, above, below, 0.0f},
        {"NaN width", {NaN, 1.0f, 0.0f}, above, below, 0.0f},
        {"infinite height", {1.0f, Infinity, 0.0f}, above, below, 0.0f},
        {"NaN turn", {1.0f, 1.0f, NaN}, above, below, 0.0f},
        {"infinite start", good, {0.3f, Infinity, 1.0f}, below, 0.0f},
        {"NaN end", good, above, {NaN, 0.2f, -1.0f}, 0.0f},
        {"infinite offset", good, above, below, Infinity},
        {"NaN offset", good, above, below, NaN},
    };
    const sMesh plane = FlatPlane(4.0f, 0.5f);
    Decal::Projector projector;
    projector.SetMesh(plane.vertices, plane.indices);
    // The anchor is set at (-0.5, -0.5), away from the (0.3, 0.2) used in the rows, so a refused
    // call that moved it would show.
    ASSERT_TRUE(projector.Project({-0.5f, -0.5f, 1.0f}, {-0.5f, -0.5f, -1.0f}, 0.0f));
    const glm::vec3 anchor = projector.GetAnchor();
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        projector.size = row.size;
        EXPECT_FALSE(projector.Project(row.p0, row.p1, row.offset));
        EXPECT_TRUE(projector.GetFirstVertices().empty() && projector.GetSecondIndices().empty());
        EXPECT_EQ(projector.GetAnchor(), anchor);
    }
}

TEST(DecalProjector, BrokenMeshesGiveFiniteDecals)
{
    struct sRow
    {
        const char* name;
        sMesh mesh;
    };
    sMesh zeroNormals = FlatPlane(4.0f, 0.25f);
    for (sVertex& vertex : zeroNormals.vertices)
        vertex.normal = glm::vec3(0.0f);
    // The normals add up to 1 - 0.5 - 0.5 = 0, so their sum gives no direction, and +z has to come
    // from the triangle's corners.
    const sMesh cancelling{{{{-2, -2, 0}, {0, 0, 1}}, {{2, -2, 0}, {0, 0, -0.5f}}, {{0, 2, 0}, {0, 0, -0.5f}}},
                           {0, 1, 2}};
    sMesh spoilt = FlatPlane(4.0f, 0.25f);
    spoilt.vertices.push_back({glm::vec3(NaN, 0.0f, 0.0f), glm::vec3(0, 0, 1)});
    spoilt.vertices.push_back({glm::vec3(0.0f, Infinity, 0.0f), glm::vec3(0, 0, 1)});
    const uint32_t count = uint32_t(spoilt.vertices.size());
    // Three bad triangles go before the good ones: one with the NaN vertex (count - 2), one with
    // the infinite vertex (count - 1) and one with an index just past the end (count). The good
    // triangles behind them must still be found.
    spoilt.indices.insert(spoilt.indices.begin(), {0, count - 2, 1, count - 1, 2, 3, 4, count, 5});
    const sRow rows[] = {
        {"zero normals", zeroNormals},
        {"normals that cancel", cancelling},
        {"a non-finite corner and an index past the end", spoilt},
    };
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        Decal::Projector projector;
        projector.size = glm::vec3(1.0f, 1.0f, 10.0f);
        projector.SetMesh(row.mesh.vertices, row.mesh.indices);
        ASSERT_TRUE(projector.Project({0.3f, 0.2f, 1.0f}, {0.3f, 0.2f, -1.0f}, 0.025f));
        EXPECT_FALSE(projector.GetFirstIndices().empty());
        ExpectAllFinite(projector);
        // All three meshes lie in the plane z = 0, so +z is the one right answer even where the
        // vertex normals say nothing.
        EXPECT_TRUE(ComponentsNear(projector.GetAnchorNormal(), glm::vec3(0, 0, 1), 1e-6f));
    }
}

// Far from the origin an edge cannot be halved below the float spacing (0.0625 at x = 1,000,000).
TEST(DecalProjector, ASmallDecalFarFromTheOriginFinishes)
{
    const std::vector<sVertex> square{{{1e6f, 0, 0}, {0, 0, 1}},
                                      {{1e6f + 1.0f, 0, 0}, {0, 0, 1}},
                                      {{1e6f + 1.0f, 1, 0}, {0, 0, 1}},
                                      {{1e6f, 1, 0}, {0, 0, 1}}};
    // The limit is 0.0125, less than the 0.0625 between neighbouring floats here. Edges along x
    // can never get that short, so the subdivider has to end on its own.
    Decal::MeshSubdivider subdivider(0.1f / 8.0f);
    ASSERT_TRUE(subdivider.AddTriangles(square, {0, 1, 2, 0, 2, 3}));
    std::vector<sVertex> vertices;
    std::vector<uint32_t> indices;
    // The output goes from the subdivider to the local lists and is moved on into the projector,
    // so these lists must not be read afterwards.
    subdivider.TakeOutput(vertices, indices);
    Decal::Projector projector;
    projector.size = glm::vec3(0.1f, 0.1f, 0.0f);
    projector.SetMesh(std::move(vertices), std::move(indices));
    ASSERT_TRUE(projector.Project({1e6f + 0.5f, 0.5f, 1.0f}, {1e6f + 0.5f, 0.5f, -1.0f}, 0.025f));
    EXPECT_FALSE(projector.GetFirstIndices().empty());
    ExpectAllFinite(projector);
}
