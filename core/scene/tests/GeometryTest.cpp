/*
 * Exercises Geometry: what its setters repair or cut, how it mixes corner values into UVs and
 * normals, how a Skeleton's pose moves it, how it saves and restores its material and how it welds
 * vertices. The fixture gives each test a fresh document with one mesh node, on which the tests
 * hang their geometries. Skinning tests pose and update the skeleton first, then set vertices and
 * skin, and read the results last. Several tests loop over a table of rows and trace the row's
 * name, so that a failure tells which row broke.
 */
#include "materials/MaterialRenderState.h"
#include "scene/Geometry.h"
#include "scene/MeshNode.h"
#include "scene/Scene.h"
#include "scene/animation/Skeleton.h"

#include "GlmPrinters.h"
#include "LogCapture.h"
#include "MeshTestScene.h"
#include "TestDocument.h"

#include "IMaterialManager.h"

#include <QSignalSpy>

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

const float NaN = std::numeric_limits<float>::quiet_NaN();
const float Infinity = std::numeric_limits<float>::infinity();

// The tolerance is absolute and applies to each axis by itself. The checks are EXPECTs, so one
// wrong axis does not hide the others.
void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-5f)
{
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(actual[axis], expected[axis], tolerance) << "axis " << axis;
}

sVertex VertexAt(const glm::vec3& position, const glm::vec3& normal = glm::vec3(0.0f, 0.0f, 1.0f))
{
    return {position, normal};
}

class GeometryTest : public ::testing::Test
{
protected:
    // The initialisers depend on one another: the scene comes out of the document and the node is
    // created under the scene's root. Members are initialised in the order of their declaration,
    // so document, scene and node must stay declared in that order.
    GeometryTest() : m_scene(m_document.GetSceneImpl()), m_node(AddMeshNode(m_scene.GetRoot(), "mesh node")) {}

    // Passes no material; tests that care about the material set it themselves.
    Geometry* AddGeometry() { return static_cast<Geometry*>(m_node->AddGeometry(nullptr)); }

    TestDocument m_document;
    Scene& m_scene;
    MeshNode* m_node;
};

} // namespace

TEST_F(GeometryTest, NameCarriesThePositionInTheNode)
{
    // This geometry takes position 0, so the one after it is the first whose number could not be a
    // mere default.
    AddGeometry();
    Geometry* second = AddGeometry();
    // Without an owning node there is no position to report, and the name shows -1 in place of
    // one.
    Geometry ownerless(nullptr, QStringLiteral("loose"));

    EXPECT_EQ(second->GetName(), QStringLiteral("mesh 1"));
    EXPECT_EQ(ownerless.GetName(), QStringLiteral("mesh -1"));
}

