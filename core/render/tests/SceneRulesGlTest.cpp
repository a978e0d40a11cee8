/*
 * Checks which scene parameter changes make the background and environment textures stale. Each
 * table row starts with both textures freshly uploaded, reports one parameter id to the scene and
 * reads the up-to-date flags back. A texture the row marks must have lost its flags, and an
 * unmarked one must have kept them.
 */
#include "GlTest.h"

#include "materials/textures/TextureColorParameterImpl.h"
#include "materials/textures/TextureImpl.h"
#include "scene/Scene.h"

#include "TestDocument.h"

#include "IApplicationContext.h"
#include "IImageManager.h"
#include "ParameterIds.h"

#include <gtest/gtest.h>

namespace {

class SceneRulesGl : public GlTest
{
protected:
    void SetUp() override
    {
        // First: the application's start-up checks the graphics driver with a context of its own.
        IApplicationContext* context = TestApplicationContext();
        // A null context ends up as a null image manager, so the one assertion below covers both.
        m_pImages = context ? context->GetImageManager() : nullptr;
        ASSERT_TRUE(m_pImages);
        GlTest::SetUp();
    }

    TextureImpl& Texture(IColorParameter* parameter)
    {
        // The cast is unchecked: the parameter passed in must really be a
        // TextureColorParameterImpl.
        return static_cast<TextureColorParameterImpl*>(parameter)->GetTextureImpl();
    }

    // Both GL forms built, so that both up-to-date flags are set.
    void Upload(TextureImpl& texture)
    {
        texture.SetImage(m_pImages->CreateImage(8, 4, IImage::RGB, IImage::Float));
        texture.UpdateGLTexture(Context());
        texture.UpdateEnvironmentCubeMap(0.0f, glm::mat4(1.0f), Context());
        ASSERT_TRUE(texture.IsGLTextureUpToDate() && texture.IsCubeTextureUpToDate());
    }

    static bool UpToDate(const TextureImpl& texture)
    {
        EXPECT_EQ(texture.IsGLTextureUpToDate(), texture.IsCubeTextureUpToDate()) << "both flags go together";
        return texture.IsGLTextureUpToDate();
    }

    IImageManager* m_pImages = nullptr;
};

} // namespace

TEST_F(SceneRulesGl, BlurAndOrientationChangesRebuildTheirTextures)
{
    namespace Ids = ParameterIds;
    struct sRow
    {
        int id;
        bool background;
        bool environment;
    };
    const sRow rows[] = {
        {Ids::SceneBackgroundBlur, true, false},
        {Ids::SceneEnvironmentBlur, false, true},
        {Ids::SceneEnvironmentVerticalOffset, true, true},
        {Ids::SceneEnvironmentHorizontalRotation, true, true},
        {Ids::SceneEnvironmentVerticalRotation, true, true},
        {Ids::SceneEnvironmentIntensity, false, false},
    };
    TestDocument document;
    Scene& scene = document.GetSceneImpl();
    TextureImpl& background = Texture(scene.GetBackgroundColorParameter());
    TextureImpl& environment = Texture(scene.GetEnvironmentColorParameter());
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.id);
        // Uploaded anew for each row, because an earlier row may have cleared the flags. The
        // intensity row expects both textures to stay up to date, yet it follows a rotation row
        // that makes both stale.
        Upload(background);
        Upload(environment);
        scene.OnParameterChanged(row.id);
        // The flags are the inverse of the row: SceneBackgroundBlur with {true, false} needs a
        // stale background and an environment that is still up to date.
        EXPECT_EQ(UpToDate(background), !row.background);
        EXPECT_EQ(UpToDate(environment), !row.environment);
    }
}
