/*
 * Checks how materials act on the geometry of a scene: how much light passes through stacked
 * surfaces, and how assigning or replacing materials is done and undone. Quads are placed at given
 * depths with a material each, then the scene or a command changes something and the tests read
 * back transmission, materials, signals and undo steps. Surfaces meant for the transmission test
 * need their ray casting built before they are queried.
 */
#include "scene/Scene.h"
#include "scene/meshedits/MaterialCommand.h"

#include "MeshTestScene.h"
#include "TestDocument.h"

#include "IBooleanParameter.h"
#include "IColorParameter.h"
#include "IMaterial.h"
#include "IMaterialLayer.h"
#include "IMaterialManager.h"

#include <QSignalSpy>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace {

// A mesh node of one quad at the depth, its ray casting built.
Geometry* AddSurface(Scene& scene, IMaterial* material, float depth)
{
    // The node is added and filled under the structure lock, and the unlock must name the same
    // kind of change.
    scene.LockScene(SceneModificationStructure);
    MeshNode* node = AddMeshNode(scene.GetRoot(), "surface");
    Geometry* geometry = AddQuad(*node, material, depth, eQuadFacing::FrontTowardsEye);
    // Comes after the quad is added, so that the built data includes it.
    node->BuildRayTracingScene();
    scene.UnlockScene(SceneModificationStructure);
    return geometry;
}

} // namespace

TEST(SceneMaterialsTest, TransmissionWeighsTheActiveLayersOfEachSurface)
{
    struct Row
    {
        const char* name;
        bool opaque;
        glm::vec4 transmission;
        float expected;
    };
    // Each ray crosses two surfaces and their values multiply: 0.5 times 0.5 gives 0.25 for grey,
    // 1 times 1 stays 1 for white, and an opaque surface gives 0.
    const Row rows[] = {
        {"Opaque", true, glm::vec4(1.0f), 0.0f},
        {"WhiteTransmission", false, glm::vec4(1.0f), 1.0f},
        {"GreyTransmission", false, glm::vec4(0.5f, 0.5f, 0.5f, 1.0f), 0.25f},
    };
    // Both passes expect the same numbers, because a disabled layer must not block light even
    // though it is opaque.
    for (const bool disabledOpaqueLayer : {false, true}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (disabledOpaqueLayer ? " with a disabled opaque layer" : ""));
            TestDocument document;
            Scene& scene = document.GetSceneImpl();
            EXPECT_EQ(Transmission(scene, glm::vec2(0.0f)), 1.0f) << "empty space";

            IMaterial* material = scene.GetMaterialManager()->CreateMaterial(QStringLiteral("Surface"));
            IMaterialLayer* layer = material->GetLayer(0);
            // Diffuse has to be off for light to pass, and the transmission value is set on the
            // specular part. The opaque row keeps the default layer.
            if (!row.opaque) {
                layer->GetDiffuseEnabledParameter()->SetValue(false);
                layer->GetSpecularEnabledParameter()->SetValue(true);
                layer->GetTransmissionParameter()->SetValue(row.transmission);
            }
            if (disabledOpaqueLayer) {
                // A default layer: diffuse and fully opaque.
                material->CreateLayer(1);
                material->GetLayer(1)->GetEnabledParameter()->SetValue(false);
            }
            AddSurface(scene, material, 0.0f);
            AddSurface(scene, material, 1.0f);

            // No renderer ever ran: the summary is kept up to date by the edits.
            EXPECT_NEAR(Transmission(scene, glm::vec2(0.0f)), row.expected, 1e-6f);
            EXPECT_EQ(Transmission(scene, glm::vec2(5.0f, 0.0f)), 1.0f) << "beside the surfaces";
        }
    }
}

