/*
 * Runs a material layer against a live GL context and checks what it leaves ready for drawing: the
 * reflectance table, the prepared feature mask, the program variants and the inputs a program is
 * begun with. The usual path is to edit parameters, call PrepareRenderData and read the getters;
 * the mask and a new table come from that preparation, not from the edit. Names the layer gives up
 * are queued on the render context, so a test of deletion has to flush the queue before it asks
 * GL. Some tests end the render context early to check that the layer can outlive it.
 */
#include "GlTest.h"

#include "materials/MaterialLayerImpl.h"
#include "materials/textures/TextureImpl.h"
#include "render/MaterialProgram.h"
#include "render/MaterialProgramCache.h"
#include "render/RenderContext.h"

#include "LogCapture.h"
#include "RecordingOwner.h"
#include "TestDocument.h"

#include "IApplicationContext.h"
#include "IBooleanParameter.h"
#include "IColorParameter.h"
#include "IImageManager.h"
#include "IIndexOfRefraction.h"
#include "IScalarParameter.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFunctions_1_5>

#include <memory>

namespace {

class MaterialLayerGl : public GlTest
{
protected:
    void SetUp() override
    {
        // First: the application's start-up checks the graphics driver with a context of its own.
        IApplicationContext* context = TestApplicationContext();
        // With no application context the pointer stays null and the assertion below ends the
        // set-up. googletest then skips the test body, so no test has to check the manager again.
        m_pImages = context ? context->GetImageManager() : nullptr;
        ASSERT_TRUE(m_pImages);
        GlTest::SetUp();
    }

    // Reads level 0 of whatever is bound to GL_TEXTURE_2D on the active unit, so the caller must
    // bind first. The current context has to offer the desktop 1.5 functions.
    GLint Level0(GLenum parameter)
    {
        GLint value = 0;
        auto* desktop = QOpenGLContext::currentContext()->versionFunctions<QOpenGLFunctions_1_5>();
        desktop->glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, parameter, &value);
        return value;
    }

    GLint Parameter(GLenum parameter)
    {
        GLint value = 0;
        Gl()->glGetTexParameteriv(GL_TEXTURE_2D, parameter, &value);
        return value;
    }

