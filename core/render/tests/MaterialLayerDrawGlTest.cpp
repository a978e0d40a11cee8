/*
 * Draws material layers into an 8 by 8 framebuffer, or only begins or builds their programs, and
 * compares pixels, uniforms, texture bindings and feature masks with values worked out by hand. A
 * layer's path is to set its parameters, call PrepareRenderData, ask it for its plain or lightmap
 * program, fill an sRenderState, begin the program, then draw or read back, and End. The scene's
 * environment has to be handed to the render context before a lit layer is drawn. Tests start with
 * the floor off and a white environment.
 */
#include "GlTest.h"

#include "materials/MaterialImpl.h"
#include "materials/MaterialLayerImpl.h"
#include "materials/MaterialManager.h"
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

#include "ShaderVariants.h"

#include "IApplicationContext.h"
#include "IBooleanParameter.h"
#include "IColorParameter.h"
#include "IImageManager.h"
#include "IIndexOfRefraction.h"
#include "IModelLoader.h"
#include "IScalarParameter.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <vector>

namespace {

// Even, so no pixel centre falls on the middle line x = 0, where one of the probes cuts the quad.
constexpr int Side = 8;

using Rgba = std::array<uint8_t, 4>;

// Where nothing is drawn, or a fragment is discarded.
const glm::vec4 Clear(0.2f, 0.2f, 0.2f, 0.2f);

// The parameter must have a texture and that texture must be a TextureImpl: the cast does not
// check it.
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
        // A missing application context becomes a null image manager, so one assert covers both.
        m_pImages = context ? context->GetImageManager() : nullptr;
        ASSERT_TRUE(m_pImages);
        GlTest::SetUp();
        if (IsSkipped())
            return;
        // Set on the context before the scene or a layer is given it, as they are handed the
        // context and not the cache.
        m_cache = std::make_shared<MaterialProgramCache>();
        Context()->SetMaterialProgramCache(m_cache);
        m_document = std::make_unique<TestDocument>();
        Scene& scene = Document();
        // Fixed values in place of the document's own: under white at 100 a diffuse layer shows
        // just its own colour, which the probes rely on.
        scene.GetFloorEnabledParameter()->SetValueNoUndo(false);
        scene.GetEnvironmentColorParameter()->SetValueNoUndo(glm::vec4(1.0f));
        scene.GetEnvironmentIntensityParameter()->SetValueNoUndo(100.0f);
        // Comes last, so that the hand-over to the context takes in the values set above.
        SetEnvironment(nullptr);
    }

    void TearDown() override
    {
        // The document goes first, while the cache and the render context that its GL objects were
        // made under are still there.
        m_document.reset();
        // Queues its variants while the context lives.
        m_cache.reset();
        // Null when SetUp stopped early, at its first assert or at a skip; no textures were made
        // then.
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
        // The hand-over comes after the picture is set, since it is what builds the cube maps from
        // it.
        Document().SetRenderContext(Context(), false);
    }

    // Red above the horizon, blue below.
    std::shared_ptr<IImage> Sky()
    {
        std::shared_ptr<IImage> picture = m_pImages->CreateImage(16, 8, IImage::RGB, IImage::Float);
        // Rows count from the top, so y from 0 to 3 is the half above the horizon.
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 16; ++x)
                picture->SetPixel(x, y, y < 4 ? glm::vec4(1, 0, 0, 1) : glm::vec4(0, 0, 1, 1));
        }
        return picture;
    }

    std::shared_ptr<IImage> Texel(const glm::vec4& colour)
    {
        // Bytes round a colour to steps of 1/255. The alpha is kept, which the test of clear
        // texels needs.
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
        // The default minification filter wants mipmaps. With a single level the texture would be
        // incomplete and would sample as black.
        Gl()->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        Gl()->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        Gl()->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel.data());
        Gl()->glBindTexture(GL_TEXTURE_2D, 0);
        // TearDown queues the name for deletion, so callers do not delete it.
        m_textures.push_back(texture);
        return texture;
    }

    // The plane z = 0 filling clip space, every normal along z, UV sets 0 and 3 at (0.5, 0.5).
    static void MakeQuad(Geometry& geometry, float normalZ)
    {
        // Only the normal turns with normalZ. Corners and winding stay, so a quad lit from below
        // still covers the same pixels.
        const glm::vec3 normal(0, 0, normalZ);
        geometry.SetVertices({{{-1, -1, 0}, normal}, {{1, -1, 0}, normal}, {{1, 1, 0}, normal}, {{-1, 1, 0}, normal}});
        geometry.SetIndices({0, 1, 2, 0, 2, 3});
        // The same UV at each corner keeps a texture lookup constant over the whole quad.
        const std::vector<glm::vec2> centre(4, glm::vec2(0.5f));
        geometry.SetUVSet(0, centre);
        geometry.SetUVSet(3, centre);
    }

    // The state a renderer fills for an unmoved object seen from above.
    sRenderState State()
    {
        // Matrices stay as sRenderState makes them; a test that needs others, or textures and a
        // clip plane, sets them on the returned copy.
        sRenderState state;
        state.gl = Context()->GetFunctions();
        state.scene = &Document();
        state.cameraPosition = glm::vec3(0, 0, 5);
        return state;
    }

    // Draws the geometry's chunks with the layer's program as a geometry's pass does.
    void Draw(MaterialProgram* program, const sRenderState& state, MaterialLayerImpl& layer, const Geometry& geometry)
    {
        // A failed assert returns from this helper only. The calling test goes on to its pixel
        // checks.
        ASSERT_NE(program, nullptr);
        QOpenGLExtraFunctions* gl = Context()->GetFunctions();
        // The program, its uniforms and its textures are set once for the layer, while buffers and
        // attributes follow for each chunk.
        ASSERT_TRUE(BeginLayerProgram(program, state, &layer));
        for (const sDrawChunk& chunk : geometry.GetDrawChunks()) {
            // Binding comes before SetGeometryAttributes, because an attribute pointer refers to
            // the array buffer bound when it is set.
            ASSERT_TRUE(chunk.BindTriangles(gl));
            program->SetGeometryAttributes(chunk);
            chunk.DrawTriangles(gl);
        }
        // The program ends and the buffers are unbound here, so that the next draw inherits
        // neither.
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
        // Stays -1 when GL rejects the name, so a failed query does not pass for a 0.
        GLint value = -1;
        Gl()->glGetIntegerv(name, &value);
        return value;
    }

    // The uniform's first count floats, -99 where nothing was read.
    std::vector<float> UniformFloats(GLuint program, const char* name, size_t count)
    {
        // GL writes the whole uniform, not count floats. Sixteen hold a mat4, the largest of the
        // float types, so the write stays within the vector whatever the type.
        std::vector<float> values(16, -99.0f);
        const GLint location = Gl()->glGetUniformLocation(program, name);
        EXPECT_GE(location, 0) << name;
        if (location >= 0)
            Gl()->glGetUniformfv(program, location, values.data());
        values.resize(count);
        return values;
    }

    // Borrowed from the application context; null only when SetUp failed.
    IImageManager* m_pImages = nullptr;
    // The layers are given its address. They are locals of the tests, so they are gone before it.
    RecordingOwner m_owner;
    std::shared_ptr<MaterialProgramCache> m_cache; // the renderer's, set on the context
    std::unique_ptr<TestDocument> m_document;
    // The names made by GlTexel.
    std::vector<GLuint> m_textures;
};