TEST_F(GeometryTest, SetVerticesRepairsNormals)
{
    struct Row
    {
        const char* name;
        glm::vec3 normal;
        glm::vec3 stored;
    };
    // A normal of length 2 is scaled to 1, while a length of 1.00004 counts as close enough and
    // stays untouched. NaN in one component replaces the whole normal by +z. A zero normal has no
    // direction to restore and is stored as it came.
    const Row rows[] = {
        {"LongIsNormalised", {0.0f, 0.0f, 2.0f}, {0.0f, 0.0f, 1.0f}},
        {"NearlyUnitIsKept", {0.0f, 0.0f, 1.00004f}, {0.0f, 0.0f, 1.00004f}},
        {"NonFiniteBecomesZ", {NaN, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
        {"ZeroIsKept", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Geometry* geometry = AddGeometry();
        geometry->SetVertices({VertexAt(glm::vec3(0.0f), row.normal)});
        // Compared exactly, because a tolerance would hide whether 1.00004 was kept or normalised
        // to 1.
        EXPECT_EQ(geometry->GetVertices()[0].normal, row.stored);
    }
}

TEST_F(GeometryTest, BoxWidensThePositionsAndIsEmptyWithoutVertices)
{
    Geometry* single = AddGeometry();
    // One point would give a box without volume; each side is moved out by 1e-6, so the box runs
    // from -1e-6 to 1e-6 on each axis.
    single->SetVertices({VertexAt(glm::vec3(0.0f))});
    EXPECT_EQ(single->GetBoundingBox().min, glm::vec3(-1e-6f));
    EXPECT_EQ(single->GetBoundingBox().max, glm::vec3(1e-6f));

    Geometry* none = AddGeometry();
    none->SetVertices({});
    // An empty box is expressed by a minimum above its maximum, not by zeros, which would look
    // like a box at the origin.
    EXPECT_GT(none->GetBoundingBox().min.x, none->GetBoundingBox().max.x);
}

TEST_F(GeometryTest, SetIndicesCutsTheCountToWholeTriangles)
{
    struct Row
    {
        const char* name;
        size_t count;
        size_t kept;
        QStringList log;
    };
    // 7 indices make two whole triangles with one left over, so 6 are kept and the warning names
    // the count that was passed in. A multiple of 3 passes without a log line.
    const Row rows[] = {
        {"SevenKeepSix", 7, 6, {QStringLiteral("WARNING Indices count is not a multiple of 3: 7")}},
        {"SixStay", 6, 6, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Geometry* geometry = AddGeometry();
        // Created anew in each row, so the comparison below sees the messages of this row's
        // SetIndices alone.
        LogCapture log;
        geometry->SetIndices(std::vector<uint32_t>(row.count, 0));
        EXPECT_EQ(geometry->GetIndexCount(), row.kept);
        EXPECT_EQ(log.Captured(), row.log);
    }
}

TEST_F(GeometryTest, UvSetsOutsideZeroToThreeAreIgnoredAndNonFiniteCoordinatesZeroed)
{
    Geometry* geometry = AddGeometry();
    // The repair works per component: the infinite u becomes 0 and the finite v of 0.5 survives.
    geometry->SetUVSet(1, {glm::vec2(Infinity, 0.5f)});
    EXPECT_EQ(geometry->GetUVSet(1), std::vector<glm::vec2>{glm::vec2(0.0f, 0.5f)});

    // The nearest numbers on either side of the valid range. Both the setter and the getter must
    // cope with them; the getter answers with an empty list.
    for (int set : {-1, 4}) {
        SCOPED_TRACE(set);
        geometry->SetUVSet(set, {glm::vec2(1.0f)});
        EXPECT_TRUE(geometry->GetUVSet(set).empty());
    }
}

TEST_F(GeometryTest, InterpolatedUvIsTheBarycentricMixOrUvItselfWithoutSet)
{
    Geometry* geometry = AddGeometry();
    geometry->SetVertices({VertexAt({0, 0, 0}), VertexAt({1, 0, 0}), VertexAt({0, 1, 0})});
    geometry->SetIndices({0, 1, 2});
    geometry->SetUVSet(0, {glm::vec2(0.0f, 0.0f), glm::vec2(4.0f, 0.0f), glm::vec2(0.0f, 8.0f)});
    // One coordinate for three vertices: a set that is filled but cannot be indexed by the
    // triangle's corners.
    geometry->SetUVSet(2, {glm::vec2(1.0f)});

    struct Row
    {
        const char* name;
        int set;
        glm::vec2 expected;
    };
    // At u = 0.25 and v = 0.5 the corners weigh 0.25, 0.25 and 0.5. Set 0 therefore gives 0.25 *
    // (4, 0) + 0.5 * (0, 8) = (1, 4). The other rows have no usable set and return (u, v) itself.
    const Row rows[] = {
        {"FilledSet", 0, {1.0f, 4.0f}},
        {"EmptySet", 1, {0.25f, 0.5f}},
        {"SetOfAnotherLength", 2, {0.25f, 0.5f}},
        {"SetOutsideTheRange", 7, {0.25f, 0.5f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(geometry->GetInterpolatedUv(row.set, 0, 0.25f, 0.5f), row.expected);
    }
}

// Joint 0 is posed to move by (2, 0, 0), joint 1 to turn 90 degrees about z; the bind matrix lifts by z = 1.
// Each row is one vertex at (1, 0, 0) with the normal (1, 0, 0).
TEST_F(GeometryTest, SkinningBlendsJointsUpToTheFirstWeightThatIsNotPositive)
{
    struct Row
    {
        const char* name;
        std::array<int32_t, 4> joints;
        std::array<float, 4> weights;
        glm::vec3 position;
        glm::vec3 normal;
    };
    const float half = std::sqrt(0.5f);
    // The bind matrix takes (1, 0, 0) to (1, 0, 1); joint 0 then gives (3, 0, 1) and joint 1 gives
    // (0, 1, 1). Half of each adds up to (1.5, 0.5, 1). Weights are not rescaled to a sum of 1, so
    // a lone half weight leaves (1.5, 0, 0.5). A first weight of zero skips even the bind matrix,
    // hence z = 0 in that row. A bad joint index loses its own share while later joints still
    // count. Normals are normalised after the sum.
    const Row rows[] = {
        {"ZeroWeightStopsTheSum", {0, 1, 1, 1}, {0.5f, 0, 0.5f, 0}, {1.5f, 0, 0.5f}, {1, 0, 0}},
        {"TwoJoints", {0, 1, 0, 0}, {0.5f, 0.5f, 0, 0}, {1.5f, 0.5f, 1}, {half, half, 0}},
        {"FirstWeightZeroKeepsTheVertex", {1, 1, 1, 1}, {0, 1, 0, 0}, {1, 0, 0}, {1, 0, 0}},
        {"JointOutsideTheSkeletonAddsNothing", {7, 1, 0, 0}, {0.5f, 0.5f, 0, 0}, {0, 0.5f, 0.5f}, {0, 1, 0}},
        {"NegativeJointAddsNothing", {0, -1, 0, 0}, {0.5f, 0.5f, 0, 0}, {1.5f, 0, 0.5f}, {1, 0, 0}},
    };
    auto* skeleton = static_cast<Skeleton*>(m_node->CreateSkeleton(
        "skeleton", {"move", "turn"}, {glm::mat4(1.0f), glm::mat4(1.0f)}, {glm::mat4(1.0f), glm::mat4(1.0f)}));
    skeleton->SetLocalMatrix(0, glm::translate(glm::mat4(1.0f), glm::vec3(2.0f, 0.0f, 0.0f)));
    skeleton->SetLocalMatrix(1, glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(0.0f, 0.0f, 1.0f)));
    // The local matrices are set before this call, and skinning comes after it, so that the
    // computed positions reflect the pose.
    skeleton->Update(0.0f);

    Geometry* geometry = AddGeometry();
    std::vector<sVertex> vertices;
    std::vector<sVertexSkinning> skin;
    for (const Row& row : rows) {
        vertices.push_back(VertexAt({1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}));
        sVertexSkinning record;
        std::copy(row.joints.begin(), row.joints.end(), record.joints);
        std::copy(row.weights.begin(), row.weights.end(), record.weights);
        skin.push_back(record);
    }
    geometry->SetVertices(vertices);
    // Skin records pair with vertices by index, so both lists are filled in the same loop and have
    // the same length.
    geometry->SetSkin(skin, glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, 1.0f)), skeleton);
    geometry->ComputeSkinnedPositions();

    ASSERT_EQ(geometry->GetSkinnedPositions().size(), std::size(rows));
    for (size_t index = 0; index < std::size(rows); ++index) {
        SCOPED_TRACE(rows[index].name);
        ExpectNear(geometry->GetSkinnedPositions()[index], rows[index].position);
        // The node has not been moved, so the world-space normal can be compared with the row's
        // value directly.
        ExpectNear(geometry->GetVertexNormal(int(index)), rows[index].normal);
    }
}

TEST_F(GeometryTest, SkinListOfAnotherLengthLeavesTheGeometryUnskinned)
{
    auto* skeleton = m_node->CreateSkeleton("skeleton", {"root"}, {glm::mat4(1.0f)}, {glm::mat4(1.0f)});
    Geometry* geometry = AddGeometry();
    geometry->SetVertices({VertexAt({1, 0, 0}), VertexAt({2, 0, 0})});
    // One record for two vertices: the skin cannot be paired and is not applied, although a
    // skeleton is given.
    geometry->SetSkin(std::vector<sVertexSkinning>(1), glm::mat4(1.0f), skeleton);

    EXPECT_FALSE(geometry->IsSkinned());
    geometry->ComputeSkinnedPositions();
    EXPECT_TRUE(geometry->GetSkinnedPositions().empty());
}

TEST_F(GeometryTest, SkinnedBoxFollowsThePose)
{
    auto* skeleton =
        static_cast<Skeleton*>(m_node->CreateSkeleton("skeleton", {"root"}, {glm::mat4(1.0f)}, {glm::mat4(1.0f)}));
    skeleton->SetLocalMatrix(0, glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 3.0f, 0.0f)));
    skeleton->Update(0.0f);
    Geometry* geometry = AddGeometry();
    geometry->SetVertices({VertexAt({1, 0, 0}), VertexAt({2, 1, 0})});
    sVertexSkinning whole;
    whole.weights[0] = 1.0f;
    geometry->SetSkin({whole, whole}, glm::mat4(1.0f), skeleton);

    // The pose shifts the points (1, 0, 0) and (2, 1, 0) by 3 along y. The exact comparison shows
    // that this box, unlike the one around the bind positions, is not widened. The box is asked
    // for without a call to ComputeSkinnedPositions.
    const sBoundingBox& box = geometry->GetSkinnedBoundingBox();
    EXPECT_EQ(box.min, glm::vec3(1.0f, 3.0f, 0.0f));
    EXPECT_EQ(box.max, glm::vec3(2.0f, 4.0f, 0.0f));

    // A new bind matrix must replace the box computed above: the points now also rise by 2 along
    // z.
    geometry->SetSkin({whole, whole}, glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, 2.0f)), skeleton);
    EXPECT_EQ(geometry->GetSkinnedBoundingBox().min, glm::vec3(1.0f, 3.0f, 2.0f));
}

