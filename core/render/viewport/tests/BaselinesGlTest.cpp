#include "ViewportTestSupport.h"

#include "MeshTestScene.h"
#include "TestDocument.h"

#include "app/Application.h"
#include "materials/MaterialImpl.h"
#include "materials/MaterialRenderState.h"
#include "materials/textures/TextureColorParameterImpl.h"
#include "scene/annotations/ImageNode.h"
#include "scene/callouts/CalloutNode.h"
#include "scene/camera/Camera.h"

#include "IApplicationContext.h"
#include "IBooleanParameter.h"
#include "IColorParameter.h"
#include "IEnumParameter.h"
#include "IImage.h"
#include "IImageManager.h"
#include "IIntegerParameter.h"
#include "IMaterial.h"
#include "IMaterialLayer.h"
#include "IMaterialManager.h"
#include "IModelLoader.h"
#include "INoteNode.h"
#include "IScalarParameter.h"
#include "ISceneProperties.h"
#include "IStringParameter.h"
#include "IVec2Parameter.h"
#include "ParameterIds.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QOpenGLExtraFunctions>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <functional>

namespace {

// A picture of the running application's image manager, each pixel from its column and row.
std::shared_ptr<IImage> MakePicture(int width, int height, IImage::eFormat format, IImage::eDataType type,
                                    const std::function<glm::vec4(int, int)>& pixel)
{
    std::shared_ptr<IImage> picture =
        TestApplicationContext()->GetImageManager()->CreateImage(width, height, format, type);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            picture->SetPixel(x, y, pixel(x, y));
    }
    return picture;
}

TextureImpl& TextureOf(IColorParameter* parameter)
{
    return static_cast<TextureColorParameterImpl*>(parameter)->GetTextureImpl();
}

} // namespace

// The committed pictures of whole scenes: each built in code, rendered to its finished accumulation at 320 x 240
// logical pixels and compared on llvmpipe. Other rasterizers (softpipe in the fully unwound sanitizer suites) render
// the same frames for memory errors only.
class BaselinesTest : public ViewportTest
{
protected:
    void SetUp() override
    {
        // Before the document: one made without the plug-ins shows fallback pictures.
        StartTestPlugins();
        ViewportTest::SetUp();
    }

    // Looks at the target from the distance on the -y side, raised by the pitch and turned about z by the turn in
    // degrees.
    void SetCamera(const glm::vec3& target, float distance, float pitch, float turn = 0.0f)
    {
        sCameraState state = InitCameraState(target, distance);
        state.pitch = pitch;
        state.yaw += turn;
        GetScene().GetCameraImpl().ApplyState(state);
    }

    void SetPlainBackground(const glm::vec3& colour)
    {
        GetScene().GetBackgroundModeParameter()->SetValueNoUndo(BackgroundPlain);
        GetScene().GetBackgroundColorParameter()->SetValueNoUndo(glm::vec4(colour, 1.0f));
    }

    IMaterial* AddMaterial(const char* name, const std::function<void(IMaterialLayer&)>& setUp)
    {
        IMaterial* material = GetScene().GetMaterialManager()->CreateMaterial(QString::fromLatin1(name));
        setUp(*material->GetLayer(0));
        material->UpdateLayers();
        return material;
    }

    static std::function<void(IMaterialLayer&)> Diffuse(const glm::vec3& colour, float opacity = 100.0f)
    {
        return [colour, opacity](IMaterialLayer& layer) {
            layer.GetDiffuseColorParameter()->SetValue(glm::vec4(colour, 1.0f));
            layer.GetDiffuseOpacityParameter()->SetValue(opacity);
        };
    }

    static std::function<void(IMaterialLayer&)> Glass(const glm::vec3& transmission)
    {
        return [transmission](IMaterialLayer& layer) {
            layer.GetDiffuseEnabledParameter()->SetValue(false);
            layer.GetSpecularEnabledParameter()->SetValue(true);
            layer.GetTransmissionParameter()->SetValue(glm::vec4(transmission, 1.0f));
            layer.GetRefractionLevelParameter()->SetValue(100.0f);
        };
    }

    MeshNode* AddSphere(const char* name, IMaterial* material, const glm::vec3& centre, float radius)
    {
        MeshNode* node = AddMeshNode(GetScene().GetRoot(), name);
        MakeSphere(*static_cast<Geometry*>(node->AddGeometry(material)));
        node->SetTransform(centre, glm::vec3(0.0f), glm::vec3(radius));
        node->UpdateBoundingBox();
        return node;
    }

