/*
 * Checks two things about scene textures: what a newly made scene starts with, and how a hit's
 * texture coordinate is turned into the one that is sampled. The first test reads the parameters
 * of a fresh document. The second needs no scene: it fills a texture with known values and
 * compares MapTexCoord with results worked out by hand.
 */
#include "materials/textures/TextureImpl.h"
#include "scene/raycast/TextureHit.h"

#include "RecordingOwner.h"
#include "TestDocument.h"

#include "IBooleanParameter.h"
#include "IColorParameter.h"
#include "IEnumParameter.h"
#include "IFileNameParameter.h"
#include "IScalarParameter.h"
#include "IVec2Parameter.h"

#include <gtest/gtest.h>

TEST(SceneTextures, ANewSceneHasTheLibraryEnvironmentAndAClampedBackground)
{
    TestDocument document;
    Scene& scene = document.GetSceneImpl();
    ITexture* environment = scene.GetEnvironmentColorParameter()->GetTexture();
    ASSERT_TRUE(environment);
    EXPECT_EQ(environment->GetFileNameParameter()->GetValue(), "mivo:///Library/Environments/Basic/Environment 02.exr");
    for (IParameter* hidden : std::initializer_list<IParameter*>{
             environment->GetMappingParameter(), environment->GetRepeatParameter(), environment->GetOffsetParameter(),
             environment->GetRotationParameter(), environment->GetWrapXParameter(), environment->GetWrapYParameter(),
             environment->GetFilteringParameter()})
        EXPECT_FALSE(hidden->IsVisible());
    EXPECT_FALSE(environment->GetNormalMapParameter()->GetValue());

    ITexture* background = scene.GetBackgroundColorParameter()->GetTexture();
    ASSERT_TRUE(background);
    // Wrap value 1 is clamping, as the Clamp row of the next test shows.
    EXPECT_EQ(background->GetWrapXParameter()->GetValue(), 1);
    EXPECT_EQ(background->GetWrapYParameter()->GetValue(), 1);
    EXPECT_TRUE(background->GetFileNameParameter()->GetValue().isEmpty());
    EXPECT_EQ(scene.GetBackgroundColor2Parameter()->GetTexture(), nullptr);
}

TEST(SceneTextures, HitCoordinatesFollowTheTextureMatrixAndWrapLikeTheGpu)
{
    struct sRow
    {
        const char* name;
        glm::vec2 repeat;
        int wrap;
        float u;
        float expected;
    };
    // clang-format off
    const sRow rows[] = {
        {"RepeatTwice", {2, 2}, 0, 0.3f, 0.1f},
        {"MirrorSecondPeriod", {1, 1}, 2, 2.3f, 0.3f},
        {"MirrorBelowZero", {1, 1}, 2, -0.2f, 0.2f},
        {"MirrorAboveOne", {1, 1}, 2, 1.25f, 0.75f},
        {"MirrorSecondPeriodBelowZero", {1, 1}, 2, -1.2f, 0.8f},
        {"Clamp", {1, 1}, 1, 1.5f, 1.0f},
    };
    // clang-format on
    RecordingOwner owner;
    // Repeat scales about the centre 0.5, not about 0: (0.3 - 0.5) * 2 + 0.5 = 0.1. Mirroring has
    // a period of 2, so 2.3 falls back to 0.3, while 1.25 is reflected to 2 - 1.25 = 0.75 and -1.2
    // first becomes 1.2, then 0.8.
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        TextureImpl texture(&owner, 180, TextureTypeColor);
        texture.SetValues(true, QString(), glm::vec4(0, 0, 1, 1), row.wrap, row.wrap, 0, row.repeat, glm::vec2(0), 0,
                          false, 0, 0, 1, false, 1, 0);
        EXPECT_NEAR(MapTexCoord(texture, glm::vec2(row.u, 0.5f)).x, row.expected, 1e-5f);
    }
}
