#include "GlTest.h"

#include "materials/MaterialLayerImpl.h"
#include "materials/MaterialRenderState.h"
#include "materials/textures/TextureImpl.h"
#include "render/DrawChunk.h"
#include "render/MaterialProgram.h"
#include "render/MaterialProgramCache.h"
#include "render/RenderState.h"
#include "scene/Geometry.h"

#include "LogCapture.h"
#include "RecordingOwner.h"
#include "TestDocument.h"

#include "IApplicationContext.h"
#include "IBooleanParameter.h"
#include "IColorParameter.h"
#include "IImageManager.h"
#include "IScalarParameter.h"

#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int Side = 8;

using Rgba = std::array<uint8_t, 4>;

// Where nothing is drawn, or a fragment is discarded.
const glm::vec4 Clear(0.2f, 0.2f, 0.2f, 0.2f);

TextureImpl& TextureOf(IColorParameter* parameter)
{
    return *static_cast<TextureImpl*>(parameter->GetTexture());
}

} // namespace

// Real layers drawn through BeginLayerProgram with the variants of the context's cache, on a geometry's uploaded
// draw chunks, under the scene's environment.
class MaterialLayerDrawGl : public GlTest
{
protected:
    void SetUp() override
    {
        // First: the application's start-up checks the graphics driver with a context of its own.
        IApplicationContext* context = TestApplicationContext();
        m_pImages = context ? context->GetImageManager() : nullptr;
        ASSERT_TRUE(m_pImages);
        GlTest::SetUp();
        if (IsSkipped())
            return;
        m_cache = std::make_shared<MaterialProgramCache>();
        Context()->SetMaterialProgramCache(m_cache);
        m_document = std::make_unique<TestDocument>();
        Scene& scene = Document();
        scene.GetFloorEnabledParameter()->SetValueNoUndo(false);
        scene.GetEnvironmentColorParameter()->SetValueNoUndo(glm::vec4(1.0f));
        scene.GetEnvironmentIntensityParameter()->SetValueNoUndo(100.0f);
        SetEnvironment(nullptr);
    }

    void TearDown() override
    {
        m_document.reset();
        // Queues its variants while the context lives.
        m_cache.reset();
        if (Context()) {
            for (GLuint texture : m_textures)
                Context()->DeleteTextureLater(texture);
        }
        GlTest::TearDown();
    }

    Scene& Document() { return m_document->GetSceneImpl(); }

    // The scene's environment picture (null: no file, which lights white) and its cube maps, as a renderer's
    // context hand-over builds them.
    void SetEnvironment(std::shared_ptr<IImage> picture)
    {
        TextureOf(Document().GetEnvironmentColorParameter()).SetImage(std::move(picture));
        Document().SetRenderContext(Context(), false);
    }

    // Red above the horizon, blue below.
    std::shared_ptr<IImage> Sky()
    {
        std::shared_ptr<IImage> picture = m_pImages->CreateImage(16, 8, IImage::RGB, IImage::Float);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 16; ++x)
                picture->SetPixel(x, y, y < 4 ? glm::vec4(1, 0, 0, 1) : glm::vec4(0, 0, 1, 1));
        }
        return picture;
    }

    std::shared_ptr<IImage> Texel(const glm::vec4& colour)
    {
        std::shared_ptr<IImage> picture = m_pImages->CreateImage(1, 1, IImage::RGBA, IImage::Byte);
        picture->SetPixel(0, 0, colour);
        return picture;
    }

    // A one-texel GL texture the test owns, as the renderer's lightmap and noise textures are.
    GLuint GlTexel(const Rgba& texel)
    {
        GLuint texture = 0;
        Gl()->glGenTextures(1, &texture);
        Gl()->glBindTexture(GL_TEXTURE_2D, texture);
        Gl()->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        Gl()->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        Gl()->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel.data());
        Gl()->glBindTexture(GL_TEXTURE_2D, 0);
        m_textures.push_back(texture);
        return texture;
    }

    // The plane z = 0 filling clip space, every normal along z, UV sets 0 and 3 at (0.5, 0.5).
    static void MakeQuad(Geometry& geometry, float normalZ)
    {
        const glm::vec3 normal(0, 0, normalZ);
        geometry.SetVertices({{{-1, -1, 0}, normal}, {{1, -1, 0}, normal}, {{1, 1, 0}, normal}, {{-1, 1, 0}, normal}});
        geometry.SetIndices({0, 1, 2, 0, 2, 3});
        const std::vector<glm::vec2> centre(4, glm::vec2(0.5f));
        geometry.SetUVSet(0, centre);
        geometry.SetUVSet(3, centre);
    }

    // The state a renderer fills for an unmoved object seen from above.
    sRenderState State()
    {
        sRenderState state;
        state.gl = Context()->GetFunctions();
        state.scene = &Document();
        state.cameraPosition = glm::vec3(0, 0, 5);
        return state;
    }

    // Draws the geometry's chunks with the layer's program as a geometry's pass does.
    void Draw(MaterialProgram* program, const sRenderState& state, MaterialLayerImpl& layer, const Geometry& geometry)
    {
        ASSERT_NE(program, nullptr);
        QOpenGLExtraFunctions* gl = Context()->GetFunctions();
        ASSERT_TRUE(BeginLayerProgram(program, state, &layer));
        for (const sDrawChunk& chunk : geometry.GetDrawChunks()) {
            ASSERT_TRUE(chunk.BindTriangles(gl));
            program->SetGeometryAttributes(chunk);
            chunk.DrawTriangles(gl);
        }
        program->End();
        UnbindDrawChunkBuffers(gl);
        EXPECT_EQ(Gl()->glGetError(), GLenum(GL_NO_ERROR));
    }

    Rgba Pixel(int x, int y)
    {
        Rgba pixel = {};
        Gl()->glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        return pixel;
    }

    GLint Integer(GLenum name)
    {
        GLint value = -1;
        Gl()->glGetIntegerv(name, &value);
        return value;
    }

    IImageManager* m_pImages = nullptr;
    RecordingOwner m_owner;
    std::shared_ptr<MaterialProgramCache> m_cache; // the renderer's, set on the context
    std::unique_ptr<TestDocument> m_document;
    std::vector<GLuint> m_textures;
};