// Each row draws one quad with one layer and compares single pixels. A new row needs the exact
// mask of its variant, not just a part of it.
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
        // Captures the colour by value, as the function runs later in the loop, when the argument
        // is gone. Specular is off so that no reflection adds to the colour.
        return [colour](MaterialLayerImpl& layer) {
            layer.GetSpecularEnabledParameter()->SetValue(false);
            layer.GetDiffuseColorParameter()->SetValue(colour);
        };
    };
    const uint64_t lit = ProgramFeatureDiffuse;
    // The lightmap row's texel has 128 in red and 0 in green and blue, yet all three colours are
    // expected to be scaled by 128 / 255: only its red counts. The diffuse red of 0.8, or 204,
    // becomes about 102.4. The texel is made while the table is built, so the GL context must be
    // current by then.
    const sProbe probes[] = {
        {"EmissiveOnlyShowsItsColour", 1, false, false, 0, ProgramFeatureEmissive,
         [](MaterialLayerImpl& layer) {
             layer.GetDiffuseEnabledParameter()->SetValue(false);
             layer.GetSpecularEnabledParameter()->SetValue(false);
             layer.GetEmissiveEnabledParameter()->SetValue(true);
             // At level 100 the colour comes through unscaled. The alpha is expected to be 0,
             // since nothing but emission is drawn.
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
    // With these off a pixel holds the shader's output as it is. Blending could mix the emissive
    // row's alpha of 0 with the background, for example.
    Gl()->glDisable(GL_DEPTH_TEST);
    Gl()->glDisable(GL_BLEND);
    Gl()->glDisable(GL_CULL_FACE);
    LogCapture log;
    for (const sProbe& probe : probes) {
        SCOPED_TRACE(probe.name);
        // Set for each row, null included, or a row would inherit the sky of the one before.
        SetEnvironment(probe.sky ? Sky() : nullptr);
        // Goes before the program is asked for, because the row with the floor on expects the clip
        // plane in its mask.
        Document().GetFloorEnabledParameter()->SetValueNoUndo(probe.floor);
        Geometry geometry(nullptr, QStringLiteral("quad"));
        MakeQuad(geometry, probe.normalZ);
        geometry.SetRenderContext(Context(), probe.lightmap != 0);
        MaterialLayerImpl layer(&m_owner);
        probe.setUp(layer);
        // Follows setUp, so that what it prepares comes from the row's values.
        layer.PrepareRenderData(Context(), &Document());
        sRenderState state = State();
        state.lightmapTexture = probe.lightmap;
        // The plane keeps points where x is not negative. Column 2 has its centre at 2.5 / 4 - 1 =
        // -0.375 and is discarded, column 6 at 0.625 is drawn.
        if (probe.floor)
            state.clipPlane = glm::vec4(1, 0, 0, 0);
        MaterialProgram* program = probe.lightmap ? layer.GetLightmapProgram(Context()) : layer.GetProgram(Context());
        ASSERT_NE(program, nullptr);
        EXPECT_EQ(program->GetMask(), probe.mask);
        // A value of 51 in all four channels matches no drawn colour of the table, so a quad that
        // is not drawn at all fails its row.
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
    // One capture spans all rows, so an error line logged by any of them fails the test here.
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
    // Texel times tint: red gives 0.4 * 0.5 = 0.2 and the other channels are multiplied by 1. The
    // clear texel is white with alpha 0; as blending is off, only a discard can leave the
    // background in its place.
    const sRow rows[] = {
        {"TintsItsPicture", {0.4f, 0.6f, 0.8f, 1.0f}, {0.2f, 0.6f, 0.8f, 1.0f}},
        {"DiscardsClearTexels", {1.0f, 1.0f, 1.0f, 0.0f}, Clear},
    };
    // Taken straight from the cache, not from a layer. One program serves both rows, since only
    // the picture changes.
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
    // Stays bound through the loop, as the attribute pointers set for each row refer to it.
    Gl()->glBindBuffer(GL_ARRAY_BUFFER, buffer);
    Gl()->glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        MaterialLayerImpl layer(&m_owner);
        TextureImpl& picture = TextureOf(layer.GetDiffuseColorParameter());
        picture.SetImage(Texel(row.texel));
        // Called by hand because PrepareRenderData is not used in this test.
        picture.UpdateGLTexture(Context());
        Gl()->glClearColor(Clear.r, Clear.g, Clear.b, Clear.a);
        Gl()->glClear(GL_COLOR_BUFFER_BIT);

        ASSERT_TRUE(program->BeginSimple(glm::mat4(1.0f), picture.GetMaterialTexture(), tint));
        // The stride in bytes: three floats of position and two of UV, 5 * 4 = 20.
        program->SetSimpleAttributes(20);
        // The fan over corners 0 to 3 makes the triangles 0, 1, 2 and 0, 2, 3, which fill the
        // target.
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

// Nothing is drawn: the test begins a program, asks GL what is bound and uploaded, and asks again
// after End.
TEST_F(MaterialLayerDrawGl, ASpecularLayerBindsItsUnitsInOrderAndEndReleasesThem)
{
    SetEnvironment(Sky());
    MaterialLayerImpl layer(&m_owner);
    layer.GetRoughnessParameter()->SetValue(50.0f);
    TextureOf(layer.GetDiffuseColorParameter()).SetImage(Texel(glm::vec4(0.5f)));
    auto& roughness = static_cast<TextureScalarParameterImpl&>(*layer.GetRoughnessParameter()).GetTextureImpl();
    roughness.SetImage(Texel(glm::vec4(0.5f)));
    // The table below reads the GL names of the layer's textures, so they must have been made by
    // then.
    layer.PrepareRenderData(Context(), &Document());
    MaterialProgram* program = layer.GetLightmapProgram(Context());
    ASSERT_NE(program, nullptr);
    ASSERT_NE(program->GetProgram(), 0u);
    const uint64_t features = ProgramFeatureDiffuse | ProgramFeatureDiffuseTexture | ProgramFeatureSpecular |
                              ProgramFeatureRoughness | ProgramFeatureRoughnessTexture | ProgramFeatureLightmap;
    // Compares only the listed bits, as the variant may hold more features than these.
    EXPECT_EQ(program->GetMask() & features, features);
    sRenderState state = State();
    // The five texels are alike, but each call makes a new name, and the names are what is
    // compared.
    state.noiseTexture = GlTexel({1, 2, 3, 4});
    state.floorReflectionTexture = GlTexel({1, 2, 3, 4});
    state.groundShadowTexture = GlTexel({1, 2, 3, 4});
    state.lightmapTexture = GlTexel({1, 2, 3, 4});
    state.refractionCopyTexture = GlTexel({1, 2, 3, 4});
    const TextureImpl& environment = TextureOf(Document().GetEnvironmentColorParameter());
    struct sBinding
    {
        const char* sampler;
        GLenum target;
        GLuint texture;
    };
    // The variant reads neither the floor's textures nor the refraction copy: they take no unit.
    const sBinding bound[] = {
        {"uDEnT", GL_TEXTURE_CUBE_MAP, environment.GetGLTexture()},
        {"uEnT", GL_TEXTURE_CUBE_MAP, environment.GetGLCubeTexture()},
        {"uDT", GL_TEXTURE_2D, TextureOf(layer.GetDiffuseColorParameter()).GetGLTexture()},
        {"uRoT", GL_TEXTURE_2D, roughness.GetGLTexture()},
        {"uRfT", GL_TEXTURE_2D, layer.GetReflectanceTexture()},
        {"uNoT", GL_TEXTURE_2D, state.noiseTexture},
        {"uLMT", GL_TEXTURE_2D, state.lightmapTexture},
    };
    // A model whose normal matrix is no transpose of itself.
    const glm::mat3 rotation(glm::vec3(0, 1, 0), glm::vec3(-1, 0, 0), glm::vec3(0, 0, 1));
    const glm::mat3 scale(glm::vec3(2, 0, 0), glm::vec3(0, 4, 0), glm::vec3(0, 0, 8));
    state.modelMatrix = glm::mat4(rotation * scale);
    // The model scales by 2, 4 and 8 and then turns a quarter about z. Its inverse, column by
    // column, is 0, -0.25, 0, 0.5, 0, 0, 0, 0, 0.125. An upload transposed by mistake would swap
    // -0.25 and 0.5 and be noticed.
    const glm::mat3 normalMatrix = glm::inverse(rotation * scale);
    // Changed after PrepareRenderData and after the program was chosen: BeginLayerProgram must
    // upload the values the layer has at that moment.
    layer.GetDiffuseColorParameter()->SetValue(glm::vec4(0.8f, 0.6f, 0.4f, 1.0f));
    layer.GetTransmissionParameter()->SetValue(glm::vec4(0.3f, 0.5f, 0.7f, 1.0f));
    // Drops an error left by the set-up, so the check after the begin speaks for the uploads
    // alone.
    Gl()->glGetError();

    ASSERT_TRUE(BeginLayerProgram(program, state, &layer));

    EXPECT_EQ(Gl()->glGetError(), GLenum(GL_NO_ERROR)) << "every upload matches its uniform's type";
    const GLuint name = program->GetProgram();
    // The place in the table is the expected unit, from uDEnT on unit 0 to uLMT on unit 6, so the
    // order of the rows matters.
    for (size_t unit = 0; unit < std::size(bound); ++unit) {
        const sBinding& binding = bound[unit];
        SCOPED_TRACE(binding.sampler);
        ASSERT_NE(binding.texture, 0u);
        // Stays -1 and fails the comparison if the program has no such sampler.
        GLint sampler = -1;
        Gl()->glGetUniformiv(name, Gl()->glGetUniformLocation(name, binding.sampler), &sampler);
        EXPECT_EQ(sampler, GLint(unit));
        // GL answers binding queries for the active unit, which has separate bindings for 2D and
        // cube textures.
        Gl()->glActiveTexture(GL_TEXTURE0 + GLenum(unit));
        const bool cube = binding.target == GL_TEXTURE_CUBE_MAP;
        EXPECT_EQ(GLuint(Integer(cube ? GL_TEXTURE_BINDING_CUBE_MAP : GL_TEXTURE_BINDING_2D)), binding.texture);
    }
    // Leaves unit 7 active, so the check after End shows that End itself goes back to unit 0.
    Gl()->glActiveTexture(GL_TEXTURE0 + GLenum(std::size(bound)));
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), 0) << "one unit past the last";
    const std::vector<float> normal(glm::value_ptr(normalMatrix), glm::value_ptr(normalMatrix) + 9);
    const std::vector<float> actualNormal = UniformFloats(name, "uNM", 9);
    for (size_t i = 0; i < normal.size(); ++i)
        EXPECT_NEAR(actualNormal[i], normal[i], 1e-5f) << "uNM " << i;
    EXPECT_EQ(UniformFloats(name, "uDC", 4), (std::vector<float>{0.8f, 0.6f, 0.4f, 1.0f}));
    const std::vector<float> transmission = UniformFloats(name, "uTC", 4);
    EXPECT_EQ(std::vector<float>(transmission.begin(), transmission.begin() + 3),
              (std::vector<float>{0.3f, 0.5f, 0.7f}));
    // The fourth float is not the alpha of 1 but the luminance of the transmission colour, here
    // about 0.4719.
    EXPECT_NEAR(transmission[3], 0.212671f * 0.3f + 0.71516f * 0.5f + 0.072169f * 0.7f, 1e-6f);

    program->End();

    // The program and the active unit are checked before the loop below, which moves the active
    // unit itself.
    EXPECT_EQ(Integer(GL_CURRENT_PROGRAM), 0);
    EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    // Goes through every unit a program may use, not just the seven bound above.
    for (GLuint unit = 0; unit < GLuint(MaterialProgram::MaxTextureUnits); ++unit) {
        Gl()->glActiveTexture(GL_TEXTURE0 + unit);
        EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), 0) << "unit " << unit;
        EXPECT_EQ(Integer(GL_TEXTURE_BINDING_CUBE_MAP), 0) << "unit " << unit;
    }
    // The loop has left the last unit active; later GL code may count on unit 0.
    Gl()->glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(Gl()->glGetError(), GLenum(GL_NO_ERROR));
}

