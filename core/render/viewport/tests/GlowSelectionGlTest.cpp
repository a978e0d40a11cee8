#include "ViewportTestSupport.h"

#include "ImageComparison.h"

#include "LogCapture.h"
#include "TestDocument.h"

#include "app/Application.h"
#include "render/viewport/RenderTarget.h"
#include "scene/animation/Skeleton.h"
#include "scene/camera/Camera.h"
#include "scene/Geometry.h"
#include "scene/MeshNode.h"
#include "scene/parameters/SceneLockGuard.h"

#include "IBooleanParameter.h"
#include "IColorParameter.h"
#include "IEnumParameter.h"
#include "IImage.h"
#include "IMaterial.h"
#include "IMaterialLayer.h"
#include "IMaterialManager.h"
#include "IScalarParameter.h"

#include <QOpenGLExtraFunctions>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

// A path of the clone, which the build writes (mivo_path_definitions).
extern const char MIVO_VIEWPORT_BASELINES[];

namespace {

constexpr float CameraDistance = 25.0f; // the default camera's
const QColor Black(0, 0, 0);

// The square from (-half, -half) to (half, half) in z = 0: two triangles sharing the diagonal from corner 0 to 2.
void MakeQuad(Geometry& geometry, float half)
{
    const glm::vec3 normal(0, 0, 1);
    geometry.SetVertices({{{-half, -half, 0}, normal},
                          {{half, -half, 0}, normal},
                          {{half, half, 0}, normal},
                          {{-half, half, 0}, normal}});
    geometry.SetIndices({0, 1, 2, 0, 2, 3});
}

bool IsGreenRim(const QColor& pixel)
{
    return pixel.green() > 32 && pixel.green() > 3 * pixel.red() && pixel.blue() == 0;
}

bool IsLit(const QImage& image, const QPoint& at)
{
    // A one-pixel line may fall beside the point it passes by rounding.
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const QColor pixel = image.pixelColor(at.x() + dx, at.y() + dy);
            if (pixel.red() > 200 && pixel.green() > 200 && pixel.blue() > 200)
                return true;
        }
    }
    return false;
}

} // namespace

// Shapes facing the default camera on a black plain background without floor.
class GlowSelectionTest : public ViewportTest
{
protected:
    void SetUp() override
    {
        // First: the application's start-up checks the graphics driver with a context of its own. Its image
        // manager makes the off-screen pictures.
        TestApplicationContext();
        ViewportTest::SetUp();
        if (IsSkipped())
            return;
        SetUpScene();
    }