TEST_F(MaterialLayerDrawGl, ProbesShowWhatEachLayerDraws)
{
    struct sPixel
    {
        int x;
        int y;
        glm::vec4 expected;
    };
    struct sProbe
    {
        const char* name;
        float normalZ;
        bool sky;        // else the white fallback environment
        bool floor;      // the scene's floor on, with a clip plane in the state
        GLuint lightmap; // 0: the plain variant
        uint64_t mask;   // what the layer's variant must hold
        std::function<void(MaterialLayerImpl&)> setUp;
        std::vector<sPixel> pixels;
        float tolerance; // in 1/255
    };
    const glm::vec4 diffuse(0.8f, 0.6f, 0.4f, 1.0f);
    const auto centre = [](const glm::vec4& expected) { return std::vector<sPixel>{{Side / 2, Side / 2, expected}}; };
    const auto diffuseOnly = [](const glm::vec4& colour) {
        return [colour](MaterialLayerImpl& layer) {
            layer.GetSpecularEnabledParameter()->SetValue(false);
            layer.GetDiffuseColorParameter()->SetValue(colour);
        };
    };
    const uint64_t lit = ProgramFeatureDiffuse;
    const sProbe probes[] = {
        {"EmissiveOnlyShowsItsColour", 1, false, false, 0, ProgramFeatureEmissive,
         [](MaterialLayerImpl& layer) {
             layer.GetDiffuseEnabledParameter()->SetValue(false);
             layer.GetSpecularEnabledParameter()->SetValue(false);
             layer.GetEmissiveEnabledParameter()->SetValue(true);
             layer.GetEmissiveLevelParameter()->SetValue(100.0f);
             layer.GetEmissiveColorParameter()->SetValue(glm::vec4(0.2f, 0.4f, 0.6f, 1.0f));
         },
         centre(glm::vec4(0.2f, 0.4f, 0.6f, 0.0f)), 1},
        {"DiffuseUnderTheWhiteFallback", 1, false, false, 0, lit, diffuseOnly(diffuse), centre(diffuse), 2},
        // The cube maps hold the environment by negated direction; the shader reads them at -N. The convolution
        // spreads a little light across the horizon.
        {"FacingUpSeesTheSky", 1, true, false, 0, lit, diffuseOnly(glm::vec4(1.0f)), centre({1, 0, 0, 1}), 4},
        {"FacingDownSeesTheGround", -1, true, false, 0, lit, diffuseOnly(glm::vec4(1.0f)), centre({0, 0, 1, 1}), 4},
        {"LightmapScalesTheColour", 1, false, false, GlTexel({128, 0, 0, 255}), lit | ProgramFeatureLightmap,
         diffuseOnly(diffuse), centre(glm::vec4(glm::vec3(diffuse) * (128.0f / 255.0f), 1.0f)), 2},
        {"ClipPlaneDiscardsTheNegativeSide",
         1,
         false,
         true,
         0,
         lit | ProgramFeatureClipPlane,
         diffuseOnly(diffuse),
         {{Side / 4, Side / 2, Clear}, {3 * Side / 4, Side / 2, diffuse}},
         2},
    };

    QOpenGLFramebufferObject target(Side, Side);
    ASSERT_TRUE(target.bind());
    Gl()->glViewport(0, 0, Side, Side);
    Gl()->glDisable(GL_DEPTH_TEST);
    Gl()->glDisable(GL_BLEND);
    Gl()->glDisable(GL_CULL_FACE);
    LogCapture log;
    for (const sProbe& probe : probes) {
        SCOPED_TRACE(probe.name);
        SetEnvironment(probe.sky ? Sky() : nullptr);
        Document().GetFloorEnabledParameter()->SetValueNoUndo(probe.floor);
        Geometry geometry(nullptr, QStringLiteral("quad"));
        MakeQuad(geometry, probe.normalZ);
        geometry.SetRenderContext(Context(), probe.lightmap != 0);
        MaterialLayerImpl layer(&m_owner);
        probe.setUp(layer);
        layer.PrepareRenderData(Context(), &Document());
        sRenderState state = State();
        state.lightmapTexture = probe.lightmap;
        if (probe.floor)
            state.clipPlane = glm::vec4(1, 0, 0, 0);
        MaterialProgram* program = probe.lightmap ? layer.GetLightmapProgram(Context()) : layer.GetProgram(Context());
        ASSERT_NE(program, nullptr);
        EXPECT_EQ(program->GetMask(), probe.mask);
        Gl()->glClearColor(Clear.r, Clear.g, Clear.b, Clear.a);
        Gl()->glClear(GL_COLOR_BUFFER_BIT);

        Draw(program, state, layer, geometry);

        for (const sPixel& pixel : probe.pixels) {
            const Rgba value = Pixel(pixel.x, pixel.y);
            for (int channel = 0; channel < 4; ++channel)
                EXPECT_NEAR(value[channel], 255.0f * pixel.expected[channel], probe.tolerance)
                    << "pixel " << pixel.x << "," << pixel.y << " channel " << channel;
        }
    }
    EXPECT_TRUE(log.Captured().filter("ERROR").isEmpty()) << log.Captured().join("\n").toStdString();
    target.release();
}

