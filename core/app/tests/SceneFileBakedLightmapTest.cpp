/*
 * Bakes lightmaps for a small scene of two squares, saves the document, loads it into a second one
 * and compares the two. The helpers build the squares and turn pictures and atlas coordinates into
 * plain values that can be compared directly. The snapshot is taken between two moves of the roof,
 * and the bake follows the last move.
 */
#include "MeshTestScene.h"
#include "NativeSceneFiles.h"

#include "scene/parameters/SceneLockGuard.h"
#include "scene/snapshots/SnapshotImpl.h"
#include "scene/snapshots/SnapshotManager.h"

#include "IEnumParameter.h"
#include "IImage.h"
#include "ILightmap.h"
#include "IMaterialManager.h"

#include <gtest/gtest.h>

namespace {

using SceneFileBakedLightmapTest = NativeSceneFileTest;

// A square of the given side at height z, facing up (a front winds clockwise seen from its side).
MeshNode* AddSquare(Scene& scene, IMaterial* material, const char* name, float side, float z)
{
    MeshNode* node = AddMeshNode(scene.GetRoot(), name);
    auto* geometry = static_cast<Geometry*>(node->AddGeometry(material));
    std::vector<sVertex> vertices;
    // The corners are scaled by half the side, so a side of 8 reaches from -4 to 4.
    for (const glm::vec2 corner : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)})
        vertices.push_back({glm::vec3(0.5f * side * corner, z), glm::vec3(0.0f, 0.0f, 1.0f)});
    geometry->SetVertices(vertices);
    geometry->SetIndices({0, 2, 1, 0, 3, 2});
    return node;
}

// The lock is held until the function returns, so it covers the change of position, which leaves
// no undo step.
void Place(Scene& scene, INode* node, const glm::vec3& at)
{
    const SceneLockGuard lock(&scene, SceneModificationTransform);
    node->GetPositionParameter()->SetValueNoUndo(at);
}

// A missing picture gives an empty array, so two missing ones compare equal. The size counts one
// byte per channel: 4 by 2 pixels in RGB make 24 bytes.
QByteArray Bytes(const std::shared_ptr<IImage>& picture)
{
    if (!picture)
        return QByteArray();
    const int channels = picture->GetFormat() == IImage::Gray ? 1 : picture->GetFormat() == IImage::RGB ? 3 : 4;
    return QByteArray(static_cast<const char*>(picture->GetData()),
                      picture->GetWidth() * picture->GetHeight() * channels);
}

// Gives UV set 3 of each geometry, in node order. Only direct children of the root are visited,
// and the loop condition skips those that are not mesh nodes.
std::vector<std::vector<glm::vec2>> AtlasCoordinates(Scene& scene)
{
    std::vector<std::vector<glm::vec2>> sets;
    for (Node* child : scene.GetRoot().GetChildren()) {
        auto* node = qobject_cast<MeshNode*>(child);
        for (size_t index = 0; node && index < node->GetGeometryImplCount(); ++index)
            sets.push_back(node->GetGeometryImpl(index)->UvSet(3));
    }
    return sets;
}

} // namespace

// A bake with a snapshot of its own lightmap, accepted through the scene's tool, comes back from the file with its
// atlas coordinates and both pictures, and saves again to the same bytes.
TEST_F(SceneFileBakedLightmapTest, ABakedDocumentSavesLoadsAndSavesAgainByteForByte)
{
    Scene& scene = m_pInstance->GetSceneImpl();
    IMaterial* material = scene.GetMaterialManager()->CreateMaterial(QStringLiteral("Surface"));
    AddSquare(scene, material, "Ground", 8.0f, 0.0f);
    MeshNode* roof = AddSquare(scene, material, "Roof", 2.0f, 1.0f);
    // The height of 1 is in the vertices, so moving the node by zero in z keeps the roof above the
    // ground.
    Place(scene, roof, glm::vec3(2.0f, 2.0f, 0.0f));
    auto* snapshot = static_cast<SnapshotImpl*>(
        scene.GetSnapshotManagerImpl().AddSnapshotFromState(scene.GetSceneState(SceneStateVisible)));
    snapshot->GetHasTransformationsParameter()->SetValueNoUndo(true);
    snapshot->GetHasLightmapParameter()->SetValueNoUndo(true);
    // The snapshot was taken with the roof at (2, 2); the scene itself now has it back in the
    // centre.
    Place(scene, roof, glm::vec3(0.0f));
    BuildRayCasting(scene);
    {
        const std::unique_ptr<ILightmap> tool = scene.CreateLightmap();
        ASSERT_TRUE(tool);
        tool->GetResolutionParameter()->SetValue(0);
        tool->GetQualityParameter()->SetValue(0);
        tool->Compute();
        tool->Accept();
    }
    // Without these checks the comparisons below could pass on two empty results.
    ASSERT_TRUE(scene.GetBakedLightmap());
    ASSERT_TRUE(snapshot->GetLightmap());
    ASSERT_FALSE(AtlasCoordinates(scene)[0].empty());

    const QByteArray first = SavedBytes(*m_pInstance, "baked.mivoScene");
    const std::unique_ptr<CoreInstance> loaded = NewInstance();
    ASSERT_TRUE(Load(*loaded, "baked.mivoScene"));
    Scene& copy = loaded->GetSceneImpl();

    EXPECT_EQ(AtlasCoordinates(copy), AtlasCoordinates(scene));
    EXPECT_EQ(Bytes(copy.GetBakedLightmap()), Bytes(scene.GetBakedLightmap()));
    ASSERT_EQ(copy.GetSnapshotManagerImpl().GetSnapshotCount(), 1u);
    EXPECT_EQ(Bytes(copy.GetSnapshotManagerImpl().GetSnapshotImpl(0)->GetLightmap()), Bytes(snapshot->GetLightmap()));
    // The second file has another name, so equal bytes also show that the name does not get into
    // the content.
    EXPECT_EQ(SavedBytes(*loaded, "again.mivoScene"), first);
}
