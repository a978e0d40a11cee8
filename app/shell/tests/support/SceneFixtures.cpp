/*
 * Builds small documents in memory through the running application, saves them as scene files, and
 * reads node names back from such files. The writers get an empty document from CreateDocument,
 * add geometry, set scene and camera values, and save; the document is freed when its unique_ptr
 * goes out of scope. Both cube scenes start from CreateCubeDocument, and the cubes of all scenes
 * here go through AddCubeGeometry. The writers report failure through fatal gtest assertions,
 * which end only the writer itself, so the calling test runs on.
 */
#include "SceneFixtures.h"

#include "GuiApplication.h"

#include "IBooleanParameter.h"
#include "ICamera.h"
#include "IColorParameter.h"
#include "ICoreInstance.h"
#include "IEnumParameter.h"
#include "IFileNameParameter.h"
#include "IMaterial.h"
#include "IMaterialLayer.h"
#include "IMaterialManager.h"
#include "IMeshNode.h"
#include "INode.h"
#include "IScalarParameter.h"
#include "IScene.h"
#include "ISceneProperties.h"
#include "ITexture.h"
#include "IVec3Parameter.h"
#include "SceneTreeUtils.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

IApplicationContext* InitialisedContext()
{
    // The lambda runs once, on the first call, and its result is kept, even a null one. The
    // GuiApplication must therefore exist before the first document is asked for.
    static GuiApplication* application = [] {
        auto* running = qobject_cast<GuiApplication*>(QCoreApplication::instance());
        if (running) {
            running->Init(LoggingModeNowhere);
            running->StartPlugins();
        }
        return running;
    }();
    return application;
}

// The house's cube floats above the camera's target; from the distance, level, it fills about a tenth of the view's
// height in its upper half, whichever side of the view the field of view spans.
const glm::vec3 CubeCentre(0.0f, 0.0f, 1.0f);
// Around a centre at height 1.0 this spans heights 0.6 to 1.4, so the whole cube stays above the
// target's height of 0.
constexpr float CubeHalfSize = 0.4f;
constexpr float CameraDistance = 10.0f;

glm::vec4 ColorValue(QRgb color)
{
    // Scales 0..255 to 0..1 with full alpha, whatever alpha the colour had: qRgb(230, 160, 40)
    // becomes about (0.90, 0.63, 0.16, 1).
    return glm::vec4(qRed(color), qGreen(color), qBlue(color), 255.0f) / 255.0f;
}

// Four vertices per face, each face counter-clockwise seen from outside.
void MakeCube(std::vector<sImportVertex>& vertices, std::vector<uint32_t>& indices, const glm::vec3& centre,
              float halfSize)
{
    // Three axes with two sides each make six faces, in all 24 vertices and 36 indices. Corners
    // are not shared between faces, since each face needs its own normal.
    for (int axis = 0; axis < 3; ++axis) {
        for (float side : {-1.0f, 1.0f}) {
            glm::vec3 normal(0.0f);
            normal[axis] = side;
            glm::vec3 u(0.0f);
            u[(axis + 1) % 3] = 1.0f;
            // Taking v from the normal keeps u x v equal to the normal on both sides, and so the
            // winding the same. For +x, u is +y and v is +z; for -x, u stays +y and v turns to -z.
            const glm::vec3 v = glm::cross(normal, u);
            // Taken before the face's corners are added, so the indices below count from this
            // face's first vertex.
            const auto first = uint32_t(vertices.size());
            for (const glm::vec2& corner : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)}) {
                sImportVertex vertex;
                // The normal moves the corner out to the face, u and v move it along the face.
                // With centre 0 and half size 1, corner (-1, -1) of the +x face lands at (1, -1,
                // -1).
                vertex.position = centre + halfSize * (normal + corner.x * u + corner.y * v);
                vertex.normal = normal;
                vertex.texCoord = (corner + 1.0f) / 2.0f;
                vertices.push_back(vertex);
            }
            // Two triangles share the diagonal from the first corner to the third.
            indices.insert(indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
        }
    }
}

