#include "ViewportTestSupport.h"

#include "MeshTestScene.h"
#include "TestDocument.h"

#include "materials/MaterialRenderState.h"
#include "scene/camera/Camera.h"

#include "IApplicationContext.h"
#include "IBooleanParameter.h"
#include "IColorParameter.h"
#include "IEnumParameter.h"
#include "IFileNameParameter.h"
#include "IImage.h"
#include "IImageManager.h"
#include "IMaterial.h"
#include "IMaterialLayer.h"
#include "IMaterialManager.h"
#include "IScalarParameter.h"
#include "ISceneProperties.h"
#include "ITexture.h"

#include <array>
#include <functional>

namespace {

const QColor Black(0, 0, 0);
const QColor Blue(0, 0, 255);
const QColor Red(255, 0, 0);

// A quad's corners in order: (0, 1, 2) and (0, 2, 3) face a viewer for whom (v1 - v0) x (v2 - v0) points away.
void SetQuad(Geometry& geometry, const std::array<glm::vec3, 4>& corners, const glm::vec3& normal)
{
    std::vector<sVertex> vertices;
    for (const glm::vec3& corner : corners)
        vertices.push_back({corner, normal});
    geometry.SetVertices(vertices);
    geometry.SetIndices({0, 1, 2, 0, 2, 3});
}

// The upright square of the given half size centred on (x, y, z) in the plane of constant y, facing -y.
std::array<glm::vec3, 4> UprightSquare(const glm::vec3& centre, float half)
{
    return {centre + glm::vec3(-half, 0.0f, -half), centre + glm::vec3(-half, 0.0f, half),
            centre + glm::vec3(half, 0.0f, half), centre + glm::vec3(half, 0.0f, -half)};
}

} // namespace

// Scenes built in code, seen by a camera on the -y side of its target.
class ReflectionTransparencyTest : public ViewportTest
{
protected:
    void SetUp() override
    {
        // First: the application's services (the image manager the environment and lightmap pictures need); its
        // start-up checks the graphics driver with a context of its own.
        TestApplicationContext();
        ViewportTest::SetUp();
        if (IsSkipped())
            return;
        ApplySettings();
    }

    // Floor off, black plain background, the white fallback environment; again after Scene::Clear.
    void ApplySettings()
    {
        Scene& scene = GetScene();
        scene.GetFloorEnabledParameter()->SetValueNoUndo(false);
        SetBackground(glm::vec3(0.0f));
        // No file: the environment lights white.
        scene.GetEnvironmentColorParameter()->GetTexture()->GetFileNameParameter()->SetValue(QString());
        scene.GetEnvironmentColorParameter()->SetValueNoUndo(glm::vec4(1.0f));
        scene.GetEnvironmentIntensityParameter()->SetValueNoUndo(100.0f);
    }

    void SetBackground(const glm::vec3& colour)
    {
        GetScene().GetBackgroundModeParameter()->SetValueNoUndo(BackgroundPlain);
        GetScene().GetBackgroundColorParameter()->SetValueNoUndo(glm::vec4(colour, 1.0f));
    }

    // Looks at the target from the distance, raised by the pitch in degrees.
    void SetCamera(const glm::vec3& target, float distance, float pitch)
    {
        sCameraState state = InitCameraState(target, distance);
        state.pitch = pitch;
        GetScene().GetCameraImpl().ApplyState(state);
    }

    // A material of one layer with only the parts the set-up turns on.
    IMaterial* AddMaterial(const char* name, const std::function<void(IMaterialLayer&)>& setUp)
    {
        IMaterial* material = GetScene().GetMaterialManager()->CreateMaterial(QString::fromLatin1(name));
        IMaterialLayer& layer = *material->GetLayer(0);
        layer.GetDiffuseEnabledParameter()->SetValue(false);
        layer.GetSpecularEnabledParameter()->SetValue(false);
        layer.GetEmissiveEnabledParameter()->SetValue(false);
        setUp(layer);
        material->UpdateLayers();
        return material;
    }