    void SetUpScene()
    {
        Scene& scene = GetScene();
        scene.GetFloorEnabledParameter()->SetValueNoUndo(false);
        scene.GetBackgroundModeParameter()->SetValueNoUndo(BackgroundPlain);
        scene.GetBackgroundColorParameter()->SetValueNoUndo(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
        scene.GetGlowEnabledParameter()->SetValueNoUndo(false);
    }

    // A mesh node at the camera's target whose XY plane faces the camera.
    MeshNode& AddFacingNode()
    {
        auto* node = static_cast<MeshNode*>(GetScene().GetRoot().CreateChildNode(QStringLiteral("shape"),
                                                                                 SceneElementMeshNode, true));
        Place(*node, glm::vec3(0.0f));
        return *node;
    }

    // Moves the node along the camera's axes, as a drag does: under a transform lock.
    void Place(MeshNode& node, const glm::vec3& offset)
    {
        const glm::mat4 facing = GetScene().GetCameraImpl().GetWorldMatrix() *
                                 glm::translate(glm::mat4(1.0f), offset + glm::vec3(0.0f, 0.0f, -CameraDistance));
        SceneLockGuard lock(&GetScene(), SceneModificationTransform);
        node.SetLocalMatrix(facing);
    }

    // An emissive-only, double-sided geometry of the node.
    Geometry& AddEmissive(MeshNode& node, const glm::vec3& colour, float level)
    {
        IMaterial* material = GetScene().GetMaterialManager()->CreateMaterial(QStringLiteral("light"));
        material->GetDoubleSidedParameter()->SetValueNoUndo(true);
        IMaterialLayer* layer = material->GetLayer(0);
        layer->GetDiffuseEnabledParameter()->SetValueNoUndo(false);
        layer->GetSpecularEnabledParameter()->SetValueNoUndo(false);
        layer->GetEmissiveEnabledParameter()->SetValueNoUndo(true);
        layer->GetEmissiveColorParameter()->SetValueNoUndo(glm::vec4(colour, 1.0f));
        layer->GetEmissiveLevelParameter()->SetValueNoUndo(level);
        material->UpdateLayers();
        return *static_cast<Geometry*>(node.AddGeometry(material));
    }

    // The pixel (top row 0) where a point of the node lands.
    QPoint ToPixel(MeshNode& node, const glm::vec3& point)
    {
        const glm::vec4 clip =
            m_pRenderer->GetCameraBlock().viewProjection * node.GetWorldMatrix() * glm::vec4(point, 1.0f);
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        return QPoint(int(std::floor((ndc.x * 0.5f + 0.5f) * 320.0f)), int(std::floor((0.5f - ndc.y * 0.5f) * 240.0f)));
    }

    // A render target's colour, top row first.
    QImage ReadTarget(eRenderTarget role)
    {
        const RenderTarget& target = m_pRenderer->GetRenderTarget(role);
        QImage image(target.GetWidth(), target.GetHeight(), QImage::Format_RGBA8888);
        GLint bound = 0;
        Gl()->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        Gl()->glBindFramebuffer(GL_FRAMEBUFFER, target.GetFramebuffer());
        Gl()->glPixelStorei(GL_PACK_ALIGNMENT, 1);
        Gl()->glReadPixels(0, 0, image.width(), image.height(), GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
        Gl()->glPixelStorei(GL_PACK_ALIGNMENT, 4);
        Gl()->glBindFramebuffer(GL_FRAMEBUFFER, GLuint(bound));
        return image.mirrored();
    }

    // The finished picture of a restarted accumulation.
    QImage RenderAccumulated()
    {
        m_pRenderer->Invalidate();
        RenderFrames(15);
        return RenderFrame();
    }

    // The geometry's wireframe alone on black, after a frame gave it its GL buffers and the camera.
    QImage DrawWireframe(Geometry& geometry)
    {
        RenderFrame();
        m_pFramebuffer->bind();
        Gl()->glViewport(0, 0, 320, 240);
        Gl()->glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        Gl()->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Gl()->glDisable(GL_DEPTH_TEST);
        Gl()->glDisable(GL_BLEND);
        m_pRenderer->DrawGeometryWireframe(&geometry);
        EXPECT_EQ(Gl()->glGetError(), GLenum(GL_NO_ERROR));
        QImage image = m_pFramebuffer->toImage(true).convertToFormat(QImage::Format_RGBA8888);
        m_pFramebuffer->release();
        return image;
    }
};

TEST_F(GlowSelectionTest, GlowBrightensBesideABrightSphereAndOffLeavesTheAccumulation)
{
    MeshNode& node = AddFacingNode();
    MakeSphere(AddEmissive(node, glm::vec3(1.0f), 400.0f), false);
    MakeRenderer();
    const QPoint centre = ToPixel(node, glm::vec3(0.0f));
    const QPoint edge = ToPixel(node, glm::vec3(1.0f, 0.0f, 0.0f));
    ASSERT_GT(edge.x() - centre.x(), 6);
    const QPoint beside(edge.x() + 6, centre.y());
    const QPoint otherSide(2 * centre.x() - edge.x() - 6, centre.y());

    GetScene().GetGlowEnabledParameter()->SetValueNoUndo(true);
    const QImage glowing = RenderAccumulated();
    EXPECT_TRUE(PixelNear(glowing, centre.x(), centre.y(), QColor(255, 255, 255)));
    for (const QPoint& at : {beside, otherSide}) {
        const QColor pixel = glowing.pixelColor(at);
        EXPECT_GT(pixel.red(), 8) << at.x() << "," << at.y();
        EXPECT_EQ(pixel.red(), pixel.blue()) << at.x() << "," << at.y();
    }

    // A threshold that would cut the picture with the glow on leaves it whole with the glow off.
    GetScene().GetGlowEnabledParameter()->SetValueNoUndo(false);
    GetScene().GetGlowThresholdParameter()->SetValueNoUndo(50.0f);
    const QImage plain = RenderAccumulated();
    for (const QPoint& at : {beside, otherSide})
        EXPECT_TRUE(PixelNear(plain, at.x(), at.y(), Black));
    const QImage accumulation = ReadTarget(eRenderTarget::Accumulation);
    ASSERT_EQ(accumulation.size(), plain.size());
    int differing = 0;
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            if ((plain.pixel(x, y) & 0xFFFFFF) != (accumulation.pixel(x, y) & 0xFFFFFF))
                ++differing;
        }
    }
    EXPECT_EQ(differing, 0);
}