    MeshNode* AddBox(const char* name, IMaterial* material, const glm::vec3& low, const glm::vec3& high)
    {
        MeshNode* node = AddMeshNode(GetScene().GetRoot(), name);
        MakeBox(*static_cast<Geometry*>(node->AddGeometry(material)), low, high);
        node->UpdateBoundingBox();
        return node;
    }

    // The shipped library materials, read into the document's material manager, in path order.
    std::vector<IMaterial*> LoadLibraryMaterials()
    {
        const QString folder =
            TestApplicationContext()->GetResourcesFolder().filePath(QStringLiteral("Library/Materials"));
        QStringList paths;
        QDirIterator files(folder, {QStringLiteral("*.mivoMaterial")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext())
            paths.append(files.next());
        paths.sort();
        std::vector<IMaterial*> materials;
        for (const QString& path : paths) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            sModelLoadingContext context;
            context.fileName = path;
            context.folder = QFileInfo(path).absolutePath();
            IMaterial* material = GetScene().GetMaterialManager()->CreateMaterial(QFileInfo(path).baseName());
            EXPECT_TRUE(static_cast<MaterialImpl*>(material)->LoadFromXml(file.readAll(), context))
                << path.toStdString();
            materials.push_back(material);
        }
        return materials;
    }

    // The library materials on spheres in a row over the floor, with the ground shadow computed for them once the
    // renderer is there to take it.
    void BuildMaterialsScene(float ratio)
    {
        const std::vector<IMaterial*> materials = LoadLibraryMaterials();
        ASSERT_GE(materials.size(), 5u);
        const float spacing = 2.2f;
        const float first = -0.5f * spacing * float(materials.size() - 1);
        for (size_t index = 0; index < materials.size(); ++index)
            AddSphere("ball", materials[index], glm::vec3(first + spacing * float(index), 0.0f, 1.0f), 1.0f);
        SetCamera(glm::vec3(0.0f, 0.0f, 1.0f), 14.0f, 20.0f);
        MakeRenderer(ratio);
        // The shadow of the finished tree, computed on this thread under an exclusive hold; its signal hands it to
        // the renderer.
        BuildRayCasting(GetScene());
        GetScene().LockScene(SceneModificationReadOnly);
        GetScene().calcShadow();
        GetScene().UnlockScene(SceneModificationReadOnly);
        ASSERT_TRUE(GetScene().IsShadowValid());
        ASSERT_FALSE(IsEmpty(GetScene().GetShadowBox()));
    }

    // The finished accumulation, compared with the named baseline on llvmpipe; the renderer made unless it is.
    void ExpectBaseline(const char* name, float ratio = 1.0f)
    {
        // SetTransform leaves the world matrices to the caller; the view's outline of a new node would show.
        GetScene().GetRoot().UpdateWorldMatrices();
        GetScene().SetSelection({}, SelectionReplace);
        if (!m_pRenderer)
            MakeRenderer(ratio);
        m_pRenderer->Invalidate();
        RenderFrames(15);
        const QImage picture = RenderFrame();
        ASSERT_EQ(picture.size(), QSize(int(320 * ratio), int(240 * ratio)));
        EXPECT_TRUE(MatchesViewportBaseline(picture, QString::fromLatin1(name)));
    }
};

TEST_F(BaselinesTest, TheDefaultEnvironment)
{
    // The document as made, shown over its environment: the default picture decoded, the floor on.
    GetScene().GetBackgroundModeParameter()->SetValueNoUndo(BackgroundEnvironment);
    const std::shared_ptr<IImage> environment = TextureOf(GetScene().GetEnvironmentColorParameter()).GetWorkingImage();
    ASSERT_TRUE(environment);
    ASSERT_GT(environment->GetWidth(), 1) << "the default environment is not decoded";
    SetCamera(glm::vec3(0.0f, 0.0f, 1.0f), 10.0f, 10.0f);
    ExpectBaseline("background-environment");
}