    // Emission adds light over what lies behind; under a black diffuse part it covers it.
    static std::function<void(IMaterialLayer&)> Emissive(const glm::vec3& colour, float level = 100.0f,
                                                         bool opaque = false)
    {
        return [colour, level, opaque](IMaterialLayer& layer) {
            layer.GetEmissiveEnabledParameter()->SetValue(true);
            layer.GetEmissiveColorParameter()->SetValue(glm::vec4(colour, 1.0f));
            layer.GetEmissiveLevelParameter()->SetValue(level);
            if (opaque) {
                layer.GetDiffuseEnabledParameter()->SetValue(true);
                layer.GetDiffuseColorParameter()->SetValue(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
            }
        };
    }

    // Clear glass with white transmission refracts; a coloured transmission tints.
    static std::function<void(IMaterialLayer&)> Glass(const glm::vec3& transmission)
    {
        return [transmission](IMaterialLayer& layer) {
            layer.GetSpecularEnabledParameter()->SetValue(true);
            layer.GetTransmissionParameter()->SetValue(glm::vec4(transmission, 1.0f));
            layer.GetRefractionLevelParameter()->SetValue(100.0f);
        };
    }

    MeshNode* AddMesh(const char* name, IMaterial* material, const std::array<glm::vec3, 4>& corners,
                      const glm::vec3& normal)
    {
        MeshNode* node = AddMeshNode(GetScene().GetRoot(), name);
        SetQuad(*static_cast<Geometry*>(node->AddGeometry(material)), corners, normal);
        node->UpdateBoundingBox();
        return node;
    }

    // A cube of the given half size at the centre, every face wound to face outwards.
    MeshNode* AddCube(const char* name, IMaterial* material, const glm::vec3& centre, float half)
    {
        MeshNode* node = AddMeshNode(GetScene().GetRoot(), name);
        for (int axis = 0; axis < 3; ++axis) {
            for (float side : {-1.0f, 1.0f}) {
                glm::vec3 normal(0.0f);
                normal[axis] = side;
                const glm::vec3 u(axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f, axis == 0 ? 1.0f : 0.0f);
                const glm::vec3 v = glm::cross(normal, u);
                const glm::vec3 face = centre + half * normal;
                // u, v, normal form a right-handed frame: v then u turns (v1 - v0) x (v2 - v0) inwards.
                SetQuad(*static_cast<Geometry*>(node->AddGeometry(material)),
                        {face - half * u - half * v, face - half * u + half * v, face + half * u + half * v,
                         face + half * u - half * v},
                        normal);
            }
        }
        node->UpdateBoundingBox();
        return node;
    }

    // A fresh accumulation's first frame.
    QImage Render()
    {
        m_pRenderer->Invalidate();
        return RenderFrame();
    }
};

TEST_F(ReflectionTransparencyTest, EmissiveAndDiffuseCubesShowTheirColours)
{
    struct sCase
    {
        const char* name;
        std::function<void(IMaterialLayer&)> setUp;
        QColor centre;
        int tolerance;
    };
    const sCase cases[] = {
        {"EmissiveOnly", Emissive(glm::vec3(0.2f, 0.4f, 0.6f)), QColor(51, 102, 153), 1},
        {"DiffuseOnlyUnderTheWhiteFallback",
         [](IMaterialLayer& layer) {
             layer.GetDiffuseEnabledParameter()->SetValue(true);
             layer.GetDiffuseColorParameter()->SetValue(glm::vec4(0.5f, 0.25f, 1.0f, 1.0f));
         },
         QColor(128, 64, 255), 2},
    };
    MakeRenderer();
    for (const sCase& test : cases) {
        SCOPED_TRACE(test.name);
        GetScene().Clear();
        ApplySettings();
        SetCamera(glm::vec3(0.0f), 8.0f, 0.0f);
        AddCube("cube", AddMaterial(test.name, test.setUp), glm::vec3(0.0f), 0.5f);
        const QImage image = Render();
        EXPECT_TRUE(PixelNear(image, 160, 120, test.centre, test.tolerance));
        for (const QPoint& corner : {QPoint(0, 0), QPoint(319, 0), QPoint(0, 239), QPoint(319, 239)})
            EXPECT_TRUE(PixelNear(image, corner.x(), corner.y(), Black));
    }
}

class FloorReflectionTest : public ReflectionTransparencyTest
{
protected:
    // A red square standing on the floor, single-sided towards the camera once its node mirrors it in x; the
    // floor dark grey with a specular layer, so that it reflects.
    void SetUpScene()
    {
        // Bright, so that its reflection stands out on the floor.
        IMaterial* red = AddMaterial("red", Emissive(glm::vec3(1.0f, 0.0f, 0.0f), 400.0f, true));
        MeshNode* node =
            AddMesh("mirrored", red, UprightSquare(glm::vec3(0.0f, 0.0f, 2.0f), 1.0f), glm::vec3(0.0f, -1.0f, 0.0f));
        node->SetTransform(glm::vec3(0.0f), glm::vec3(0.0f), glm::vec3(-1.0f, 1.0f, 1.0f));
        node->UpdateBoundingBox();
        GetScene().GetFloorEnabledParameter()->SetValueNoUndo(true);
        // The bright square would glow over the probes around it.
        GetScene().GetGlowEnabledParameter()->SetValueNoUndo(false);
        IMaterial* floor = GetFloorMaterial(GetScene().GetMaterialManager());
        IMaterialLayer& layer = *floor->GetLayer(0);
        layer.GetDiffuseEnabledParameter()->SetValue(true);
        layer.GetDiffuseColorParameter()->SetValue(glm::vec4(0.25f, 0.25f, 0.25f, 1.0f));
        layer.GetSpecularEnabledParameter()->SetValue(true);
        floor->UpdateLayers();
    }
};

TEST_F(FloorReflectionTest, AMirroredNodeIsDrawnAndReflectedByASpecularFloor)
{
    SetUpScene();
    SetCamera(glm::vec3(0.0f), 10.0f, 20.0f);
    MakeRenderer();
    const QImage image = Render();
    // The square above the centre, its reflection below, bare floor beside it.
    EXPECT_TRUE(PixelNear(image, 160, 52, Red, 2));
    const QColor reflected = image.pixelColor(160, 177);
    const QColor bare = image.pixelColor(40, 177);
    EXPECT_GT(reflected.red(), bare.red() + 50) << reflected.red() << " " << bare.red();
    EXPECT_NEAR(reflected.green(), bare.green(), 3);
    EXPECT_GT(bare.green(), 20) << "the floor is drawn";
}

TEST_F(FloorReflectionTest, BelowTheFloorNeitherFloorNorReflectionIsDrawn)
{
    SetUpScene();
    // The camera may go below a floor that is no obstacle.
    GetScene().GetFloorObstacleParameter()->SetValueNoUndo(false);
    SetBackground(glm::vec3(0.0f, 0.0f, 1.0f));
    // Just under the floor, facing down to the eye: kept by the clip plane at the near distance, cut by one at 0.
    IMaterial* green = AddMaterial("green", Emissive(glm::vec3(0.0f, 1.0f, 0.0f), 100.0f, true));
    AddMesh("under", green,
            {glm::vec3(-4.0f, -1.0f, -0.05f), glm::vec3(-2.0f, -1.0f, -0.05f), glm::vec3(-2.0f, 1.0f, -0.05f),
             glm::vec3(-4.0f, 1.0f, -0.05f)},
            glm::vec3(0.0f, 0.0f, -1.0f));
    SetCamera(glm::vec3(0.0f), 10.0f, -20.0f);
    ASSERT_LT(GetScene().GetCameraImpl().GetEye().z, -GetScene().GetCameraImpl().GetNearZParameter()->GetValue());
    MakeRenderer();
    const QImage image = Render();
    EXPECT_TRUE(PixelNear(image, 160, 63, Red, 2));
    for (const QPoint& bare : {QPoint(160, 120), QPoint(300, 20), QPoint(300, 230)})
        EXPECT_TRUE(PixelNear(image, bare.x(), bare.y(), Blue)) << bare.x() << "," << bare.y();
    EXPECT_TRUE(PixelNear(image, 60, 120, QColor(0, 255, 0), 2));
}

// A clear refractive square before a red tinted one: where they overlap the clear one shows red, which only the
// copy refreshed after the red square was drawn holds. The red square small (its rectangle copied) and covering
// the screen (the whole copied again).
TEST_F(ReflectionTransparencyTest, ARefractiveObjectSeesTheOneBehindItThroughItsCopy)
{
    MakeRenderer();
    for (const float farHalf : {1.0f, 20.0f}) {
        SCOPED_TRACE(farHalf);
        GetScene().Clear();
        ApplySettings();
        SetBackground(glm::vec3(1.0f));
        SetCamera(glm::vec3(0.0f, 0.0f, 2.0f), 6.0f, 0.0f);
        AddMesh("far", AddMaterial("tinted", Glass(glm::vec3(1.0f, 0.0f, 0.0f))),
                UprightSquare(glm::vec3(0.0f, 1.0f, 2.0f), farHalf), glm::vec3(0.0f, -1.0f, 0.0f));
        AddMesh("near", AddMaterial("clear", Glass(glm::vec3(1.0f))), UprightSquare(glm::vec3(0.0f, -1.0f, 2.0f), 0.5f),
                glm::vec3(0.0f, -1.0f, 0.0f));
        const QImage image = Render();
        // Through the clear square the red one, where the pass's first copy alone holds the white background.
        const QColor through = image.pixelColor(160, 120);
        const QColor behind = image.pixelColor(118, 120);
        EXPECT_GT(through.red(), 200);
        EXPECT_LT(behind.green(), 100);
        EXPECT_LT(through.green(), (behind.green() + 255) / 2) << through.green() << " " << behind.green();
        EXPECT_LT(through.blue(), (behind.blue() + 255) / 2) << through.blue() << " " << behind.blue();
    }
}

// The lightmap darkens where its picture is black, only while lightmaps are shown, and a cleared document's
// lightmap is drawn no more.
TEST_F(ReflectionTransparencyTest, ABakedLightmapDarkensOnlyWhileShownAndGoesWithTheDocument)
{
    const auto addQuad = [this] {
        MeshNode* node = AddMesh("lit", AddMaterial("white", Emissive(glm::vec3(1.0f))),
                                 UprightSquare(glm::vec3(0.0f), 1.0f), glm::vec3(0.0f, -1.0f, 0.0f));
        node->GetUsesLightmapParameter()->SetValueNoUndo(true);
        // u runs from the left edge to the right one.
        static_cast<Geometry*>(node->GetGeometry(0))
            ->SetUVSet(3, {glm::vec2(0.0f, 0.0f), glm::vec2(0.0f, 1.0f), glm::vec2(1.0f, 1.0f), glm::vec2(1.0f, 0.0f)});
    };
    // Left half black.
    std::shared_ptr<IImage> lightmap =
        GetScene().GetApplicationContext()->GetImageManager()->CreateImage(16, 4, IImage::RGB, IImage::Byte);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 16; ++x)
            lightmap->SetPixel(x, y, glm::vec4(x < 8 ? 0.0f : 1.0f));
    }
    SetCamera(glm::vec3(0.0f), 5.0f, 0.0f);
    addQuad();
    // Before the renderer: its GL set-up takes the lightmap the scene holds, not only later changes.
    GetScene().SetLightmap(lightmap);
    MakeRenderer();
    // The quad spans about x 100..220 at this distance.
    const QPoint left(125, 120);
    const QPoint right(195, 120);

    GetScene().GetLightmapEnabledParameter()->SetValueNoUndo(true);
    QImage image = Render();
    EXPECT_LT(image.pixelColor(left).red(), 64);
    EXPECT_TRUE(PixelNear(image, right.x(), right.y(), QColor(255, 255, 255), 2));

    GetScene().GetLightmapEnabledParameter()->SetValueNoUndo(false);
    image = Render();
    EXPECT_TRUE(PixelNear(image, left.x(), left.y(), QColor(255, 255, 255), 2));
    EXPECT_TRUE(PixelNear(image, right.x(), right.y(), QColor(255, 255, 255), 2));

    GetScene().Clear();
    ApplySettings();
    SetCamera(glm::vec3(0.0f), 5.0f, 0.0f);
    addQuad();
    GetScene().GetLightmapEnabledParameter()->SetValueNoUndo(true);
    image = Render();
    EXPECT_TRUE(PixelNear(image, left.x(), left.y(), QColor(255, 255, 255), 2));
    EXPECT_TRUE(PixelNear(image, right.x(), right.y(), QColor(255, 255, 255), 2));
}
