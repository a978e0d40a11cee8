/*
 * Checks which mesh, geometry and side of a face the scene's Embree ray casting reports. Most
 * tests place quads at chosen depths along z and send rays from z = -5 towards positive z, so the
 * distance to a quad at depth d is d + 5. Pick reports the nearest face that can be hit, while
 * Transmission tells whether something on the way casts a shadow. Further tests hide, move, skin
 * or rewrite a node and then cast again, some holding the old Embree handles to prove that nothing
 * was rebuilt. The last test casts the same rays singly and in a batch, and compares hits and
 * floating-point modes.
 */
#include "scene/Geometry.h"
#include "scene/GeometryDataTransfer.h"
#include "scene/MeshNode.h"
#include "scene/raycast/RayBatch.h"
#include "scene/Scene.h"
#include "scene/animation/Skeleton.h"

#include "GlmPrinters.h"
#include "LogCapture.h"
#include "MeshTestScene.h"
#include "TestDocument.h"
#include "TestMaterial.h"

#include "IBooleanParameter.h"
#include "IVec3Parameter.h"

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <iterator>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace {

// The x and y of the ray through the middle of a quad that was placed without an offset.
const glm::vec2 Centre(0.0f);

// Embree sets geomID on a hit; on a miss the invalid id the ray started with remains.
bool IsHit(const sRayHit& ray)
{
    return ray.rayHit.hit.geomID != RTC_INVALID_GEOMETRY_ID;
}

// Holds a reference to a node's ray-casting handles, so that a rebuilt node cannot get the same addresses back.
class HeldRayCasting
{
public:
    // The node must have been built already, since Embree cannot retain a null handle.
    explicit HeldRayCasting(const MeshNode& node)
        : m_scene(node.GetRayTracingScene()), m_instance(node.GetRayTracingInstance())
    {
        rtcRetainScene(m_scene);
        rtcRetainGeometry(m_instance);
    }
    ~HeldRayCasting()
    {
        // Gives back exactly the two references taken in the constructor; Embree frees an object
        // when its last reference goes.
        rtcReleaseGeometry(m_instance);
        rtcReleaseScene(m_scene);
    }
    // A copy would release the same two references a second time, so copying is ruled out.
    HeldRayCasting(const HeldRayCasting&) = delete;
    HeldRayCasting& operator=(const HeldRayCasting&) = delete;

    // Comparing addresses is enough, because the held references keep Embree from freeing the old
    // objects and reusing their memory.
    bool IsStillUsedBy(const MeshNode& node) const
    {
        return node.GetRayTracingScene() == m_scene && node.GetRayTracingInstance() == m_instance;
    }

private:
    RTCScene m_scene;
    RTCGeometry m_instance;
};

// Gives each test its own document and scene. Tests that loop over rows and need an empty scene
// each time make a document per row instead.
class MeshRayCasting : public ::testing::Test
{
protected:
    MeshRayCasting() : m_scene(m_document.GetSceneImpl()) {}

    // A mesh node with one quad at the depth, made and built inside a structure lock.
    MeshNode* AddQuadNode(const char* name, IMaterial* material, float depth, eQuadFacing facing,
                          Node* parent = nullptr)
    {
        // Adding the node, filling it and building it count as one modification, and the quad can
        // be picked once the lock is released.
        m_scene.LockScene(SceneModificationStructure);
        MeshNode* node = AddMeshNode(parent ? *parent : m_scene.GetRoot(), name);
        AddQuad(*node, material, depth, facing);
        node->BuildRayTracingScene();
        m_scene.UnlockScene(SceneModificationStructure);
        return node;
    }

    TestDocument m_document;
    Scene& m_scene;
};

} // namespace