// A panorama handed in memory: a grid over hues round the sky, brighter towards the horizon, and brown ground; the
// floor on. With the background floor the ground lies flat on the dome's base.
TEST_F(BaselinesTest, TheSphericalBackgroundWithAndWithoutItsFloor)
{
    for (const bool floor : {false, true}) {
        SCOPED_TRACE(floor);
        m_pRenderer = nullptr;
        m_pInstance = std::make_unique<CoreInstance>(static_cast<Application*>(QCoreApplication::instance()));
        Scene& scene = GetScene();
        // Undoable edits: they enable the background floor's parameter, which needs the floor and this mode.
        scene.GetFloorEnabledParameter()->SetValue(true);
        scene.GetBackgroundModeParameter()->SetValue(BackgroundSpherical);
        scene.GetBackgroundColorParameter()->SetValueNoUndo(glm::vec4(1.0f));
        scene.GetBackgroundBlurParameter()->SetValueNoUndo(0.0f);
        TextureOf(scene.GetBackgroundColorParameter())
            .SetImage(MakePicture(1024, 512, IImage::RGB, IImage::Float, [](int x, int y) {
                if (x % 64 < 2 || y % 64 < 2)
                    return glm::vec4(0.05f, 0.05f, 0.05f, 1.0f);
                if (y >= 256)
                    return glm::vec4(0.45f, 0.35f, 0.2f, 1.0f) * (1.0f - float(y - 256) / 512.0f);
                const float angle = 6.2831853f * float(x) / 1024.0f;
                const glm::vec3 hue(0.5f + 0.5f * std::cos(angle), 0.5f + 0.5f * std::cos(angle - 2.0944f),
                                    0.5f + 0.5f * std::cos(angle + 2.0944f));
                return glm::vec4(hue * (0.4f + 0.6f * float(y) / 256.0f), 1.0f);
            }));
        scene.GetBackgroundFloorEnabledParameter()->SetValue(floor);
        ASSERT_TRUE(scene.GetBackgroundFloorEnabledParameter()->IsEnabled());
        SetCamera(glm::vec3(0.0f, 0.0f, 1.0f), 10.0f, 8.0f, 30.0f);
        ExpectBaseline(floor ? "background-spherical-floor" : "background-spherical");
    }
}

// A plain background whose picture is half transparent shows the checkerboard through it.
TEST_F(BaselinesTest, APlainBackgroundPictureOverTheCheckerboard)
{
    Scene& scene = GetScene();
    scene.GetFloorEnabledParameter()->SetValueNoUndo(false);
    SetPlainBackground(glm::vec3(1.0f));
    TextureOf(scene.GetBackgroundColorParameter())
        .SetImage(MakePicture(64, 48, IImage::RGBA, IImage::Byte, [](int x, int y) {
            const bool ring = std::abs(std::hypot(float(x) - 32.0f, float(y) - 24.0f) - 16.0f) < 3.0f;
            return ring ? glm::vec4(1.0f, 1.0f, 0.0f, 1.0f)
                        : glm::vec4(float(x) / 63.0f, 0.2f, 1.0f - float(y) / 47.0f, 0.5f);
        }));
    SetCamera(glm::vec3(0.0f), 10.0f, 0.0f);
    ExpectBaseline("background-plain-picture");
}

TEST_F(BaselinesTest, TheLibraryMaterialsOverTheFloorWithTheirShadow)
{
    BuildMaterialsScene(1.0f);
    ExpectBaseline("materials");
}

TEST_F(BaselinesTest, TheLibraryMaterialsAtRatio2)
{
    BuildMaterialsScene(2.0f);
    ExpectBaseline("ratio-2", 2.0f);
}

// A clear glass sphere before a box of red and white stripes, a blue glass slab behind the sphere and before the
// box, and two half-transparent quads overlapping at the side whose priorities decide which is drawn last.
TEST_F(BaselinesTest, GlassAndTransparentQuads)
{
    Scene& scene = GetScene();
    scene.GetFloorEnabledParameter()->SetValueNoUndo(false);
    SetPlainBackground(glm::vec3(0.6f, 0.7f, 0.8f));
    IMaterial* red = AddMaterial("red", Diffuse(glm::vec3(0.8f, 0.1f, 0.1f)));
    IMaterial* white = AddMaterial("white", Diffuse(glm::vec3(0.9f)));
    for (int stripe = 0; stripe < 8; ++stripe) {
        const float x = -2.0f + 0.5f * float(stripe);
        AddBox("stripe", stripe % 2 ? white : red, glm::vec3(x, 3.0f, -1.5f), glm::vec3(x + 0.5f, 4.0f, 1.5f));
    }
    AddSphere("glass", AddMaterial("clear", Glass(glm::vec3(1.0f))), glm::vec3(-0.3f, -1.0f, 0.0f), 1.0f);
    AddBox("slab", AddMaterial("blue glass", Glass(glm::vec3(0.3f, 0.5f, 1.0f))), glm::vec3(-0.2f, 1.0f, -1.2f),
           glm::vec3(1.6f, 1.3f, 0.8f));
    IMaterial* green = AddMaterial("green", Diffuse(glm::vec3(0.1f, 0.8f, 0.2f), 50.0f));
    IMaterial* yellow = AddMaterial("yellow", Diffuse(glm::vec3(0.9f, 0.8f, 0.1f), 50.0f));
    for (IMaterial* material : {green, yellow})
        material->GetDoubleSidedParameter()->SetValueNoUndo(true);
    // The farther quad has the higher priority: it is drawn after the nearer one.
    MeshNode* nearQuad = AddBox("near", green, glm::vec3(2.0f, -1.0f, -1.0f), glm::vec3(3.4f, -0.98f, 0.4f));
    MeshNode* farQuad = AddBox("far", yellow, glm::vec3(2.6f, 0.0f, -0.4f), glm::vec3(4.0f, 0.02f, 1.0f));
    nearQuad->GetRenderingPriorityParameter()->SetValueNoUndo(0);
    farQuad->GetRenderingPriorityParameter()->SetValueNoUndo(1);
    SetCamera(glm::vec3(0.6f, 0.0f, 0.0f), 9.0f, 10.0f);
    ExpectBaseline("transparency");
}