// The vec4[3] and vec2 uniforms only the floor's and a refracting layer's variants have.
TEST_F(MaterialLayerDrawGl, TheFloorAndRefractionMappingsReadBackFromTheirVariants)
{
    MaterialLayerImpl glass(&m_owner);
    glass.GetDiffuseEnabledParameter()->SetValue(false);
    glass.GetTransmissionParameter()->SetValue(glm::vec4(1.0f));
    // Expected back as 0.75, the second float of uEta; the first is 1 / 1.5, about 0.667, from the
    // index of refraction.
    glass.GetRefractionLevelParameter()->SetValue(75.0f);
    glass.GetIndexOfRefraction()->GetNParameter()->SetValue(1.5f);
    MaterialLayerImpl& floor =
        *static_cast<MaterialImpl*>(GetFloorMaterial(Document().GetMaterialManager()))->GetLayerImpl(0);
    // The floor's row expects the specular feature next to the floor's own.
    floor.SpecularEnabled().SetValueNoUndo(true);
    // A view that only moves the camera: its translation drops out, leaving the projection's rows.
    sRenderState state = State();
    state.viewMatrix = glm::translate(glm::mat4(1.0f), glm::vec3(-5.0f, -6.0f, -7.0f));
    // A right angle and an aspect of 1 give 1 / tan(45 degrees) = 1 for x and y, so the factors of
    // 0.5 below come from the mapping alone. Near 1 and far 100 give the depth translation -2 *
    // 100 * 1 / (100 - 1) = -200 / 99, about -2.02.
    state.projectionMatrix = glm::perspective(glm::radians(90.0f), 1.0f, 1.0f, 100.0f);
    const float depthTranslation = -200.0f / 99.0f;
    struct sUniform
    {
        const char* name;
        std::vector<float> expected;
    };
    struct sRow
    {
        const char* name;
        MaterialLayerImpl& layer;
        uint64_t feature;
        std::vector<sUniform> uniforms;
    };
    // The mappings take clip space from -1..1 to 0..1: x becomes 0.5 * x + 0.5 * w, and with w =
    // -z this is the refraction row (0.5, 0, -0.5, 0). The floor's rows carry z with the opposite
    // sign. The third row holds the factor for w and, in its last place, the depth translation.
    const sRow rows[] = {
        {"Refraction",
         glass,
         ProgramFeatureRefraction,
         {{"uEta", {1.0f / 1.5f, 0.75f}},
          {"uRfrM[0]", {0.5f, 0.0f, -0.5f, 0.0f}},
          {"uRfrM[1]", {0.0f, 0.5f, -0.5f, 0.0f}},
          {"uRfrM[2]", {0.0f, 0.0f, -1.0f, depthTranslation}}}},
        {"Floor",
         floor,
         ProgramFeatureFloor | ProgramFeatureSpecular,
         {{"uFRM[0]", {0.5f, 0.0f, 0.5f, 0.0f}},
          {"uFRM[1]", {0.0f, 0.5f, 0.5f, 0.0f}},
          {"uFRM[2]", {0.0f, 0.0f, 1.0f, depthTranslation}}}},
    };
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        row.layer.PrepareRenderData(Context(), &Document());
        MaterialProgram* program = row.layer.GetProgram(Context());
        ASSERT_NE(program, nullptr);
        EXPECT_EQ(program->GetMask() & row.feature, row.feature);
        // Clears an error from building the program, so the next check covers the begin only.
        Gl()->glGetError();

        ASSERT_TRUE(BeginLayerProgram(program, state, &row.layer));

        EXPECT_EQ(Gl()->glGetError(), GLenum(GL_NO_ERROR));
        for (const sUniform& uniform : row.uniforms) {
            const std::vector<float> actual = UniformFloats(program->GetProgram(), uniform.name, 4);
            // Four floats are read for each uniform, but uEta has two: only the expected ones are
            // compared, and the others keep their -99.
            for (size_t i = 0; i < uniform.expected.size(); ++i)
                EXPECT_NEAR(actual[i], uniform.expected[i], 1e-5f) << uniform.name << " " << i;
        }
        program->End();
    }
}