// The filter finds the record through the context also below an instance, whether the scene or the caller
// casts the ray; it writes the record the context names, not memory next to Embree's ray.
TEST_F(MeshRayCasting, FilterWritesTheRecordTheContextNamesBelowTheInstance)
{
    // The first argument makes the material double-sided, the second gives it a rendering layer.
    // Double-sided is needed here, as the quad shows its back to the ray.
    TestMaterial doubleSided(true, true);
    MeshNode* node = AddQuadNode("quad", &doubleSided, 0.0f, eQuadFacing::BackTowardsEye);
    Geometry* quad = node->GetGeometryImpl(0);
    m_scene.LockScene(SceneModificationTransform);
    // The quad's plane moves to z = 1, so a ray that starts at z = -5 meets it after 6 units, the
    // distance checked at the end.
    node->SetTransform(glm::vec3(5.0f, 0.0f, 1.0f), glm::vec3(0.0f), glm::vec3(1.0f));
    m_scene.UnlockScene(SceneModificationTransform);

    sRayHit direct;
    MakeSegmentRay(direct, glm::vec3(5.0f, 0.0f, -5.0f), glm::vec3(5.0f, 0.0f, 5.0f));
    // Here the record that is cast is also the one that the context names, so Embree's hit and the
    // filter's fields end up together.
    CastRay(m_scene.GetRayScene(), direct);
    ASSERT_TRUE(IsHit(direct));
    EXPECT_EQ(direct.rayHit.hit.instID[0], node->GetInstanceId());
    EXPECT_EQ(direct.hitGeometry, quad);
    EXPECT_EQ(direct.backFace, 1);

    sRayHit traced;
    sRayHit named;
    MakeSegmentRay(traced, glm::vec3(5.0f, 0.0f, -5.0f), glm::vec3(5.0f, 0.0f, 5.0f));
    // The context names one record while Embree is given the ray of another. The two are kept
    // apart on purpose, to show which of them the filter writes to.
    sRayContext context(named);
    rtcIntersect1(m_scene.GetRayScene(), &context.context, &traced.rayHit);
    ASSERT_TRUE(IsHit(traced));
    EXPECT_EQ(named.hitGeometry, quad);
    EXPECT_EQ(named.backFace, 1);
    // Embree put its hit into this record, yet the filter's own fields keep their initial values.
    // A filter that found its record from the address of Embree's ray would have filled these
    // instead.
    EXPECT_EQ(traced.hitGeometry, nullptr);
    EXPECT_EQ(traced.backFace, 0);

    const sRayHit picked = Pick(m_scene, glm::vec2(5.0f, 0.0f));
    ASSERT_TRUE(IsHit(picked));
    EXPECT_EQ(picked.hitMeshNode, node);
    EXPECT_EQ(picked.hitGeometry, quad);
    EXPECT_EQ(picked.backFace, 1);
    EXPECT_NEAR(picked.rayHit.ray.tfar, 6.0f, 1e-4f);
}

// Workers cast into a scene built on the document's thread; neither sets the floating-point mode up front.
TEST_F(MeshRayCasting, ASceneBuiltOnOneThreadIsCastOnAnother)
{
    TestMaterial opaque(false, true);
    MeshNode* node = AddQuadNode("quad", &opaque, 0.0f, eQuadFacing::FrontTowardsEye);

    sRayHit picked;
    // A value that no cast returns, so a worker that failed to store its result would show.
    float transmission = -1.0f;
    std::thread worker([&] {
        picked = Pick(m_scene, Centre);
        transmission = Transmission(m_scene, Centre);
    });
    // Joining first makes the worker's writes visible here and ends its use of the scene before
    // the checks.
    worker.join();

    EXPECT_EQ(picked.hitMeshNode, node);
    EXPECT_EQ(picked.hitGeometry, node->GetGeometryImpl(0));
    EXPECT_EQ(transmission, 0.0f);
}