TEST(SceneMaterialsTest, AMaterialCommandGivesEachGeometryBackItsOwnMaterial)
{
    TestDocument document;
    Scene& scene = document.GetSceneImpl();
    IMaterialManager* materials = scene.GetMaterialManager();
    IMaterial* red = materials->CreateMaterial(QStringLiteral("Red"));
    IMaterial* blue = materials->CreateMaterial(QStringLiteral("Blue"));
    IMaterial* green = materials->CreateMaterial(QStringLiteral("Green"));
    MeshNode* node = AddMeshNode(scene.GetRoot(), "mesh");
    // The two quads start with different materials, so an undo that stored a single old material
    // for all of them would be noticed.
    Geometry* first = AddQuad(*node, red, 0.0f, eQuadFacing::FrontTowardsEye);
    Geometry* second = AddQuad(*node, blue, 1.0f, eQuadFacing::FrontTowardsEye);
    QSignalSpy changes(&scene, &IScene::geometryChanged);
    QSignalSpy locks(&scene, &Scene::sceneLock);

    // Pushing a command on a QUndoStack runs its redo at once, so green is already assigned on the
    // next line.
    scene.GetUndoStack()->push(new MaterialCommand(&scene, {first, second}, green));
    EXPECT_EQ(first->GetMaterial(), green);
    EXPECT_EQ(second->GetMaterial(), green);
    scene.GetUndoStack()->undo();
    EXPECT_EQ(first->GetMaterial(), red);
    EXPECT_EQ(second->GetMaterial(), blue);
    // Two signals come from the push and two from the undo. Entries 2 and 3 belong to the undo,
    // which visits the geometries in the order they were given.
    ASSERT_EQ(changes.count(), 4);
    EXPECT_EQ(changes[2][0].value<const IGeometry*>(), first);
    EXPECT_EQ(changes[3][0].value<const IGeometry*>(), second);
    EXPECT_EQ(changes[3][1].value<eGeometryChanged>(), GeometryChangedMaterial);
    // One lock for the push and one for the undo, however many geometries are involved.
    ASSERT_EQ(locks.count(), 2);
    EXPECT_EQ(locks[0][0].value<eSceneInternalModification>(), SceneModificationMaterials);

    // A geometry deleted while the command still names it is passed over.
    scene.GetUndoStack()->redo();
    // From here on the first pointer must not be used any more; only the second geometry is
    // checked.
    node->RemoveGeometry(first, true);
    scene.GetUndoStack()->undo();
    EXPECT_EQ(second->GetMaterial(), blue);
}

TEST(SceneMaterialsTest, ReplacingWithAnotherDocumentsMaterialImportsItFirstInOneStep)
{
    TestDocument document;
    Scene& scene = document.GetSceneImpl();
    IMaterialManager* materials = scene.GetMaterialManager();
    IMaterial* old = materials->CreateMaterial(QStringLiteral("Old"));
    Geometry* geometry = AddQuad(*AddMeshNode(scene.GetRoot(), "mesh"), old, 0.0f, eQuadFacing::FrontTowardsEye);
    TestDocument other;
    IMaterial* foreign = other.GetSceneImpl().GetMaterialManager()->CreateMaterial(QStringLiteral("Foreign"));
    // Taken after the setup, so the checks count only what the replacement pushes.
    const int steps = scene.GetUndoStack()->count();

    scene.ReplaceMaterial(old, foreign);
    // One material is in a fresh document, Old is the second, and the imported copy is appended at
    // index 2.
    ASSERT_EQ(materials->GetMaterialCount(), 3u);
    IMaterial* imported = materials->GetMaterial(2);
    EXPECT_NE(imported, foreign);
    EXPECT_EQ(imported->GetName(), QStringLiteral("Foreign"));
    // The copy is a separate object but keeps the GUID, so it can still be matched with its
    // source.
    EXPECT_EQ(imported->GetGuid(), foreign->GetGuid());
    EXPECT_EQ(geometry->GetMaterial(), imported);
    ASSERT_EQ(scene.GetUndoStack()->count(), steps + 1);
    EXPECT_EQ(scene.GetUndoStack()->text(steps), QStringLiteral("Replace material \"Old\" with \"Foreign\" on 1 "
                                                                "geometries"));
    EXPECT_TRUE(scene.IsMaterialUsed(imported));
    EXPECT_FALSE(scene.IsMaterialUsed(old));

    // A single undo both gives the geometry its old material and takes the imported one off the
    // list.
    scene.GetUndoStack()->undo();
    EXPECT_EQ(materials->GetMaterialCount(), 2u);
    EXPECT_EQ(geometry->GetMaterial(), old);
    scene.ReplaceMaterial(foreign, old);
    EXPECT_EQ(scene.GetUndoStack()->count(), steps + 1) << "no geometry uses it: nothing happens";
}