// Each shipped library material's layers and the floor's, with the floor on and off, each also lightmapped and
// skinned, build without an error line; the validator test checks the same masks (MaterialValidatorMasks).
TEST_F(MaterialLayerDrawGl, TheLibraryMaterialsAndTheFloorBuildTheirVariants)
{
    Scene& scene = Document();
    // The cast gives null for another kind of manager, and the assert then stops the test before
    // the pointer is used.
    auto* manager = qobject_cast<MaterialManager*>(scene.GetMaterialManager());
    ASSERT_TRUE(manager);
    const QString folder = TestApplicationContext()->GetResourcesFolder().filePath(QStringLiteral("Library/Materials"));
    std::vector<std::unique_ptr<MaterialImpl>> materials;
    QDirIterator files(folder, {QStringLiteral("*.mivoMaterial")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        // LoadFromXml gets only the file's bytes, so the name and the folder travel in this
        // context.
        sModelLoadingContext context;
        context.fileName = file.fileName();
        context.folder = QFileInfo(file.fileName()).absolutePath();
        materials.push_back(std::make_unique<MaterialImpl>(manager, QStringLiteral("Library")));
        // A material that fails to load is reported and stays in the list, and the test goes on to
        // the next file.
        EXPECT_TRUE(materials.back()->LoadFromXml(file.readAll(), context)) << file.fileName().toStdString();
    }
    // A missing or nearly empty folder gives no error while iterating. Without this the test would
    // pass having checked little more than the floor.
    ASSERT_GE(materials.size(), 5u);
    // Plain pointers: `materials` owns the loaded ones and must outlive this list, while the
    // floor's comes from the manager.
    std::vector<MaterialImpl*> all{static_cast<MaterialImpl*>(GetFloorMaterial(manager))};
    for (const std::unique_ptr<MaterialImpl>& material : materials)
        all.push_back(material.get());

    // Layers may share a mask; the set makes each variant build once.
    std::set<uint64_t> masks;
    for (const bool floorEnabled : {false, true}) {
        // Set before the masks are asked for, since they are worked out from the scene.
        scene.GetFloorEnabledParameter()->SetValueNoUndo(floorEnabled);
        for (MaterialImpl* material : all) {
            for (size_t index = 0; index < material->GetLayerCount(); ++index) {
                const uint64_t mask = material->GetLayerImpl(index)->GetProgramMask(&scene);
                // Lightmap and skinning are added one at a time, never together, so a layer gives
                // at most three masks for each floor setting, six in all.
                masks.insert({mask, mask | ProgramFeatureLightmap, mask | ProgramFeatureSkinning});
            }
        }
    }

    const std::vector<uint64_t> validated = MaterialValidatorMasks();
    for (const uint64_t mask : masks) {
        SCOPED_TRACE(testing::Message() << "mask 0x" << std::hex << mask);
        // A mask missing from the validator's list is reported but still built below, so one run
        // shows both kinds of failure.
        EXPECT_NE(std::find(validated.begin(), validated.end(), mask), validated.end()) << "not validated";
        // A fresh capture for each mask ties an error line to the variant that caused it.
        LogCapture log;
        // Built directly and not through the cache, so each mask is compiled here; the program is
        // given up at the end of the pass.
        const std::unique_ptr<MaterialProgram> program = MaterialProgram::Build(Context(), mask);
        EXPECT_NE(program->GetProgram(), 0u);
        EXPECT_TRUE(log.Captured().filter("ERROR").isEmpty()) << log.Captured().join("\n").toStdString();
    }
}