    // A zero name ends this helper but not the calling test. The height is the number of rows: 1
    // without a thickness map, 128 with one. GL_LINEAR for minification means one level is enough,
    // and clamping keeps the filter from mixing the two ends of a row or column. The closing error
    // check also covers the queries above it.
    void ExpectTable(GLuint texture, int height)
    {
        ASSERT_NE(texture, 0u);
        Gl()->glBindTexture(GL_TEXTURE_2D, texture);
        EXPECT_EQ(Level0(GL_TEXTURE_WIDTH), 64);
        EXPECT_EQ(Level0(GL_TEXTURE_HEIGHT), height);
        EXPECT_EQ(Level0(GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA8);
        EXPECT_EQ(Parameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
        EXPECT_EQ(Parameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
        EXPECT_EQ(Parameter(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
        EXPECT_EQ(Parameter(GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
        Gl()->glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(Gl()->glGetError(), GLenum(GL_NO_ERROR));
    }

    // Deletes what the layer queued, as the renderer does between frames.
    bool IsDeleted(GLuint name)
    {
        // Without this flush a released name would still be a texture, and a correct release would
        // look like a leak.
        Context()->DeletePending();
        return !Gl()->glIsTexture(name);
    }

    // The cast is unchecked: pass a parameter that has a texture, and one that TextureImpl
    // implements.
    static TextureImpl& TextureOf(IColorParameter* parameter)
    {
        return *static_cast<TextureImpl*>(parameter->GetTexture());
    }

    IImageManager* m_pImages = nullptr;
    // A member of the fixture, so it outlives the layers that test bodies create with its address.
    RecordingOwner m_owner;
};

using ProgramGetter = MaterialProgram* (MaterialLayerImpl::*)(RenderContext*);
// One way of asking a layer for a program. The getter is a member pointer, so a single loop can
// run the same checks on the different getters.
struct sVariant
{
    const char* name;
    ProgramGetter getter;
    // Bits expected on top of the layer's prepared mask; 0 means the program's mask equals it.
    uint64_t features;
};
// Another row here also raises the cache size of 3 that two of the tests expect.
const sVariant Variants[] = {
    {"plain", &MaterialLayerImpl::GetProgram, 0},
    {"lightmap", &MaterialLayerImpl::GetLightmapProgram, ProgramFeatureLightmap},
    {"skinned", &MaterialLayerImpl::GetSkinnedProgram, ProgramFeatureSkinning},
};

} // namespace

TEST_F(MaterialLayerGl, TheReflectanceTableIsOneRowOrOneRowPerThicknessWithAMap)
{
    MaterialLayerImpl layer(&m_owner);
    layer.PrepareRenderData(Context(), nullptr);
    ExpectTable(layer.GetReflectanceTexture(), 1);

    layer.GetThinFilmEnabledParameter()->SetValue(true);
    auto& thickness = static_cast<TextureScalarParameterImpl&>(*layer.GetThinFilmThicknessParameter());
    // The picture's 4 by 4 size has no bearing on the table, which stays 64 wide and grows from 1
    // row to 128.
    thickness.GetTextureImpl().SetImage(m_pImages->CreateImage(4, 4, IImage::Gray, IImage::Byte));
    layer.PrepareRenderData(Context(), nullptr);
    ExpectTable(layer.GetReflectanceTexture(), 128);
    EXPECT_NE(thickness.GetTextureImpl().GetGLTexture(), 0u) << "the layer's textures go up too";
}

TEST_F(MaterialLayerGl, OnlyEditsTheTableDependsOnReleaseIt)
{
    MaterialLayerImpl layer(&m_owner);
    layer.PrepareRenderData(Context(), nullptr);
    const GLuint table = layer.GetReflectanceTexture();
    ASSERT_NE(table, 0u);

    // Nothing is prepared between this edit and the check, so a release followed by a rebuild
    // could not hide behind an unchanged result.
    layer.GetRoughnessParameter()->SetValue(50.0f);
    EXPECT_EQ(layer.GetReflectanceTexture(), table);

    // The edit itself drops the table: the getter gives 0 before another preparation. The old name
    // was kept in a local so that its deletion can still be checked.
    layer.GetReflection90Parameter()->SetValue(glm::vec4(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(layer.GetReflectanceTexture(), 0u);
    EXPECT_TRUE(IsDeleted(table));

    // Without the specular part no table is made.
    layer.GetSpecularEnabledParameter()->SetValue(false);
    layer.PrepareRenderData(Context(), nullptr);
    EXPECT_EQ(layer.GetReflectanceTexture(), 0u);
    // Switching the part back on and preparing again must bring a table back, so the 0 above came
    // from the switch and not from a layer that had stopped building.
    layer.GetSpecularEnabledParameter()->SetValue(true);
    layer.PrepareRenderData(Context(), nullptr);
    const GLuint rebuilt = layer.GetReflectanceTexture();
    EXPECT_NE(rebuilt, 0u);
    // The layer is prepared, but its context has no program cache, so there is nowhere to get a
    // program from.
    EXPECT_EQ(layer.GetProgram(Context()), nullptr);
}

// The program pointers are the renderer's cache's to fill; the test plants them.
struct MaterialLayerTestAccess
{
    // Writes the members directly, because the getters could fill them only from a cache. One
    // address serves all three, since the test asks just whether each pointer was kept or cleared.
    static void PlantPrograms(MaterialLayerImpl& layer, MaterialProgram* program)
    {
        layer.m_pProgram = program;
        layer.m_pLightmapProgram = program;
        layer.m_pSkinnedProgram = program;
    }
};

TEST_F(MaterialLayerGl, PreparingStoresTheMaskAndForgetsTheProgramsOfAnotherMask)
{
    MaterialLayerImpl layer(&m_owner);
    layer.PrepareRenderData(Context(), nullptr);
    EXPECT_EQ(layer.GetPreparedProgramMask(), ProgramFeatureDiffuse | ProgramFeatureSpecular);

    // Never built, never begun: only its address matters.
    MaterialProgram program(nullptr, 0);
    MaterialLayerTestAccess::PlantPrograms(layer, &program);
    // The second preparation arrives at the same mask, diffuse and specular, and must leave the
    // planted pointers alone.
    layer.PrepareRenderData(Context(), nullptr);
    EXPECT_EQ(layer.GetProgram(Context()), &program) << "the same mask keeps its variants";
    EXPECT_EQ(layer.GetLightmapProgram(Context()), &program);
    EXPECT_EQ(layer.GetSkinnedProgram(Context()), &program);

    // This takes the specular bit out of the mask, which makes the planted variants the wrong
    // ones.
    layer.GetSpecularEnabledParameter()->SetValue(false);
    layer.PrepareRenderData(Context(), nullptr);
    EXPECT_EQ(layer.GetPreparedProgramMask(), uint64_t(ProgramFeatureDiffuse));
    // The context has no cache to refill a cleared pointer from, so null proves that the old one
    // was forgotten.
    EXPECT_EQ(layer.GetProgram(Context()), nullptr);
    EXPECT_EQ(layer.GetLightmapProgram(Context()), nullptr);
    EXPECT_EQ(layer.GetSkinnedProgram(Context()), nullptr);
}

TEST_F(MaterialLayerGl, ADeletedLayerQueuesItsTableAndOneOutlivingItsContextDropsIt)
{
    auto layer = std::make_unique<MaterialLayerImpl>(&m_owner);
    layer->PrepareRenderData(Context(), nullptr);
    const GLuint table = layer->GetReflectanceTexture();
    // The destructor has to queue the table while the render context still exists; the check below
    // then flushes the queue.
    layer.reset();
    EXPECT_TRUE(IsDeleted(table));

    layer = std::make_unique<MaterialLayerImpl>(&m_owner);
    {
        // A second render context over the same GL context. Leaving the block ends the wrapper
        // alone, so GL calls remain possible afterwards.
        RenderContext gone(QOpenGLContext::currentContext());
        layer->PrepareRenderData(&gone, nullptr);
        EXPECT_NE(layer->GetReflectanceTexture(), 0u);
    }
    // The sanitizer build checks that nothing is queued on the dead context: the name is just forgotten.
    layer->GetReflectionParameter()->SetValue(glm::vec4(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(layer->GetReflectanceTexture(), 0u);
    // The layer is not tied to its first context: preparing it with another one makes a new table
    // there.
    layer->PrepareRenderData(Context(), nullptr);
    EXPECT_NE(layer->GetReflectanceTexture(), 0u);
    layer.reset();
}

TEST_F(MaterialLayerGl, TheProgramInputsCarryTheLayersValuesAndTexturesAndTheScenesEnvironment)
{
    MaterialLayerImpl layer(&m_owner);
    layer.GetMaskParameter()->SetValue(50.0f);
    layer.GetEmissiveColorParameter()->SetValue(glm::vec4(0.2f, 0.4f, 0.6f, 1.0f));
    layer.GetEmissiveLevelParameter()->SetValue(200.0f);
    layer.GetDiffuseColorParameter()->SetValue(glm::vec4(0.8f, 0.6f, 0.4f, 1.0f));
    layer.GetDiffuseOpacityParameter()->SetValue(50.0f);
    layer.GetTransmissionParameter()->SetValue(glm::vec4(0.3f, 0.5f, 0.7f, 1.0f));
    layer.GetRoughnessParameter()->SetValue(50.0f);
    layer.GetAnisotropyParameter()->SetValue(30.0f);
    layer.GetAnisotropyAngleParameter()->SetValue(90.0f);
    layer.GetBumpParameter()->SetValue(2.5f);
    layer.GetIndexOfRefraction()->GetNParameter()->SetValue(2.0f);
    layer.GetRefractionLevelParameter()->SetValue(150.0f);
    // Diffuse and emissive pictures; the emissive one then turned off.
    TextureImpl& diffuse = TextureOf(layer.GetDiffuseColorParameter());
    diffuse.SetImage(m_pImages->CreateImage(2, 2, IImage::RGB, IImage::Byte));
    TextureImpl& emissive = TextureOf(layer.GetEmissiveColorParameter());
    emissive.SetImage(m_pImages->CreateImage(2, 2, IImage::RGB, IImage::Byte));
    layer.PrepareRenderData(Context(), nullptr);
    // The emissive picture is uploaded while enabled and turned off afterwards, so the 0 expected
    // in its slot can come only from the switch and not from a missing upload.
    ASSERT_NE(emissive.GetGLTexture(), 0u);
    emissive.GetEnabledParameter()->SetValue(false);

    sLayerProgramInputs inputs;
    // The same inputs object is filled three times in this test, so a later call must overwrite
    // what an earlier one left.
    layer.GetProgramInputs(nullptr, inputs);
    const float mask = 0.5f;
    // Percentages become factors: mask 50 gives 0.5, and opacity 50 under that mask gives 0.25.
    const float opacity = 0.5f * mask;
    // Level 200 doubles the colour and the mask halves it, leaving (0.2, 0.4, 0.6). Both factors
    // are powers of two, so multiplying by them does not round and the exact comparison can hold.
    EXPECT_EQ(inputs.emissiveColor, glm::vec3(0.2f, 0.4f, 0.6f) * 2.0f * mask);
    // The colour is multiplied by its own alpha: (0.8, 0.6, 0.4) at 0.25 gives (0.2, 0.15, 0.1,
    // 0.25).
    EXPECT_EQ(inputs.diffuseColor, glm::vec4(glm::vec3(0.8f, 0.6f, 0.4f) * opacity, opacity));
    EXPECT_EQ(inputs.reflectionColor, glm::vec4(mask));
    // The fourth component is the weighted brightness of the colour, here about 0.472, and the
    // mask does not scale it.
    EXPECT_FLOAT_EQ(inputs.transmissionColor.w, 0.212671f * 0.3f + 0.71516f * 0.5f + 0.072169f * 0.7f);
    EXPECT_EQ(glm::vec3(inputs.transmissionColor), glm::vec3(0.3f, 0.5f, 0.7f));
    // Roughness and anisotropy are squared after the division by 100: 50 gives 0.5 and then 0.25,
    // 30 gives 0.3 and then 0.09.
    EXPECT_FLOAT_EQ(inputs.roughness, 0.25f);
    EXPECT_FLOAT_EQ(inputs.anisotropy, 0.09f);
    EXPECT_FLOAT_EQ(inputs.anisotropyAngleRadians, 90.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(inputs.bumpAmount, 2.5f);
    // The first number is one over the index of refraction, 1 / 2.0, and the second is the level,
    // 150 / 100.
    EXPECT_EQ(inputs.refraction, glm::vec2(0.5f, 1.5f));

    for (int slot = 0; slot < sLayerProgramInputs::LayerTextureCount; ++slot) {
        const GLuint expected = slot == sLayerProgramInputs::TextureDiffuse ? diffuse.GetGLTexture() : 0u;
        EXPECT_EQ(inputs.textures[slot].sampling.texture, expected) << "slot " << slot;
    }
    // Guards the loop above, which would also pass if the diffuse picture had no name and 0 were
    // compared with 0.
    EXPECT_NE(inputs.textures[sLayerProgramInputs::TextureDiffuse].sampling.texture, 0u);
    EXPECT_EQ(inputs.thickness.sampling.texture, 0u);
    EXPECT_EQ(inputs.reflectanceTexture, layer.GetReflectanceTexture());
    EXPECT_NE(inputs.reflectanceTexture, 0u);
    EXPECT_EQ(inputs.irradianceCubeMap, 0u) << "no scene, no environment";
    EXPECT_EQ(inputs.environmentCubeMap, 0u);
    EXPECT_EQ(inputs.environmentColor, glm::vec3(0.0f));

    TestDocument document;
    Scene& scene = document.GetSceneImpl();
    scene.GetEnvironmentColorParameter()->SetValueNoUndo(glm::vec4(0.5f, 0.25f, 1.0f, 1.0f));
    scene.GetEnvironmentIntensityParameter()->SetValueNoUndo(200.0f);
    layer.GetProgramInputs(&scene, inputs);
    // Intensity 200 doubles (0.5, 0.25, 1). The colour arrives although no environment picture has
    // been set.
    EXPECT_EQ(inputs.environmentColor, glm::vec3(1.0f, 0.5f, 2.0f));
    EXPECT_EQ(inputs.irradianceCubeMap, 0u) << "not uploaded yet";
    EXPECT_EQ(inputs.environmentCubeMap, 0u);

    TextureImpl& environment = TextureOf(scene.GetEnvironmentColorParameter());
    environment.SetImage(m_pImages->CreateImage(8, 4, IImage::RGB, IImage::Float));
    // The two cube maps are built by separate calls and kept under separate names: the irradiance
    // map is read through GetGLTexture, the environment map through GetGLCubeTexture.
    environment.UpdateIrradianceCubeMap(glm::mat4(1.0f), Context());
    environment.UpdateEnvironmentCubeMap(0.0f, glm::mat4(1.0f), Context());
    layer.GetProgramInputs(&scene, inputs);
    EXPECT_NE(inputs.irradianceCubeMap, 0u);
    EXPECT_EQ(inputs.irradianceCubeMap, environment.GetGLTexture());
    EXPECT_NE(inputs.environmentCubeMap, 0u);
    EXPECT_EQ(inputs.environmentCubeMap, environment.GetGLCubeTexture());
}

TEST_F(MaterialLayerGl, TheGettersHandOutTheContextsCacheVariantsOfThePreparedMask)
{
    // The variants need not compile for their pointers and masks to be checked.
    LogCapture log;
    MaterialLayerImpl layer(&m_owner);
    layer.PrepareRenderData(Context(), nullptr);
    for (const sVariant& variant : Variants) {
        EXPECT_EQ((layer.*variant.getter)(nullptr), nullptr) << variant.name;
        EXPECT_EQ((layer.*variant.getter)(Context()), nullptr) << variant.name << ": no cache";
    }

    const auto cache = std::make_shared<MaterialProgramCache>();
    Context()->SetMaterialProgramCache(cache);
    // The first pass runs with diffuse and specular, the second with diffuse alone, so the cache
    // grows from 0 to 3 and then to 6.
    for (const bool maskChanged : {false, true}) {
        if (maskChanged) {
            layer.GetSpecularEnabledParameter()->SetValue(false);
            layer.PrepareRenderData(Context(), nullptr);
            EXPECT_EQ(cache->GetSize(), 3u) << "the cache keeps the old mask's variants";
        }
        const uint64_t mask = layer.GetPreparedProgramMask();
        size_t size = cache->GetSize();
        for (const sVariant& variant : Variants) {
            SCOPED_TRACE(variant.name);
            MaterialProgram* program = (layer.*variant.getter)(Context());
            ASSERT_NE(program, nullptr);
            EXPECT_EQ(program->GetMask(), mask | variant.features);
            // The first request adds exactly one entry. The repeated request and the direct lookup
            // below must find that entry and add none.
            EXPECT_EQ(cache->GetSize(), ++size);
            EXPECT_EQ((layer.*variant.getter)(Context()), program);
            EXPECT_EQ(cache->GetProgram(Context(), mask | variant.features), program);
            EXPECT_EQ(cache->GetSize(), size);
        }
    }
    EXPECT_EQ(layer.GetPreparedProgramMask(), uint64_t(ProgramFeatureDiffuse));
}

TEST_F(MaterialLayerGl, AnotherContextsLayerReadsNoVariantOfTheClearedCache)
{
    LogCapture log;
    // Prepared for the new context, or drawn under it straight away.
    for (const bool prepare : {true, false}) {
        SCOPED_TRACE(prepare ? "prepared" : "not prepared");
        MaterialLayerImpl layer(&m_owner);
        {
            RenderContext old(QOpenGLContext::currentContext());
            const auto oldCache = std::make_shared<MaterialProgramCache>();
            old.SetMaterialProgramCache(oldCache);
            // Leaves the layer with a mask and, after the loop below, with three pointers into the
            // old cache. Clearing that cache makes the pointers stale while the mask stays valid.
            layer.PrepareRenderData(&old, nullptr);
            for (const sVariant& variant : Variants)
                ASSERT_NE((layer.*variant.getter)(&old), nullptr);
            // What the renderer does before its context goes.
            oldCache->Clear();
        }
        const auto cache = std::make_shared<MaterialProgramCache>();
        Context()->SetMaterialProgramCache(cache);
        // Without this step the mask is still the one from the old context, and the getters must
        // notice the change of context by themselves.
        if (prepare)
            layer.PrepareRenderData(Context(), nullptr);
        const uint64_t mask = layer.GetPreparedProgramMask();
        for (const sVariant& variant : Variants) {
            SCOPED_TRACE(variant.name);
            MaterialProgram* program = (layer.*variant.getter)(Context());
            ASSERT_NE(program, nullptr);
            // The sanitizer build reports a freed variant here.
            EXPECT_EQ(program->GetMask(), mask | variant.features);
            // Reading the mask alone could succeed by luck on stale memory, so the pointer must
            // also be the one the new cache holds.
            EXPECT_EQ(program, cache->GetProgram(Context(), mask | variant.features));
        }
        EXPECT_EQ(cache->GetSize(), 3u);
    }
}