// Callouts (text with its leader, a picture, a fixed-size one over the cube), a picture node in front and one
// behind the scene, and a note, around a grey cube.
TEST_F(BaselinesTest, CalloutsPictureNodesAndANote)
{
    Scene& scene = GetScene();
    scene.GetFloorEnabledParameter()->SetValueNoUndo(false);
    SetPlainBackground(glm::vec3(0.35f, 0.4f, 0.45f));
    SetCamera(glm::vec3(0.0f), 10.0f, 15.0f, 20.0f);
    AddBox("cube", AddMaterial("grey", Diffuse(glm::vec3(0.6f))), glm::vec3(-1.0f), glm::vec3(1.0f));
    BuildRayCasting(scene);

    const auto text = [](ICalloutNode* callout, const char* words) {
        callout->GetTextParameter()->SetValue(QString::fromLatin1(words));
    };
    ICalloutNode* label = scene.CreateCallout(-0.2f, 0.3f, glm::vec2(-40.0f, 40.0f), CalloutTypeText);
    ASSERT_TRUE(label);
    text(label, "Text callout");

    ICalloutNode* picture = scene.CreateCallout(0.4f, -0.4f, glm::vec2(30.0f, -20.0f), CalloutTypeImage);
    ASSERT_TRUE(picture);
    TextureOf(picture->GetImageParameter()).SetImage(MakePicture(48, 32, IImage::RGBA, IImage::Byte, [](int x, int y) {
        return ((x / 8 + y / 8) % 2) ? glm::vec4(0.9f, 0.3f, 0.1f, 1.0f) : glm::vec4(0.1f, 0.3f, 0.9f, 1.0f);
    }));
    dynamic_cast<CalloutNode*>(picture)->OnParameterChanged(ParameterIds::CalloutImage);

    ICalloutNode* fixed = scene.CreateCallout(0.05f, 0.0f, glm::vec2(0.0f), CalloutTypeText);
    ASSERT_TRUE(fixed);
    text(fixed, "Fixed");
    fixed->GetFixedSizeParameter()->SetValue(true);

    const auto addPicture = [&](const char* name, const glm::vec2& position, bool back, const glm::vec3& colour) {
        auto* node = static_cast<ImageNode*>(scene.GetRoot().CreateChildNode(QString::fromLatin1(name),
                                                                             SceneElementImageNode, true));
        node->GetPictureTexture().SetImage(MakePicture(64, 64, IImage::RGBA, IImage::Byte, [colour](int x, int y) {
            const float edge = std::min(std::min(x, 63 - x), std::min(y, 63 - y)) < 4 ? 1.0f : 0.0f;
            return glm::vec4(glm::mix(colour, glm::vec3(1.0f), edge), 1.0f);
        }));
        IImageNode& facet = *node;
        facet.GetPositionParameter()->SetValue(position);
        facet.GetScaleParameter()->SetValue(100.0f);
        facet.GetSendToBackParameter()->SetValue(back);
    };
    addPicture("front", glm::vec2(80.0f, 20.0f), false, glm::vec3(0.2f, 0.7f, 0.3f));
    addPicture("back", glm::vec2(42.0f, 45.0f), true, glm::vec3(0.7f, 0.2f, 0.6f));

    INoteNode* note = scene.CreateNote(20, 200, QSize(320, 240));
    ASSERT_TRUE(note);
    note->GetTextParameter()->SetValue(QStringLiteral("A note"));
    ExpectBaseline("overlays");
}