// A material of one layer that only emits the colour: a black opaque diffuse part hides what lies behind, and the
// environment lights nothing.
IMaterial* CreateEmissiveMaterial(IScene& scene, QRgb color)
{
    IMaterial* material = scene.GetMaterialManager()->CreateMaterial(QStringLiteral("Glow"));
    // Either winding shows.
    material->GetDoubleSidedParameter()->SetValueNoUndo(true);
    IMaterialLayer* layer = material->GetLayer(0);
    layer->GetDiffuseEnabledParameter()->SetValueNoUndo(true);
    layer->GetDiffuseColorParameter()->SetValueNoUndo(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    layer->GetSpecularEnabledParameter()->SetValueNoUndo(false);
    layer->GetEmissiveEnabledParameter()->SetValueNoUndo(true);
    layer->GetEmissiveColorParameter()->SetValueNoUndo(ColorValue(color));
    layer->GetEmissiveLevelParameter()->SetValueNoUndo(100.0f);
    material->UpdateLayers();
    return material;
}

} // namespace

std::unique_ptr<ICoreInstance> CreateDocument()
{
    IApplicationContext* context = InitialisedContext();
    // The caller owns the new document; without an application the pointer is null.
    return std::unique_ptr<ICoreInstance>(context ? context->CreateCoreInstance() : nullptr);
}

void WriteScene(const QString& path, const QString& groupName, const QString& meshName)
{
    const std::unique_ptr<ICoreInstance> document = CreateDocument();
    // Fatal assertions need a function returning void, which is why the writers return nothing.
    ASSERT_NE(document, nullptr);
    INode* group = document->GetScene()->GetRootNode()->CreateChildNode(groupName, SceneElementNode, true);
    ASSERT_NE(group, nullptr);
    // The cast gives null both for a failed creation and for a node of another type, so one
    // assertion covers both.
    auto* mesh = qobject_cast<IMeshNode*>(group->CreateChildNode(meshName, SceneElementMeshNode, true));
    ASSERT_NE(mesh, nullptr);
    // The first vertex keeps its default position. The order 0, 1, 2 runs counter-clockwise seen
    // from +z, which agrees with the normals set below.
    std::vector<sImportVertex> vertices(3);
    vertices[1].position = glm::vec3(1.0f, 0.0f, 0.0f);
    vertices[2].position = glm::vec3(0.0f, 1.0f, 0.0f);
    for (sImportVertex& vertex : vertices)
        vertex.normal = glm::vec3(0.0f, 0.0f, 1.0f);
    mesh->AddGeometryFromVertices(nullptr, vertices, {0, 1, 2});
    document->SaveScene(path, sSavingOptions{true, false, true});
}

namespace {

// The mesh node "Cube", the root's only child, with one cube geometry.
bool AddCubeNode(IScene& scene, const glm::vec3& centre, float halfSize, IMaterial* material, bool clockwise)
{
    auto* cube = qobject_cast<IMeshNode*>(scene.GetRootNode()->CreateChildNode(QStringLiteral("Cube"),
                                                                               SceneElementMeshNode, true));
    return cube && AddCubeGeometry(*cube, material, centre, halfSize, clockwise);
}

} // namespace

bool AddCubeGeometry(IMeshNode& node, IMaterial* material, const glm::vec3& centre, float halfSize, bool clockwise)
{
    std::vector<sImportVertex> vertices;
    std::vector<uint32_t> indices;
    MakeCube(vertices, indices, centre, halfSize);
    // Swapping the last two indices turns each triangle round: (0, 1, 2) and (0, 2, 3) become (0,
    // 2, 1) and (0, 3, 2). The vertex normals still point outwards.
    for (size_t i = 0; clockwise && i + 2 < indices.size(); i += 3)
        std::swap(indices[i + 1], indices[i + 2]);
    return node.AddGeometryFromVertices(material, vertices, indices) != nullptr;
}