TEST_F(MeshRayCasting, BackFacesStopOnlyRaysAtDoubleSidedMaterials)
{
    struct Row
    {
        const char* name;
        bool doubleSided;
        bool stopsAtFront; // the quad showing its back to the eye
        // Expected value of the record's backFace: 1 when the ray stopped at the back of a face, 0
        // at a front.
        uint8_t backFace;
        float normalZ; // of the reported normal, which points out of the face's front
    };
    const Row rows[] = {
        {"SingleSidedIsPassed", false, false, 0, -1.0f},
        {"DoubleSidedStops", true, true, 1, 1.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A document per row, since a quad left over from the row before would stop the ray as
        // well.
        TestDocument document;
        Scene& scene = document.GetSceneImpl();
        TestMaterial front(row.doubleSided, true);
        TestMaterial behind(false, true);
        MeshNode* first = AddMeshNode(scene.GetRoot(), "back towards the eye");
        AddQuad(*first, &front, 0.0f, eQuadFacing::BackTowardsEye);
        MeshNode* second = AddMeshNode(scene.GetRoot(), "front towards the eye");
        // Lies one unit behind the first quad and faces the eye, so it catches the ray that a
        // single-sided back lets through: the distance is then 6 instead of 5.
        AddQuad(*second, &behind, 1.0f, eQuadFacing::FrontTowardsEye);
        BuildRayCasting(scene);

        const sRayHit ray = Pick(scene, Centre);
        ASSERT_TRUE(IsHit(ray));
        EXPECT_EQ(ray.hitMeshNode, row.stopsAtFront ? first : second);
        EXPECT_EQ(ray.backFace, row.backFace);
        // Within a few ulps: Embree's kernels for each instruction set round differently.
        EXPECT_FLOAT_EQ(ray.rayHit.ray.tfar, row.stopsAtFront ? 5.0f : 6.0f);
        const glm::vec3 normal(ray.rayHit.hit.Ng_x, ray.rayHit.hit.Ng_y, ray.rayHit.hit.Ng_z);
        // Embree's geometric normal is not of unit length, so only the signs are compared. A front
        // towards the eye points to negative z, a back towards the eye to positive z.
        EXPECT_EQ(glm::sign(normal), glm::vec3(0.0f, 0.0f, row.normalZ));
    }
}

TEST_F(MeshRayCasting, OcclusionRaysPassWhatCastsNoShadow)
{
    struct Row
    {
        const char* name;
        bool castsShadows;
        bool renderingLayer;
        // 1 means the light passes in full, 0 that it is blocked.
        float transmission;
    };
    const Row rows[] = {
        {"CastsShadowsOff", false, true, 1.0f},
        {"NoRenderingLayer", true, false, 1.0f},
        {"NeitherShadowNorLayer", false, false, 1.0f},
        {"Opaque", true, true, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestDocument document;
        Scene& scene = document.GetSceneImpl();
        TestMaterial material(false, row.renderingLayer);
        MeshNode* node = AddMeshNode(scene.GetRoot(), "quad");
        AddQuad(*node, &material, 0.0f, eQuadFacing::FrontTowardsEye);
        // Set before the ray casting is built, so the built scene starts out with the row's
        // setting.
        node->GetCastsShadowsParameter()->SetValueNoUndo(row.castsShadows);
        BuildRayCasting(scene);

        EXPECT_EQ(Transmission(scene, Centre), row.transmission);
        // Neither the shadow setting nor the missing rendering layer hides the quad from a picking
        // ray.
        EXPECT_EQ(Pick(scene, Centre).hitMeshNode, node) << "picking sees every face towards the eye";
    }
}

TEST_F(MeshRayCasting, TransmissionTracesOnPastPassedGeometryToAnOpaqueOne)
{
    // Neither of these two has a rendering layer, so occlusion rays go through them.
    TestMaterial transparent(false, false);
    TestMaterial seeThrough(false, false);
    TestMaterial opaque(false, true);
    AddQuadNode("transparent", &transparent, 0.0f, eQuadFacing::FrontTowardsEye);
    // The wall is the farthest quad but is added second, so the order of creation differs from the
    // order of depth and the result cannot rest on either being the same.
    MeshNode* wall = AddQuadNode("wall", &opaque, 2.0f, eQuadFacing::FrontTowardsEye);
    AddQuadNode("see-through", &seeThrough, 1.0f, eQuadFacing::FrontTowardsEye);

    sRayHit record;
    EXPECT_EQ(Transmission(m_scene, Centre, &record), 0.0f);
    // The record ends up with the quad that stopped the light, not with one of those passed on the
    // way.
    EXPECT_EQ(record.hitMeshNode, wall);
    // No quad reaches x = 5, so nothing takes away from the full transmission.
    EXPECT_EQ(Transmission(m_scene, glm::vec2(5.0f, 0.0f)), 1.0f);
}

TEST_F(MeshRayCasting, HiddenNodesLetRaysPassAndShowAgainWithoutRebuild)
{
    struct Row
    {
        const char* name;
        bool hideParent;
    };
    const Row rows[] = {{"OwnVisibility", false}, {"ParentVisibility", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestDocument document;
        Scene& scene = document.GetSceneImpl();
        // The group lets the second row hide the mesh node through its parent while the node's own
        // visibility stays on.
        auto* parent =
            static_cast<Node*>(scene.GetRoot().CreateChildNode(QStringLiteral("group"), SceneElementNode, true));
        MeshNode* node = AddMeshNode(*parent, "quad");
        AddQuad(*node, nullptr, 0.0f, eQuadFacing::FrontTowardsEye);
        BuildRayCasting(scene);
        // Checked before the handles are retained, which needs a built node.
        ASSERT_NE(node->GetRayTracingInstance(), nullptr);
        const HeldRayCasting held(*node);
        IBooleanParameter* visibility = (row.hideParent ? parent : node)->GetVisibilityParameter();

        visibility->SetValue(false);
        EXPECT_FALSE(IsHit(Pick(scene, Centre)));
        // A hidden node keeps its instance but has no id in the ray scene, which is how rays get
        // past it.
        EXPECT_EQ(node->GetInstanceId(), RTC_INVALID_GEOMETRY_ID);

        visibility->SetValue(true);
        EXPECT_EQ(Pick(scene, Centre).hitMeshNode, node);
        // Showing the node put the same instance back; a rebuild would have produced other
        // handles.
        EXPECT_TRUE(held.IsStillUsedBy(*node));
    }
}

TEST_F(MeshRayCasting, MovingANodeMovesItsHitWithTheSameInstance)
{
    MeshNode* node = AddQuadNode("quad", nullptr, 0.0f, eQuadFacing::FrontTowardsEye);
    const HeldRayCasting held(*node);

    // The parameter is set without a lock or a build call here, so the move has to reach the ray
    // scene by itself.
    node->GetPositionParameter()->SetValue(glm::vec3(4.0f, 0.0f, 0.0f));

    // The quad now spans x from 3 to 5, so the ray through the origin misses it.
    EXPECT_FALSE(IsHit(Pick(m_scene, Centre)));
    EXPECT_EQ(Pick(m_scene, glm::vec2(4.0f, 0.0f)).hitMeshNode, node);
    // The triangles are unchanged by a move, so the node's Embree scene is kept and only the
    // placement of the instance differs.
    EXPECT_TRUE(held.IsStillUsedBy(*node));
}

TEST_F(MeshRayCasting, SkinnedMeshIsHitWhereItsSkeletonPutsIt)
{
    MeshNode* node = AddQuadNode("skinned", nullptr, 0.0f, eQuadFacing::FrontTowardsEye);
    auto* skeleton =
        static_cast<Skeleton*>(node->CreateSkeleton("skeleton", {"root"}, {glm::mat4(1.0f)}, {glm::mat4(1.0f)}));
    sVertexSkinning whole;
    whole.weights[0] = 1.0f;
    Geometry* quad = node->GetGeometryImpl(0);
    m_scene.LockScene(SceneModificationGeometry);
    quad->SetSkin(std::vector<sVertexSkinning>(4, whole), glm::mat4(1.0f), skeleton);
    // The node was built before it had a skin, so its instance is made anew from the skinned
    // geometry.
    node->RebuildRayTracingInstance();
    m_scene.UnlockScene(SceneModificationGeometry);
    // In the identity pose the skin leaves the quad where it was. This also makes the later miss
    // at the centre meaningful.
    ASSERT_EQ(Pick(m_scene, Centre).hitMeshNode, node);

    skeleton->SetLocalMatrix(0, glm::translate(glm::mat4(1.0f), glm::vec3(3.0f, 0.0f, 0.0f)));
    // The joint is moved and the skeleton updated before the skinned geometry is brought up to
    // date from it; in the other order the quad would still follow the old pose.
    skeleton->Update(0.0f);
    m_scene.LockScene(SceneModificationAnimationFrame);
    m_scene.GetRoot().UpdateSkinnedGeometry(0.0f);
    m_scene.UnlockScene(SceneModificationAnimationFrame);

    // With the joint at x = 3 the quad spans 2 to 4: the centre is free and the middle of the quad
    // lies at 3.
    EXPECT_FALSE(IsHit(Pick(m_scene, Centre)));
    const sRayHit moved = Pick(m_scene, glm::vec2(3.0f, 0.0f));
    EXPECT_EQ(moved.hitMeshNode, node);
    EXPECT_EQ(moved.hitGeometry, quad);
}

TEST_F(MeshRayCasting, NodeWithoutTrianglesBuildsNoRayCasting)
{
    m_scene.LockScene(SceneModificationStructure);
    MeshNode* node = AddMeshNode(m_scene.GetRoot(), "points");
    Geometry* points = static_cast<Geometry*>(node->AddGeometry(nullptr));
    const glm::vec3 up(0.0f, 0.0f, 1.0f);
    points->SetVertices({{glm::vec3(0.0f), up}, {glm::vec3(1.0f), up}});
    // Two indices are fewer than the three of a triangle, so there is nothing to build although
    // the geometry has vertices.
    points->SetIndices({0, 1});
    node->BuildRayTracingScene();
    m_scene.UnlockScene(SceneModificationStructure);

    // The handles stay null after a build call, so code that uses them has to expect null for such
    // a node.
    EXPECT_EQ(node->GetRayTracingScene(), nullptr);
    EXPECT_EQ(node->GetRayTracingInstance(), nullptr);
    EXPECT_EQ(node->GetInstanceId(), RTC_INVALID_GEOMETRY_ID);
}

TEST_F(MeshRayCasting, InsertedGeometryIsPickableAfterTheModification)
{
    struct Row
    {
        const char* name;
        // Tells whether the node already has an Embree scene that the insertion extends, or gets
        // its first one through it.
        bool nodeHasTriangles;
    };
    const Row rows[] = {{"NodeWithItsScene", true}, {"NodeWithoutTriangles", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestDocument document;
        Scene& scene = document.GetSceneImpl();
        MeshNode* node = AddMeshNode(scene.GetRoot(), "node");
        if (row.nodeHasTriangles)
            AddQuad(*node, nullptr, 0.0f, eQuadFacing::FrontTowardsEye);
        BuildRayCasting(scene);
        // Makes sure that the row starts in the state it is meant to cover.
        ASSERT_EQ(node->GetRayTracingScene() != nullptr, row.nodeHasTriangles);

        auto* inserted = new Geometry(nullptr, scene.CreateUniqueId());
        // Placed at x = 5, clear of the first quad, which spans -1 to 1, so that a hit there can
        // only be the inserted geometry.
        SetQuad(*inserted, 0.0f, eQuadFacing::FrontTowardsEye, glm::vec2(5.0f, 0.0f));
        scene.LockScene(SceneModificationGeometry);
        node->InsertGeometry(inserted, nullptr);
        // No build call follows the insertion: by the time the lock is released, the new triangles
        // must be in the ray scene.
        scene.UnlockScene(SceneModificationGeometry);

        const sRayHit ray = Pick(scene, glm::vec2(5.0f, 0.0f));
        EXPECT_EQ(ray.hitMeshNode, node);
        EXPECT_EQ(ray.hitGeometry, inserted);
    }
}

TEST_F(MeshRayCasting, RebuildingAHiddenNodeKeepsItUnpickable)
{
    MeshNode* node = AddQuadNode("quad", nullptr, 0.0f, eQuadFacing::FrontTowardsEye);
    // Hidden before the geometry is written, so the rebuild meets a node that has no place in the
    // ray scene.
    node->GetVisibilityParameter()->SetValue(false);

    // A tool writes the geometry, which rebuilds the instance.
    sGeometryData data;
    CopyGeometryData(data, node->GetGeometryImpl(0), true);
    for (sVertex& vertex : data.vertices)
        vertex.position.x += 5.0f;
    m_scene.LockScene(SceneModificationGeometry);
    ApplyGeometryData(data, node->GetGeometryImpl(0));
    m_scene.UnlockScene(SceneModificationGeometry);

    // The quad moved from x = 0 to 5, and a rebuild that attached the new instance regardless of
    // visibility would be hit here.
    EXPECT_FALSE(IsHit(Pick(m_scene, glm::vec2(5.0f, 0.0f))));
    EXPECT_EQ(node->GetInstanceId(), RTC_INVALID_GEOMETRY_ID);
    // The instance was rebuilt all the same, so the node only has to be shown to become pickable
    // with the new triangles.
    ASSERT_NE(node->GetRayTracingInstance(), nullptr);

    node->GetVisibilityParameter()->SetValue(true);
    EXPECT_EQ(Pick(m_scene, glm::vec2(5.0f, 0.0f)).hitMeshNode, node);
}

TEST_F(MeshRayCasting, IndicesBeyondTheVerticesGiveNoTrianglesAndOneWarning)
{
    m_scene.LockScene(SceneModificationStructure);
    MeshNode* node = AddMeshNode(m_scene.GetRoot(), "broken");
    Geometry* broken = AddQuad(*node, nullptr, 0.0f, eQuadFacing::FrontTowardsEye);
    // The quad has vertices 0 to 3, so index 4 is one too far. It makes the whole geometry drop
    // out, including the valid first triangle 0, 1, 2.
    broken->SetIndices({0, 1, 2, 0, 2, 4});
    m_scene.UnlockScene(SceneModificationStructure);

    // Captures from before the first build, so that warnings from both builds below are counted.
    LogCapture log;
    BuildRayCasting(m_scene);
    m_scene.LockScene(SceneModificationGeometry);
    // A second build of the same broken geometry, which must not repeat the warning.
    node->RebuildRayTracingInstance();
    m_scene.UnlockScene(SceneModificationGeometry);

    EXPECT_EQ(broken->GetRayGeometryId(), RTC_INVALID_GEOMETRY_ID);
    EXPECT_FALSE(IsHit(Pick(m_scene, Centre)));
    const QStringList warnings = log.Captured().filter(QStringLiteral("WARNING "));
    ASSERT_EQ(warnings.size(), 1) << warnings.join('\n').toStdString();
    // The warning names the geometry by its id, so that the broken one can be found in a large
    // scene.
    EXPECT_TRUE(warnings.first().contains(broken->GetId()));
}

#if defined(__x86_64__) || defined(_M_X64)
// A loop casts in one batch: the same hits and transmissions as casts of their own, denormals flushed inside,
// and the caller's mode back, whatever it was, once the batch ends.
TEST_F(MeshRayCasting, ABatchCastsAsSingleCastsDoAndGivesTheModeBack)
{
    constexpr unsigned FlushModes = 0x8040; // flush-to-zero and denormals-are-zero
    constexpr unsigned Default = 0x1f80;    // every exception masked, round to nearest
    TestMaterial transparent(false, false);
    TestMaterial doubleSided(true, true);
    TestMaterial opaque(false, true);
    AddQuadNode("transparent", &transparent, 0.0f, eQuadFacing::FrontTowardsEye);
    AddQuadNode("wall", &opaque, 2.0f, eQuadFacing::FrontTowardsEye);
    MeshNode* back = AddQuadNode("back", &doubleSided, 1.0f, eQuadFacing::BackTowardsEye);
    // The double-sided quad now spans x from 0.5 to 2.5. The ray at x = 2 meets only this one,
    // since the other two end at x = 1, and the ray at the centre does not touch it.
    back->GetPositionParameter()->SetValue(glm::vec3(1.5f, 0.0f, 0.0f));
    // Through the transparent quad to the wall, onto the back face, past everything, onto the wall's edge.
    const glm::vec2 points[] = {Centre, glm::vec2(2.0f, 0.0f), glm::vec2(5.0f, 0.0f), glm::vec2(-0.5f, 0.9f)};

    // The control register belongs to the thread, so a changed mode would carry over to whatever
    // runs next in this process.
    const unsigned saved = _mm_getcsr();
    // Runs once with the flush modes off and once with them already on. A batch that simply
    // switched them off at its end would fail the second round.
    for (const unsigned control : {Default, Default | FlushModes}) {
        SCOPED_TRACE(control);
        _mm_setcsr(control);
        std::vector<sRayHit> singlePicks;
        std::vector<float> singleTransmissions;
        for (const glm::vec2& point : points) {
            // These casts are made without a batch and give the results that the batch is measured
            // against.
            singlePicks.push_back(Pick(m_scene, point));
            singleTransmissions.push_back(Transmission(m_scene, point));
        }
        std::vector<sRayHit> batchPicks(std::size(points));
        std::vector<float> batchTransmissions;
        unsigned insideBatch = 0;
        {
            // The batch lasts until the end of this block, which is where the caller's mode has to
            // come back.
            const RayBatch batch;
            for (size_t index = 0; index < std::size(points); ++index) {
                sRayHit& pick = batchPicks[index];
                MakeSegmentRay(pick, glm::vec3(points[index], -5.0f), glm::vec3(points[index], 5.0f));
                m_scene.IntersectRay(pick, batch);
                // The shadow ray gets a record of its own, because the cast before has written its
                // hit and distance into the other one.
                sRayHit shadow;
                MakeSegmentRay(shadow, glm::vec3(points[index], -5.0f), glm::vec3(points[index], 5.0f));
                // Marks the ray as an occlusion ray, so it passes what casts no shadow, such as
                // the transparent quad in front.
                shadow.occlusion = 1;
                batchTransmissions.push_back(m_scene.TraceTransmission(shadow, 10.0f, batch));
            }
            // Read after the last cast but before the block ends, which shows that the modes held
            // through all the casts.
            insideBatch = _mm_getcsr();
        }
        const unsigned afterBatch = _mm_getcsr();
        // Restored before the checks, so that the test framework runs in the mode the thread came
        // with.
        _mm_setcsr(saved);

        // Masked to the two flush bits, since casting can also set exception flags in the same
        // register.
        EXPECT_EQ(insideBatch & FlushModes, FlushModes);
        // Compared as a whole, so an exception flag left behind by the casts would fail this as
        // well.
        EXPECT_EQ(afterBatch, control);
        EXPECT_EQ(batchTransmissions, singleTransmissions);
        // The centre and the last point end at the wall, the second at the double-sided back face,
        // and only the third meets nothing and stays at 1.
        EXPECT_EQ(singleTransmissions, (std::vector<float>{0.0f, 0.0f, 1.0f, 0.0f})) << "the scene is as meant";
        for (size_t index = 0; index < std::size(points); ++index) {
            SCOPED_TRACE(index);
            const sRayHit& single = singlePicks[index];
            const sRayHit& batch = batchPicks[index];
            EXPECT_EQ(IsHit(batch), IsHit(single));
            EXPECT_EQ(batch.hitMeshNode, single.hitMeshNode);
            EXPECT_EQ(batch.hitGeometry, single.hitGeometry);
            EXPECT_EQ(batch.backFace, single.backFace);
            EXPECT_EQ(batch.rayHit.hit.primID, single.rayHit.hit.primID);
            // The distance may differ in the last few bits, while the ids, pointers and face side
            // above must match exactly.
            EXPECT_FLOAT_EQ(batch.rayHit.ray.tfar, single.rayHit.ray.tfar);
        }
        // Keeps the comparison from passing emptily: two equal misses would also agree, so the
        // second ray is checked to hit the back face it was aimed at.
        EXPECT_EQ(singlePicks[1].hitMeshNode, back) << "the scene is as meant";
        EXPECT_EQ(singlePicks[1].backFace, 1);
    }
}
#endif