TEST_F(GlowSelectionTest, ASelectedGeometryGetsAGreenRimInTheViewOnly)
{
    MeshNode& node = AddFacingNode();
    Geometry& quad = AddEmissive(node, glm::vec3(0.2f, 0.4f, 0.6f), 100.0f);
    MakeQuad(quad, 2.0f);
    MakeRenderer();
    const QImage before = RenderAccumulated();
    GetScene().SetSelection({&quad}, SelectionReplace);
    const QImage selected = RenderFrame();

    const QPoint centre = ToPixel(node, glm::vec3(0.0f));
    const QPoint left = ToPixel(node, glm::vec3(-2.0f, 0.0f, 0.0f));
    const QPoint top = ToPixel(node, glm::vec3(0.0f, 2.0f, 0.0f));
    const QPoint rim[] = {
        {left.x() - 2, centre.y()}, {2 * centre.x() - left.x() + 2, centre.y()}, {centre.x(), top.y() - 2}};
    const QPoint inside[] = {centre, {left.x() + 3, centre.y()}, {centre.x(), top.y() + 3}};
    for (const QPoint& at : rim) {
        EXPECT_TRUE(PixelNear(before, at.x(), at.y(), Black));
        EXPECT_TRUE(IsGreenRim(selected.pixelColor(at))) << at.x() << "," << at.y();
    }
    for (const QPoint& at : inside)
        EXPECT_EQ(selected.pixel(at), before.pixel(at)) << at.x() << "," << at.y();

    LogCapture log;
    const std::shared_ptr<IImage> picture = m_pRenderer->RenderImage(320, 240);
    ASSERT_TRUE(picture) << log.Captured().join("\n").toStdString();
    for (const QPoint& at : rim)
        EXPECT_EQ(picture->GetPixelRGB(at.x(), at.y()), glm::vec3(0.0f)) << at.x() << "," << at.y();
    // The view gets its rim back once the picture is done.
    const QColor again = RenderFrame().pixelColor(rim[0]);
    EXPECT_TRUE(IsGreenRim(again)) << again.red() << "," << again.green() << "," << again.blue();
}