TEST_F(MaterialLayerDrawGl, TheCalloutVariantTintsItsPictureAndDiscardsClearTexels)
{
    struct sRow
    {
        const char* name;
        glm::vec4 texel;
        glm::vec4 expected;
    };
    const glm::vec4 tint(0.5f, 1.0f, 1.0f, 1.0f);
    const sRow rows[] = {
        {"TintsItsPicture", {0.4f, 0.6f, 0.8f, 1.0f}, {0.2f, 0.6f, 0.8f, 1.0f}},
        {"DiscardsClearTexels", {1.0f, 1.0f, 1.0f, 0.0f}, Clear},
    };
    MaterialProgram* program = m_cache->GetProgram(Context(), MakeSimpleProgramMask(true));
    ASSERT_NE(program, nullptr);
    QOpenGLFramebufferObject target(Side, Side);
    ASSERT_TRUE(target.bind());
    Gl()->glViewport(0, 0, Side, Side);
    Gl()->glDisable(GL_BLEND);
    // aP and aTC0 interleaved, as a callout's label buffer holds them.
    const float corners[4][5] = {{-1, -1, 0, 0, 0}, {1, -1, 0, 1, 0}, {1, 1, 0, 1, 1}, {-1, 1, 0, 0, 1}};
    GLuint buffer = 0;
    Gl()->glGenBuffers(1, &buffer);
    Gl()->glBindBuffer(GL_ARRAY_BUFFER, buffer);
    Gl()->glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        MaterialLayerImpl layer(&m_owner);
        TextureImpl& picture = TextureOf(layer.GetDiffuseColorParameter());
        picture.SetImage(Texel(row.texel));
        picture.UpdateGLTexture(Context());
        Gl()->glClearColor(Clear.r, Clear.g, Clear.b, Clear.a);
        Gl()->glClear(GL_COLOR_BUFFER_BIT);

        ASSERT_TRUE(program->BeginSimple(glm::mat4(1.0f), picture.GetMaterialTexture(), tint));
        program->SetSimpleAttributes(20);
        Gl()->glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        program->End();

        const Rgba value = Pixel(Side / 2, Side / 2);
        for (int channel = 0; channel < 4; ++channel)
            EXPECT_NEAR(value[channel], 255.0f * row.expected[channel], 1.0f) << "channel " << channel;
    }
    Gl()->glBindBuffer(GL_ARRAY_BUFFER, 0);
    Context()->DeleteBufferLater(buffer);
    target.release();
}
