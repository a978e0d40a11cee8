#include "scene/Geometry.h"
#include "scene/GeometryDataTransfer.h"
#include "scene/MeshNode.h"
#include "scene/Scene.h"
#include "scene/animation/Skeleton.h"

#include "LogCapture.h"
#include "MeshTestScene.h"
#include "TestDocument.h"

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

const glm::vec2 Posed(13.0f, 0.0f);

bool IsHit(const sRayHit& ray)
{
    return ray.rayHit.hit.geomID != RTC_INVALID_GEOMETRY_ID;
}

ISkeleton* MakeSkeleton(Node& node)
{
    return node.CreateSkeleton("rig", {"root"}, {glm::mat4(1.0f)}, {glm::mat4(1.0f)});
}

// A quad at the centre, skinned whole to the one joint of a skeleton that another node owns: the pose moves it
// 3 along x in the skeleton node's coordinates, and that node stands 10 along x, so rays find it at 13.
struct sSkinnedScene
{
    sSkinnedScene() : scene(document.GetSceneImpl())
    {
        armature = static_cast<Node*>(scene.GetRoot().CreateChildNode("armature", SceneElementNode, true));
        armature->SetTransform(glm::vec3(10.0f, 0.0f, 0.0f), glm::vec3(0.0f), glm::vec3(1.0f));
        auto* skeleton = static_cast<Skeleton*>(MakeSkeleton(*armature));
        skeleton->SetLocalMatrix(0, glm::translate(glm::mat4(1.0f), glm::vec3(3.0f, 0.0f, 0.0f)));
        skeleton->Update(0.0f);

        node = AddMeshNode(scene.GetRoot(), "skinned");
        quad = AddQuad(*node, nullptr, 0.0f, eQuadFacing::FrontTowardsEye);
        sVertexSkinning whole;
        whole.weights[0] = 1.0f;
        quad->SetSkin(std::vector<sVertexSkinning>(4, whole), glm::mat4(1.0f), skeleton);
        BuildRayCasting(scene);
    }

    // What an animation frame does to skinned geometry.
    void Pose()
    {
        scene.LockScene(SceneModificationAnimationFrame);
        scene.GetRoot().UpdateSkinnedGeometry(0.0f);
        scene.UnlockScene(SceneModificationAnimationFrame);
    }

    TestDocument document;
    Scene& scene;
    Node* armature = nullptr;
    MeshNode* node = nullptr;
    Geometry* quad = nullptr;
};

} // namespace

// The skeleton goes while a geometry stays bound to it: the geometry's handle lets go, and skinning, ray
// casting and copying the geometry use its bind positions instead, with one warning.
TEST(GeometrySkeletonLifetime, GeometryOutlivingItsSkeletonFallsBackToItsBindPositions)
{
    const struct
    {
        const char* name;
        std::function<void(sSkinnedScene&)> loseSkeleton;
    } rows[] = {
        {"SkeletonReplaced", [](sSkinnedScene& test) { MakeSkeleton(*test.armature); }},
        {"OwnerDeleted",
         [](sSkinnedScene& test) {
             // As a cleared document goes: detached, then deleted.
             test.scene.GetRoot().RemoveChild(test.armature, true);
             delete test.armature;
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        sSkinnedScene test;
        ASSERT_TRUE(IsHit(Pick(test.scene, Posed)));
        ASSERT_FALSE(IsHit(Pick(test.scene, glm::vec2(0.0f))));

        LogCapture log;
        row.loseSkeleton(test);
        EXPECT_EQ(test.quad->GetSkeleton(), nullptr);

        test.quad->ComputeSkinnedPositions();
        test.Pose();
        test.Pose();
        EXPECT_FALSE(test.quad->IsSkinned());
        EXPECT_EQ(Pick(test.scene, glm::vec2(0.0f)).hitGeometry, test.quad);
        EXPECT_FALSE(IsHit(Pick(test.scene, Posed)));
        EXPECT_EQ(test.quad->GetInterpolatedNormal(0, 0.2f, 0.2f), glm::vec3(0.0f, 0.0f, -1.0f));

        sGeometryData data;
        CopyGeometryData(data, test.quad, true);
        EXPECT_EQ(data.skin.size(), 4u);
        test.scene.LockScene(SceneModificationGeometry);
        ApplyGeometryData(data, test.quad);
        test.scene.UnlockScene(SceneModificationGeometry);
        test.quad->RebuildDrawChunks(false);
        test.Pose();
        EXPECT_EQ(Pick(test.scene, glm::vec2(0.0f)).hitGeometry, test.quad);
        EXPECT_FALSE(test.quad->IsSkinned());

        int warnings = 0;
        for (const QString& line : log.Captured())
            warnings += line.startsWith("WARNING") ? 1 : 0;
        EXPECT_EQ(warnings, 1) << log.Captured().join('\n').toStdString();
    }
}

TEST(GeometrySkeletonLifetime, SkeletonThatNoNodeOwnsIsRefusedWithAWarning)
{
    TestDocument document;
    MeshNode* node = AddMeshNode(document.GetSceneImpl().GetRoot(), "skinned");
    Geometry* quad = AddQuad(*node, nullptr, 0.0f, eQuadFacing::FrontTowardsEye);
    Skeleton loose({"root"}, {glm::mat4(1.0f)}, {glm::mat4(1.0f)}, nullptr, QStringLiteral("loose"));

    LogCapture log;
    quad->SetSkin(std::vector<sVertexSkinning>(4), glm::mat4(1.0f), &loose);

    EXPECT_EQ(quad->GetSkeleton(), nullptr);
    EXPECT_FALSE(quad->IsSkinned());
    EXPECT_EQ(quad->GetSkinWeights().size(), 4u);
    ASSERT_EQ(log.Captured().size(), 1);
    EXPECT_TRUE(log.Captured()[0].startsWith("WARNING"));
}