TEST_F(GlowSelectionTest, TheRimFollowsASelectedNodeThatMoves)
{
    MeshNode& node = AddFacingNode();
    Geometry& quad = AddEmissive(node, glm::vec3(0.2f, 0.4f, 0.6f), 100.0f);
    MakeQuad(quad, 2.0f);
    MakeRenderer();
    GetScene().SetSelection({&quad}, SelectionReplace);
    RenderAccumulated();
    const QPoint centre = ToPixel(node, glm::vec3(0.0f));
    const QPoint left = ToPixel(node, glm::vec3(-2.0f, 0.0f, 0.0f));
    const QPoint oldRim(left.x() - 2, centre.y());
    EXPECT_TRUE(IsGreenRim(RenderFrame().pixelColor(oldRim)));

    Place(node, glm::vec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(m_pRenderer->GetAccumulatedFrames(), 0u);
    const QImage moved = RenderAccumulated();
    const QPoint newLeft = ToPixel(node, glm::vec3(-2.0f, 0.0f, 0.0f));
    ASSERT_GT(newLeft.x() - left.x(), 8);
    EXPECT_TRUE(PixelNear(moved, oldRim.x(), oldRim.y(), Black));
    EXPECT_TRUE(IsGreenRim(moved.pixelColor(newLeft.x() - 2, centre.y())));
}

TEST_F(GlowSelectionTest, WireframeDrawsTheEdgesAndDiagonalOfPlainAndPosedQuads)
{
    MeshNode& node = AddFacingNode();
    Geometry& quad = AddEmissive(node, glm::vec3(0.0f), 100.0f);
    MakeQuad(quad, 2.0f);
    MakeRenderer();
    struct sCase
    {
        const char* name;
        glm::vec3 shift; // of the posed vertices, in the node's plane
    };
    const sCase cases[] = {{"Plain", glm::vec3(0.0f)}, {"Posed", glm::vec3(1.0f, 0.5f, 0.0f)}};
    for (const sCase& test : cases) {
        SCOPED_TRACE(test.name);
        if (test.shift != glm::vec3(0.0f)) {
            auto* skeleton =
                static_cast<Skeleton*>(node.CreateSkeleton("rig", {"root"}, {glm::mat4(1.0f)}, {glm::mat4(1.0f)}));
            skeleton->SetLocalMatrix(0, glm::translate(glm::mat4(1.0f), test.shift));
            skeleton->Update(0.0f);
            sVertexSkinning whole;
            whole.weights[0] = 1.0f;
            quad.SetSkin(std::vector<sVertexSkinning>(4, whole), glm::mat4(1.0f), skeleton);
            ASSERT_TRUE(quad.IsSkinned());
        }
        const QImage image = DrawWireframe(quad);
        const auto at = [&](float x, float y) { return ToPixel(node, glm::vec3(x, y, 0.0f) + test.shift); };
        // The four edges and the diagonal from (-2, -2) to (2, 2), away from the corners.
        for (const QPoint& lit : {at(0.0f, -2.0f), at(2.0f, 0.0f), at(0.0f, 2.0f), at(-2.0f, 0.0f), at(0.5f, 0.5f)})
            EXPECT_TRUE(IsLit(image, lit)) << lit.x() << "," << lit.y();
        // Inside each triangle.
        for (const QPoint& dark : {at(1.0f, -1.0f), at(-1.0f, 1.0f)})
            EXPECT_TRUE(PixelNear(image, dark.x(), dark.y(), Black)) << dark.x() << "," << dark.y();
        if (test.shift != glm::vec3(0.0f)) {
            // The bind pose's left edge stays bare.
            const QPoint bindLeft = ToPixel(node, glm::vec3(-2.0f, -1.0f, 0.0f));
            EXPECT_TRUE(PixelNear(image, bindLeft.x(), bindLeft.y(), Black));
        }
    }
}

TEST_F(GlowSelectionTest, PicturesMatchTheirBaselines)
{
    struct sCase
    {
        const char* name;
        bool glow;
        bool posed; // the sphere's upper half on a second joint, moved and turned, and the sphere selected
        glm::vec3 colour;
    };
    const sCase cases[] = {
        {"glow", true, false, glm::vec3(1.0f, 0.6f, 0.2f)},
        {"skinned", false, true, glm::vec3(0.2f, 0.4f, 0.6f)},
    };
    for (const sCase& test : cases) {
        SCOPED_TRACE(test.name);
        m_pInstance = std::make_unique<CoreInstance>(static_cast<Application*>(QCoreApplication::instance()));
        SetUpScene();
        GetScene().GetGlowEnabledParameter()->SetValueNoUndo(test.glow);
        MeshNode& node = AddFacingNode();
        Geometry& sphere = AddEmissive(node, test.colour, test.glow ? 400.0f : 100.0f);
        // Inwards, as these baselines were made: an additive double-sided sphere facing out adds both halves.
        MakeSphere(sphere, false);
        if (test.posed) {
            auto* skeleton = static_cast<Skeleton*>(node.CreateSkeleton(
                "rig", {"base", "top"}, {glm::mat4(1.0f), glm::mat4(1.0f)}, {glm::mat4(1.0f), glm::mat4(1.0f)}));
            skeleton->SetLocalMatrix(1, glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(0.6f, 0.0f, 0.3f)),
                                                    glm::radians(30.0f), glm::vec3(0.0f, 1.0f, 0.0f)));
            skeleton->Update(0.0f);
            std::vector<sVertexSkinning> skin(sphere.GetVertexCount());
            for (size_t index = 0; index < skin.size(); ++index) {
                skin[index].joints[0] = sphere.Vertices()[index].position.y > 0.0f ? 1 : 0;
                skin[index].weights[0] = 1.0f;
            }
            sphere.SetSkin(skin, glm::mat4(1.0f), skeleton);
            GetScene().SetSelection({&sphere}, SelectionReplace);
        }
        MakeRenderer();
        // The rim alone: the edges the renderer shows by default would cover the selected sphere.
        m_pRenderer->SetWireframeShown(false);
        const QImage picture = RenderAccumulated();
        // The baselines are llvmpipe's; other rasterizers (softpipe in the fully unwound sanitizer suites) differ in
        // coverage.
        const std::string renderer = reinterpret_cast<const char*>(Gl()->glGetString(GL_RENDERER));
        if (renderer.find("llvmpipe") != std::string::npos) {
            const QString baseline =
                QString::fromUtf8(MIVO_VIEWPORT_BASELINES) + QStringLiteral("/%1.png").arg(test.name);
            EXPECT_TRUE(MatchesBaseline(picture, baseline));
        }
    }
}