// A node mirrored by its scale (-1, 1, 1), an L of a red and a blue box, standing on a dark floor that reflects it.
TEST_F(BaselinesTest, AMirroredNodeOverAReflectiveFloor)
{
    Scene& scene = GetScene();
    SetPlainBackground(glm::vec3(0.1f));
    scene.GetEnvironmentColorParameter()->GetTexture()->GetFileNameParameter()->SetValue(QString());
    IMaterial* floor = GetFloorMaterial(scene.GetMaterialManager());
    IMaterialLayer& layer = *floor->GetLayer(0);
    layer.GetDiffuseColorParameter()->SetValue(glm::vec4(0.2f, 0.2f, 0.2f, 1.0f));
    layer.GetSpecularEnabledParameter()->SetValue(true);
    floor->UpdateLayers();
    MeshNode* node = AddMeshNode(scene.GetRoot(), "mirrored");
    MakeBox(*static_cast<Geometry*>(node->AddGeometry(AddMaterial("red", Diffuse(glm::vec3(0.9f, 0.1f, 0.1f))))),
            glm::vec3(0.0f, -0.5f, 0.0f), glm::vec3(2.0f, 0.5f, 1.0f));
    MakeBox(*static_cast<Geometry*>(node->AddGeometry(AddMaterial("blue", Diffuse(glm::vec3(0.1f, 0.2f, 0.9f))))),
            glm::vec3(0.0f, -0.5f, 1.0f), glm::vec3(1.0f, 0.5f, 3.0f));
    node->SetTransform(glm::vec3(0.0f), glm::vec3(0.0f), glm::vec3(-1.0f, 1.0f, 1.0f));
    node->UpdateBoundingBox();
    SetCamera(glm::vec3(0.0f, 0.0f, 1.0f), 9.0f, 20.0f, 25.0f);
    ExpectBaseline("reflection");
}

// Clear glass shows what lies behind it once, through its refraction copy, not the copy added over the background
// again: a grey background seen through it, with no environment to reflect, stays about grey.
TEST_F(BaselinesTest, ClearGlassOverAGreyBackgroundStaysGrey)
{
    Scene& scene = GetScene();
    scene.GetFloorEnabledParameter()->SetValueNoUndo(false);
    scene.GetGlowEnabledParameter()->SetValueNoUndo(false);
    SetPlainBackground(glm::vec3(0.5f));
    scene.GetEnvironmentColorParameter()->GetTexture()->GetFileNameParameter()->SetValue(QString());
    scene.GetEnvironmentIntensityParameter()->SetValueNoUndo(0.0f);
    AddSphere("glass", AddMaterial("clear", Glass(glm::vec3(1.0f))), glm::vec3(0.0f), 1.0f);
    SetCamera(glm::vec3(0.0f), 6.0f, 0.0f);
    scene.GetRoot().UpdateWorldMatrices();
    MakeRenderer();
    const QImage image = RenderFrame();
    EXPECT_TRUE(PixelNear(image, 160, 120, QColor(128, 128, 128), 12));
}

// The document may have its ground shadow before its renderer (a file loaded before its view is shown), and a renderer
// may be given a new GL context: either way the floor at the foot of a box is darker than far from it.
TEST_F(BaselinesTest, TheShadowIsShownByALaterRendererAndAfterANewContext)
{
    Scene& scene = GetScene();
    SetPlainBackground(glm::vec3(1.0f));
    AddBox("box", AddMaterial("white", Diffuse(glm::vec3(1.0f))), glm::vec3(-1.0f, -1.0f, 0.0f),
           glm::vec3(1.0f, 1.0f, 2.0f));
    scene.GetRoot().UpdateWorldMatrices();
    BuildRayCasting(scene);
    scene.LockScene(SceneModificationReadOnly);
    scene.calcShadow();
    scene.UnlockScene(SceneModificationReadOnly);
    ASSERT_TRUE(scene.IsShadowValid());
    SetCamera(glm::vec3(0.0f), 10.0f, 45.0f);
    MakeRenderer();
    for (const bool newContext : {false, true}) {
        SCOPED_TRACE(newContext);
        if (newContext) {
            m_pRenderer->destroyGL();
            delete m_pRenderer->createFramebufferObject(QSize(320, 240));
        }
        const QImage image = RenderFrame();
        const auto floorAt = [&](const glm::vec2& point) {
            const glm::vec4 clip = m_pRenderer->GetCameraBlock().viewProjection * glm::vec4(point, 0.0f, 1.0f);
            const glm::vec2 ndc = glm::vec2(clip) / clip.w;
            return image.pixelColor(int((ndc.x * 0.5f + 0.5f) * 320.0f), int((0.5f - ndc.y * 0.5f) * 240.0f));
        };
        const QColor foot = floorAt(glm::vec2(0.0f, -1.1f));
        const QColor away = floorAt(glm::vec2(3.5f, -3.5f));
        EXPECT_LT(foot.red() + 30, away.red()) << foot.red() << " " << away.red();
    }
}