TEST_F(GeometryTest, VertexNormalIsInWorldSpaceAndZeroForAZeroNormal)
{
    m_scene.LockScene(SceneModificationTransform);
    // The translation by 5 must not show up in the normals; the scale along x must.
    m_node->SetTransform(glm::vec3(5.0f), glm::vec3(0.0f), glm::vec3(2.0f, 1.0f, 1.0f));
    m_scene.UnlockScene(SceneModificationTransform);
    Geometry* geometry = AddGeometry();
    const float half = std::sqrt(0.5f);
    geometry->SetVertices({VertexAt({0, 0, 0}, {half, half, 0.0f}), VertexAt({1, 0, 0}, {0, 0, 0})});

    // Stretched along x, the surface tilts towards y: the normal follows the inverse transpose.
    ExpectNear(geometry->GetVertexNormal(0), glm::normalize(glm::vec3(0.5f, 1.0f, 0.0f)));
    // Normalising a zero vector would divide by zero; the result has to be zero instead of NaN.
    EXPECT_EQ(geometry->GetVertexNormal(1), glm::vec3(0.0f));
    EXPECT_EQ(geometry->GetVertexNormal(2), glm::vec3(0.0f)) << "no such vertex";
}

TEST_F(GeometryTest, InterpolatedNormalMixesTheCornersAndStaysFinite)
{
    Geometry* geometry = AddGeometry();
    geometry->SetVertices({VertexAt({0, 0, 0}, {1, 0, 0}), VertexAt({1, 0, 0}, {-1, 0, 0}),
                           VertexAt({0, 1, 0}, {0, 0, 1})});
    geometry->SetIndices({0, 1, 2});

    // The arguments are the weights of the second and third corner, so (0, 1) picks the third
    // corner's normal alone.
    ExpectNear(geometry->GetInterpolatedNormal(0, 0.0f, 1.0f), glm::vec3(0.0f, 0.0f, 1.0f));
    // The weights are 0.25, 0.25 and 0.5: the x parts cancel, leaving (0, 0, 0.5), which is
    // normalised to (0, 0, 1).
    ExpectNear(geometry->GetInterpolatedNormal(0, 0.25f, 0.5f), glm::normalize(glm::vec3(0.0f, 0.0f, 1.0f)));
    EXPECT_EQ(geometry->GetInterpolatedNormal(0, 0.5f, 0.0f), glm::vec3(0.0f)) << "opposite corners cancel";
}