void WriteHouseScene(const QString& path)
{
    const std::unique_ptr<ICoreInstance> document = CreateDocument();
    ASSERT_NE(document, nullptr);
    IScene& scene = *document->GetScene();
    ASSERT_TRUE(AddCubeNode(scene, CubeCentre, CubeHalfSize, CreateEmissiveMaterial(scene, HouseCubeColor), false));

    ISceneProperties& properties = *scene.GetProperties();
    properties.GetBackgroundModeParameter()->SetValueNoUndo(BackgroundPlain);
    properties.GetBackgroundColorParameter()->SetValueNoUndo(ColorValue(HouseBackgroundColor));
    // The parameter may have no texture, and then there is no file name to clear.
    if (ITexture* environment = properties.GetEnvironmentColorParameter()->GetTexture())
        environment->GetFileNameParameter()->SetValue(QString());
    properties.GetFloorEnabledParameter()->SetValueNoUndo(false);
    properties.GetGlowEnabledParameter()->SetValueNoUndo(false);

    ICamera& camera = *scene.GetCamera();
    camera.GetTargetParameter()->SetValueNoUndo(glm::vec3(0.0f));
    camera.GetDistanceParameter()->SetValueNoUndo(CameraDistance);
    // A pitch of 0 keeps the view level, which the cube's place in the upper half relies on.
    camera.GetPitchParameter()->SetValueNoUndo(0.0f);
    document->SaveScene(path, sSavingOptions{true, false, true});
}

namespace {

// The cube scene's document: the cube, and the camera turned to the origin from its distance.
std::unique_ptr<ICoreInstance> CreateCubeDocument()
{
    // Gives null instead of asserting, because it returns a value; its callers assert on the
    // result. An early return frees the half-built document.
    std::unique_ptr<ICoreInstance> document = CreateDocument();
    if (!document)
        return nullptr;
    IScene& scene = *document->GetScene();
    // Clockwise seen from outside, the front of a one-sided material.
    if (!AddCubeNode(scene, glm::vec3(0.0f), 1.0f, nullptr, true))
        return nullptr;
    ICamera& camera = *scene.GetCamera();
    camera.GetTargetParameter()->SetValueNoUndo(glm::vec3(0.0f));
    camera.GetDistanceParameter()->SetValueNoUndo(CubeSceneCameraDistance);
    return document;
}

} // namespace

void WriteCubeScene(const QString& path)
{
    const std::unique_ptr<ICoreInstance> document = CreateCubeDocument();
    ASSERT_NE(document, nullptr);
    document->SaveScene(path, sSavingOptions{true, false, true});
}

void WritePlainCubeScene(const QString& path)
{
    const std::unique_ptr<ICoreInstance> document = CreateCubeDocument();
    ASSERT_NE(document, nullptr);
    IScene& scene = *document->GetScene();
    ISceneProperties& properties = *scene.GetProperties();
    properties.GetBackgroundModeParameter()->SetValueNoUndo(BackgroundPlain);
    properties.GetBackgroundColorParameter()->SetValueNoUndo(ColorValue(CubeBackgroundColor));
    properties.GetFloorEnabledParameter()->SetValueNoUndo(false);
    ICamera& camera = *scene.GetCamera();
    // Written out here, while WriteCubeScene leaves the yaw at the document's own value.
    camera.GetYawParameter()->SetValueNoUndo(270.0f);
    camera.GetSensitivityParameter()->SetValueNoUndo(100.0f);
    document->SaveScene(path, sSavingOptions{true, false, true});
}

QStringList SceneNodeNames(const QString& path)
{
    const std::unique_ptr<ICoreInstance> document = CreateDocument();
    if (!document || !document->LoadScene(path, sLoadingOptions{true, true}))
        return {};
    INode* root = document->GetScene()->GetRootNode();
    QStringList names;
    for (INode* node : CollectAllChildren({root})) {
        // The collection starts from the root itself, whose name is not wanted.
        if (node != root)
            names.append(node->GetName());
    }
    return names;
}
