#include "GlTest.h"

#include "materials/MaterialLayerImpl.h"
#include "render/MaterialProgram.h"
#include "render/RenderContext.h"

#include "RecordingOwner.h"
#include "TestDocument.h"

#include "IApplicationContext.h"
#include "IBooleanParameter.h"
#include "IColorParameter.h"
#include "IImageManager.h"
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
        m_pImages = context ? context->GetImageManager() : nullptr;
        ASSERT_TRUE(m_pImages);
        GlTest::SetUp();
    }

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
        Context()->DeletePending();
        return !Gl()->glIsTexture(name);
    }

    IImageManager* m_pImages = nullptr;
    RecordingOwner m_owner;
};

} // namespace

TEST_F(MaterialLayerGl, TheReflectanceTableIsOneRowOrOneRowPerThicknessWithAMap)
{
    MaterialLayerImpl layer(&m_owner);
    layer.PrepareRenderData(Context(), nullptr);
    ExpectTable(layer.GetReflectanceTexture(), 1);

    layer.GetThinFilmEnabledParameter()->SetValue(true);
    auto& thickness = static_cast<TextureScalarParameterImpl&>(*layer.GetThinFilmThicknessParameter());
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

    layer.GetRoughnessParameter()->SetValue(50.0f);
    EXPECT_EQ(layer.GetReflectanceTexture(), table);

    layer.GetReflection90Parameter()->SetValue(glm::vec4(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(layer.GetReflectanceTexture(), 0u);
    EXPECT_TRUE(IsDeleted(table));

    // Without the specular part no table is made.
    layer.GetSpecularEnabledParameter()->SetValue(false);
    layer.PrepareRenderData(Context(), nullptr);
    EXPECT_EQ(layer.GetReflectanceTexture(), 0u);
    layer.GetSpecularEnabledParameter()->SetValue(true);
    layer.PrepareRenderData(Context(), nullptr);
    const GLuint rebuilt = layer.GetReflectanceTexture();
    EXPECT_NE(rebuilt, 0u);
    EXPECT_EQ(layer.GetProgram(Context()), nullptr);
}

// The program pointers are the renderer's cache's to fill; the test plants them.
struct MaterialLayerTestAccess
{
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
    layer.PrepareRenderData(Context(), nullptr);
    EXPECT_EQ(layer.GetProgram(Context()), &program) << "the same mask keeps its variants";
    EXPECT_EQ(layer.GetLightmapProgram(Context()), &program);
    EXPECT_EQ(layer.GetSkinnedProgram(Context()), &program);

    layer.GetSpecularEnabledParameter()->SetValue(false);
    layer.PrepareRenderData(Context(), nullptr);
    EXPECT_EQ(layer.GetPreparedProgramMask(), uint64_t(ProgramFeatureDiffuse));
    EXPECT_EQ(layer.GetProgram(Context()), nullptr);
    EXPECT_EQ(layer.GetLightmapProgram(Context()), nullptr);
    EXPECT_EQ(layer.GetSkinnedProgram(Context()), nullptr);
}

TEST_F(MaterialLayerGl, ADeletedLayerQueuesItsTableAndOneOutlivingItsContextDropsIt)
{
    auto layer = std::make_unique<MaterialLayerImpl>(&m_owner);
    layer->PrepareRenderData(Context(), nullptr);
    const GLuint table = layer->GetReflectanceTexture();
    layer.reset();
    EXPECT_TRUE(IsDeleted(table));

    layer = std::make_unique<MaterialLayerImpl>(&m_owner);
    {
        RenderContext gone(QOpenGLContext::currentContext());
        layer->PrepareRenderData(&gone, nullptr);
        EXPECT_NE(layer->GetReflectanceTexture(), 0u);
    }
    // The sanitizer build checks that nothing is queued on the dead context: the name is just forgotten.
    layer->GetReflectionParameter()->SetValue(glm::vec4(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(layer->GetReflectanceTexture(), 0u);
    layer->PrepareRenderData(Context(), nullptr);
    EXPECT_NE(layer->GetReflectanceTexture(), 0u);
    layer.reset();
}