TEST_F(GeometryTest, SetStateAssignsAMaterialOfTheSceneByName)
{
    IMaterial* floor = m_scene.GetMaterialManager()->FindMaterial(QStringLiteral("Floor"));
    IMaterial* fallback = GetDefaultMaterial(m_scene.GetMaterialManager());
    struct Row
    {
        const char* name;
        IMaterial* before;
        const char* key;
        IMaterial* after;
        int announcements;
    };
    // An unknown name keeps the current material and stays silent. Assigning the material that is
    // already set still emits the signal, so listeners cannot take it as proof of a difference.
    const Row rows[] = {
        {"UnknownNameDoesNothing", fallback, "no such material", fallback, 0},
        {"OtherMaterial", fallback, "Floor", floor, 1},
        {"CurrentMaterialIsAnnouncedToo", floor, "Floor", floor, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Geometry* geometry = AddGeometry();
        geometry->SetMaterial(row.before);
        // Connected after SetMaterial, so whatever the preparation emits is not counted.
        QSignalSpy changes(&m_scene, &IScene::geometryChanged);

        geometry->SetState({{QStringLiteral("m"), QString::fromLatin1(row.key)}});

        EXPECT_EQ(geometry->GetMaterial(), row.after);
        // An ASSERT, because the lines below index into the recorded signals.
        ASSERT_EQ(changes.count(), row.announcements);
        if (row.announcements) {
            EXPECT_EQ(changes[0][0].value<const IGeometry*>(), geometry);
            EXPECT_EQ(changes[0][1].value<eGeometryChanged>(), GeometryChangedMaterial);
        }
    }
}

TEST_F(GeometryTest, StateNamesTheMaterial)
{
    Geometry* geometry = AddGeometry();
    geometry->SetMaterial(m_scene.GetMaterialManager()->FindMaterial(QStringLiteral("Floor")));
    EXPECT_EQ(geometry->GetState(), (QVariantMap{{QStringLiteral("m"), QStringLiteral("Floor")}}));
    // Without a material the key stays in the state, with an empty name as its value.
    geometry->SetMaterial(nullptr);
    EXPECT_EQ(geometry->GetState(), (QVariantMap{{QStringLiteral("m"), QString()}}));
}

// Two triangles sharing an edge, written with six vertices.
TEST_F(GeometryTest, OptimizeWeldsEqualVerticesIntoOneCanonicalForm)
{
    const glm::vec3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0), d(1, 1, 0);
    const glm::vec3 up(0, 0, 1);
    Geometry* first = AddGeometry();
    first->SetVertices({VertexAt(a, up), VertexAt(b, up), VertexAt(c, up), VertexAt(c, up), VertexAt(b, up),
                        VertexAt(d, up)});
    first->SetIndices({0, 1, 2, 3, 4, 5});
    // The same triangles, listed the other way round over differently ordered vertices.
    Geometry* second = AddGeometry();
    // Read through its indices this list gives c b d and then a b c, the two triangles of the
    // first geometry in reverse order.
    second->SetVertices({VertexAt(d, up), VertexAt(c, up), VertexAt(b, up), VertexAt(a, up)});
    second->SetIndices({1, 2, 0, 3, 2, 1});

    first->Optimize();
    second->Optimize();

    // b and c were each written twice with equal position and normal, so six vertices shrink to
    // four.
    EXPECT_EQ(first->GetVertexCount(), 4u);
    ASSERT_EQ(first->GetIndexCount(), 6u);
    // Equal lists show that the result depends on the triangles and not on the order in which they
    // were supplied.
    EXPECT_EQ(first->GetIndices(), second->GetIndices());
    ASSERT_EQ(first->GetVertexCount(), second->GetVertexCount());
    for (size_t index = 0; index < first->GetVertexCount(); ++index)
        EXPECT_EQ(first->GetVertices()[index].position, second->GetVertices()[index].position) << "vertex " << index;
    // Each triangle keeps its corners in their turning order.
    std::vector<std::array<float, 9>> triangles;
    for (size_t corner = 0; corner < 6; corner += 3) {
        std::array<float, 9> triangle{};
        for (size_t k = 0; k < 3; ++k) {
            const glm::vec3& p = first->GetVertices()[first->GetIndices()[corner + k]].position;
            triangle[3 * k] = p.x, triangle[3 * k + 1] = p.y, triangle[3 * k + 2] = p.z;
        }
        // Rotated to start at its smallest corner, so that only the turning order counts.
        std::array<float, 9> best = triangle;
        // Turning by three floats moves on by one corner. The unturned triangle and its two turns
        // cover the possible starts, and the lexicographically smallest one is kept. A flipped
        // triangle would never match, since no turn reverses the order.
        for (int turn = 1; turn < 3; ++turn) {
            std::rotate(triangle.begin(), triangle.begin() + 3, triangle.end());
            best = std::min(best, triangle);
        }
        triangles.push_back(best);
    }
    // The order of the triangles in the index list is Optimize's choice, so it is sorted away
    // before comparing.
    std::sort(triangles.begin(), triangles.end());
    const std::vector<std::array<float, 9>> expected = {{0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 0, 1, 0, 0, 1, 1, 0}};
    EXPECT_EQ(triangles, expected);
}

TEST_F(GeometryTest, OptimizeLeavesBrokenIndicesAlone)
{
    Geometry* geometry = AddGeometry();
    geometry->SetVertices({VertexAt({0, 0, 0}), VertexAt({0, 0, 0}), VertexAt({1, 0, 0})});
    // Index 3 points past the three vertices. The first two vertices are equal, so a weld that
    // went ahead would show up as a smaller vertex count.
    geometry->SetIndices({0, 1, 3});
    LogCapture log;

    geometry->Optimize();

    EXPECT_EQ(geometry->GetVertexCount(), 3u);
    EXPECT_EQ(geometry->GetIndices(), (std::vector<uint32_t>{0, 1, 3}));
}
