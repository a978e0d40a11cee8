/*
 * Attaches a render context to a scene that already holds its default material, its floor material
 * and one created material, then reads each one's reflectance texture name to see which were
 * prepared. A name of 0 means no texture, and the helper also gives 0 for a material without a
 * first layer.
 */
#include "GlTest.h"

#include "materials/MaterialImpl.h"
#include "materials/MaterialLayerImpl.h"
#include "materials/MaterialManager.h"
#include "scene/Scene.h"

#include "TestDocument.h"

#include <QOpenGLExtraFunctions>

#include <gtest/gtest.h>

namespace {

class SceneMaterialsGl : public GlTest
{
protected:
    void SetUp() override
    {
        // First: the application's start-up checks the graphics driver with a context of its own.
        ASSERT_TRUE(TestApplicationContext());
        GlTest::SetUp();
    }
};

GLuint ReflectanceTexture(MaterialImpl* material)
{
    MaterialLayerImpl* layer = material->GetLayerImpl(0);
    return layer ? layer->GetReflectanceTexture() : 0;
}

} // namespace

TEST_F(SceneMaterialsGl, AttachingAContextPreparesTheDefaultAndTheListedMaterials)
{
    TestDocument document;
    Scene& scene = document.GetSceneImpl();
    auto& materials = *qobject_cast<MaterialManager*>(scene.GetMaterialManager());
    // Created while the scene has no render context yet, so attaching one has to go through the
    // materials already listed.
    materials.CreateMaterial(QStringLiteral("Shiny"));

    scene.SetRenderContext(Context(), false);
    EXPECT_NE(ReflectanceTexture(materials.GetDefaultMaterial()), 0u);
    EXPECT_NE(ReflectanceTexture(materials.GetMaterialImpl(1)), 0u);
    EXPECT_EQ(ReflectanceTexture(materials.GetFloorMaterial()), 0u) << "the floor has no specular part";
    EXPECT_EQ(Gl()->glGetError(), GLenum(GL_NO_ERROR));
}
