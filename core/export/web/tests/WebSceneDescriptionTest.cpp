/*
 * Tests the scene-wide part of the web description: background, environment, optional keys, shadow
 * and floor, and the animation list. Each test first sets parameters on the fixture's scene, then
 * builds the description, and reads the resulting map back. Builders that need a session run
 * inside Locked, which holds the scene read-only. Textures appear in the map as string keys, so
 * the tests compare keys and use the recording image manager to see which picture sizes were made
 * on the way.
 */
#include "export/web/WebSceneDescription.h"

#include "WebSceneTestSupport.h"

#include "MeshTestScene.h"
#include "TestMaterial.h"

#include "geometry/BoundingBox.h"
#include "materials/MaterialImpl.h"
#include "materials/MaterialManager.h"
#include "materials/textures/TextureImpl.h"

#include "IAnimation.h"
#include "IAnimationManager.h"
#include "IBooleanParameter.h"
#include "IColorParameter.h"
#include "IEnumParameter.h"
#include "IScalarParameter.h"
#include "ISettings.h"
#include "ISnapshotManager.h"

#include <QVariantList>

#include <gtest/gtest.h>

namespace {

// Returns the parameter's own texture, so a picture set on it changes the scene. The pointer is
// dereferenced and downcast unchecked; pass only parameters that have a TextureImpl.
TextureImpl& Texture(IColorParameter* parameter)
{
    return *static_cast<TextureImpl*>(parameter->GetTexture());
}

// A missing key arrives as an invalid QVariant and gives an empty vector, so it fails the caller's
// comparison instead of crashing.
std::vector<float> Floats(const QVariant& value)
{
    std::vector<float> numbers;
    for (const QVariant& number : value.toList())
        numbers.push_back(number.toFloat());
    return numbers;
}

// One row of the background table: mode, picture and dome are applied to the scene, and the
// remaining fields are what the written map must show.
struct sBackgroundCase
{
    const char* name;
    int mode;
    bool picture; // the background parameter holds one
    bool dome;    // floor and "Use environment texture" on
    // The expected number is a sum of bits, as the rows show: mode 5 gives 8 without a picture and
    // 10 with one, and the dome turns the environment's 1 into 33.
    int defs;
    bool texture;
    // Expects both textureWM and textureF. A spherical picture has a texture but neither of these
    // keys.
    bool wrapKeys;
};

const sBackgroundCase BackgroundCases[] = {
    {"Transparent", 1, true, false, 0, false, false},
    {"Environment", 0, false, false, 1, true, false},
    {"EnvironmentOnTheDome", 0, false, true, 33, true, false},
    {"PlainWithPicture", 2, true, false, 2, true, true},
    {"PlainWithoutPicture", 2, false, false, 0, false, false},
    {"SphericalWithoutPicture", 3, false, false, 0, false, false},
    {"SphericalWithPicture", 3, true, false, 1, true, false},
    {"RadialWithPicture", 4, true, false, 6, true, true},
    {"VerticalWithPicture", 5, true, false, 10, true, true},
    {"HorizontalWithPicture", 6, true, false, 18, true, true},
    {"VerticalWithoutPicture", 5, false, false, 8, false, false},
};

class WebSceneBackground : public WebSceneFixture, public ::testing::WithParamInterface<sBackgroundCase>
{
};

TEST_P(WebSceneBackground, WritesTheModesBitsAndPicture)
{
    const sBackgroundCase& row = GetParam();
    Scene& scene = GetScene();
    const glm::vec4 colour(0.2f, 0.3f, 0.4f, 1.0f);
    scene.GetBackgroundColorParameter()->SetValue(colour);
    // Differs from the first colour in every channel but alpha, so writing the wrong one as
    // "color" is noticed.
    scene.GetBackgroundColor2Parameter()->SetValue(glm::vec4(0.5f, 0.6f, 0.7f, 1.0f));
    scene.GetBackgroundModeParameter()->SetValue(row.mode);
    if (row.picture) {
        TextureImpl& texture = Texture(scene.GetBackgroundColorParameter());
        texture.SetImage(Picture(64, 32));
        // The two axes get different values so that swapping them fails: X value 2 must come out
        // as 0x8370 and Y value 1 as 0x812F, with X first.
        texture.GetWrapXParameter()->SetValue(2);
        texture.GetWrapYParameter()->SetValue(1);
        texture.GetFilteringParameter()->SetValue(0);
    }
    // The dome needs the floor as well as the background's own floor switch, so one flag of the
    // row drives both.
    scene.GetFloorEnabledParameter()->SetValue(row.dome);
    scene.GetBackgroundFloorEnabledParameter()->SetValue(row.dome);
    scene.GetBackgroundFloorScaleParameter()->SetValue(50.0f);

    QVariantMap root;
    Locked([&] { WriteWebSceneKeys(Session(), root); });
    const QVariantMap background = root.value("background").toMap();
    EXPECT_EQ(background.value("mode").toInt(), row.mode);
    EXPECT_EQ(background.value("defs").toInt(), row.defs);
    // The source of the colour depends on the mode: white for mode 1, the environment's colour for
    // mode 0, and the first background colour otherwise, whatever picture is set.
    const std::vector<float> expectedColour = row.mode == 1   ? std::vector<float>{1, 1, 1, 1}
                                              : row.mode == 0 ? Floats(root.value("environment").toMap().value("color"))
                                                              : std::vector<float>{0.2f, 0.3f, 0.4f};
    std::vector<float> written = Floats(background.value("color"));
    ASSERT_EQ(written.size(), 4u);
    EXPECT_EQ(written[3], 1.0f);
    // The scene's colour is listed with three components, so the written four are cut to the
    // expected length before comparing. The fourth has been checked just above.
    written.resize(expectedColour.size());
    EXPECT_EQ(written, expectedColour);
    // The second colour depends on the mode alone: mode 5 without a picture still has it, and mode
    // 2 with a picture does not.
    EXPECT_EQ(background.contains("color2"), row.mode >= 4);
    EXPECT_EQ(background.contains("texture"), row.texture);
    // In this mode the background must reuse the environment's cube map, so both keys have to be
    // equal.
    if (row.mode == 0) {
        EXPECT_EQ(background.value("texture"), root.value("environment").toMap().value("texture"));
    }
    EXPECT_EQ(background.contains("textureWM"), row.wrapKeys);
    EXPECT_EQ(background.contains("textureF"), row.wrapKeys);
    if (row.wrapKeys) {
        EXPECT_EQ(background.value("textureWM"), QVariant(QVariantList{0x8370, 0x812F}));
        EXPECT_EQ(background.value("textureF").toInt(), 0);
    }
    EXPECT_EQ(background.contains("data"), row.dome);
    if (row.dome) {
        EXPECT_TRUE(background.value("data").toMap().contains("vertices"));
        EXPECT_TRUE(background.value("data").toMap().contains("indices"));
        // The scale parameter is a percentage and is written as a factor: 50 becomes 0.5.
        EXPECT_FLOAT_EQ(background.value("scale").toFloat(), 0.5f);
    }
}

// The row's name becomes part of the test name, so it has to be unique in the table and made of
// letters, digits or underscores only.
INSTANTIATE_TEST_SUITE_P(Modes, WebSceneBackground, ::testing::ValuesIn(BackgroundCases),
                         [](const ::testing::TestParamInfo<sBackgroundCase>& row) { return row.param.name; });

using WebSceneKeys = WebSceneFixture;

// No picture is set here, so both maps must exist for the default environment too. Their keys
// start with X and must differ from each other.
TEST_F(WebSceneKeys, TheEnvironmentAlwaysHasItsCubeMaps)
{
    QVariantMap root;
    Locked([&] { WriteWebSceneKeys(Session(), root); });
    const QVariantMap environment = root.value("environment").toMap();
    EXPECT_TRUE(environment.value("texture").toString().startsWith('X'));
    EXPECT_TRUE(environment.value("diffuseTexture").toString().startsWith('X'));
    EXPECT_NE(environment.value("texture"), environment.value("diffuseTexture"));
}

TEST_F(WebSceneKeys, AWideEnvironmentIsReducedBeforeItsFacesAreTaken)
{
    Texture(GetScene().GetEnvironmentColorParameter()).SetImage(Picture(4096, 2048));
    QVariantMap environment;
    Locked([&] { environment = ExportWebEnvironment(Session()); });
    // Exactly one reduction may happen, from 4096 by 2048 to 1024 by 512. The six faces of 256 are
    // a quarter of that reduced width; taken from the original they would be 1024 wide.
    ASSERT_EQ(m_images.resized.size(), 1u);
    EXPECT_EQ(m_images.resized[0].width, 1024);
    EXPECT_EQ(m_images.resized[0].height, 512);
    EXPECT_EQ(m_images.CountMade(256, 256, false), 6);
    EXPECT_EQ(m_images.CountMade(32, 16, false), 1);
    EXPECT_EQ(m_images.CountMade(32, 32, false), 6);
    EXPECT_TRUE(environment.contains("diffuseTexture"));
}

TEST_F(WebSceneKeys, TheSphericalCubeMapIsMadeFromTheReducedPicture)
{
    Scene& scene = GetScene();
    // A square picture makes the reduction visible: the result must be twice as wide as high, 256
    // by 128, and its faces a quarter of the width, 64.
    const std::shared_ptr<IImage> picture = Picture(256, 256);
    Texture(scene.GetBackgroundColorParameter()).SetImage(picture);
    scene.GetBackgroundModeParameter()->SetValue(3);
    QVariantMap background;
    Locked([&] { background = ExportWebBackground(Session()); });
    ASSERT_EQ(m_images.resized.size(), 1u);
    EXPECT_EQ(m_images.resized[0].width, 256);
    EXPECT_EQ(m_images.resized[0].height, 128);
    EXPECT_EQ(m_images.CountMade(64, 64, false), 6);
    const QString key = background.value("texture").toString();
    EXPECT_TRUE(key.startsWith('X'));
    // Asks the same session for the cube map of the unreduced picture. A different key shows that
    // the background's map was keyed by the reduced one.
    EXPECT_NE(key,
              Session().textures.GetCubeMapKey(Texture(scene.GetBackgroundColorParameter()).GetWorkingImage().get()));
}

TEST_F(WebSceneKeys, OptionalKeysFollowTheirSettings)
{
    Scene& scene = GetScene();
    ISettings* settings = TestApplicationContext()->GetSettings();
    // This setting belongs to the application and not to the test's document, so its value is kept
    // here and put back at the end.
    const QVariant invertBefore = settings->GetValue("invertMouseWheel", false);
    struct sCase
    {
        const char* name;
        std::function<void()> set;
        QStringList present;
        QStringList absent;
    };
    // The rows run in order on one scene and build on each other. The glow level of 50 from "glow
    // off" is still set in "glow on", and the last row needs the snapshot added earlier, so rows
    // cannot be moved freely.
    const sCase cases[] = {
        {"floor and glow off",
         [&] {
             scene.GetFloorEnabledParameter()->SetValue(false);
             scene.GetGlowEnabledParameter()->SetValue(false);
         },
         {"environment", "background", "viewportMode", "noiseTexture", "camera"},
         {"invertWheel", "glow", "startSnapshot", "snapshotDelay", "startAnimations", "shadow", "floor", "lightmap"}},
        {"invert wheel", [&] { settings->SetValue("invertMouseWheel", true); }, {"invertWheel"}, {}},
        {"wheel not inverted", [&] { settings->SetValue("invertMouseWheel", false); }, {}, {"invertWheel"}},
        {"glow at level 0",
         [&] {
             // Glow takes both the switch and a level above 0. This row has the switch without the
             // level, the next one the level without the switch.
             scene.GetGlowEnabledParameter()->SetValue(true);
             scene.GetGlowLevelParameter()->SetValue(0.0f);
         },
         {},
         {"glow"}},
        {"glow off",
         [&] {
             scene.GetGlowEnabledParameter()->SetValue(false);
             scene.GetGlowLevelParameter()->SetValue(50.0f);
         },
         {},
         {"glow"}},
        {"glow on", [&] { scene.GetGlowEnabledParameter()->SetValue(true); }, {"glow"}, {}},
        {"floor on", [&] { scene.GetFloorEnabledParameter()->SetValue(true); }, {"shadow", "floor"}, {}},
        {"start snapshot none",
         [&] { scene.GetSnapshotManager()->AddSnapshot(); },
         {},
         {"startSnapshot", "snapshotDelay"}},
        {"start animations",
         [&] {
             // The animation has to exist first, because the startup entry refers to it by its
             // index, 0.
             scene.GetAnimationManager()->CreateAnimation(0.0f, 10.0f);
             sStartupAnimation entry;
             entry.animation = 0;
             entry.delay = 2.0f;
             scene.SetStartupAnimations({entry});
         },
         {"startAnimations"},
         {}},
        {"start snapshot first",
         [&] { scene.GetStartSnapshotParameter()->SetValue(1); },
         {"startSnapshot", "snapshotDelay"},
         {}},
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        row.set();
        QVariantMap root;
        // Uses a new session for each row instead of the fixture's kept one, so that nothing
        // gathered for an earlier row carries over.
        WebExportSession session(scene, m_images, sExportOptions(), sWebTextureSavers{});
        Locked([&] { WriteWebSceneKeys(session, root); });
        for (const QString& key : row.present)
            EXPECT_TRUE(root.contains(key)) << key.toStdString();
        for (const QString& key : row.absent)
            EXPECT_FALSE(root.contains(key)) << key.toStdString();
        if (root.contains("glow")) {
            // Level 50 is written as 0.5. The check also runs in the later rows, where glow stays
            // on.
            EXPECT_FLOAT_EQ(root.value("glow").toMap().value("level").toFloat(), 0.5f);
        }
        if (root.contains("startAnimations")) {
            const QVariantMap entry = root.value("startAnimations").toList().value(0).toMap();
            // QVariantMap returns its keys in ascending order, so this list must be sorted. The
            // comparison also fails on an extra key.
            EXPECT_EQ(entry.keys(), (QStringList{"delay", "fadeInTime", "index", "invert", "loop"}));
            EXPECT_EQ(entry.value("delay").toFloat(), 2.0f);
        }
        if (root.contains("startSnapshot")) {
            // The parameter was set to 1 and the written index is one lower, 0.
            EXPECT_EQ(root.value("startSnapshot").toInt(), 0);
            EXPECT_EQ(root.value("snapshotDelay").toFloat(), scene.GetSnapshotDelayParameter()->GetValue());
        }
    }
    settings->SetValue("invertMouseWheel", invertBefore);
}

TEST_F(WebSceneKeys, TheShadowMapsTheShadowBoxOntoThePicture)
{
    Scene& scene = GetScene();
    TestMaterial opaque{false, true};
    MeshNode* node = AddMeshNode(scene.GetRoot(), "Box");
    AddQuad(*node, &opaque, 1.0f, eQuadFacing::FrontTowardsEye, glm::vec2(1.0f, 2.0f));
    BuildRayCasting(scene);
    scene.GetFloorEnabledParameter()->SetValue(true);
    scene.GetFloorObstacleParameter()->SetValue(true);

    QVariantMap root;
    Locked([&] { WriteWebSceneKeys(Session(), root); });
    const sBoundingBox box = scene.GetShadowBox();
    // Has to hold before the extents are used as divisors below.
    ASSERT_FALSE(IsEmpty(box));
    const float sx = box.max.x - box.min.x;
    const float sy = box.max.y - box.min.y;
    const QVariantMap shadow = root.value("shadow").toMap();
    // Scale and offset for each axis, to be fed the negated coordinate. With min.x = -1 and max.x
    // = 3, sx is 4 and the values are -0.25 and 0.25: x = -1 gives 0.25 * -1 + 0.25 = 0, and x = 3
    // gives 1.
    EXPECT_EQ(Floats(shadow.value("m")),
              (std::vector<float>{-1.0f / sx, -1.0f / sy, -box.min.x / sx, -box.min.y / sy}));
    EXPECT_FALSE(shadow.value("texture").toString().isEmpty());
    EXPECT_EQ(m_images.CountMade(256, 256, true), 1);
    auto* materials = static_cast<MaterialManager*>(scene.GetMaterialManager());
    EXPECT_EQ(root.value("floor").toMap().value("material").toString(), GetMaterialKey(*materials->GetFloorMaterial()));
    EXPECT_EQ(root.value("floor").toMap().value("obstacle").toInt(), 1);
    // Exporting the shadow alone must work as well. It comes after the count above, so a picture
    // it makes cannot disturb that count.
    Locked([&] { EXPECT_FALSE(ExportWebShadow(Session()).isEmpty()); });
}

TEST_F(WebSceneKeys, AnimationsAreListedInOrderWithEscapedNames)
{
    // The animation list is built from the scene alone, without a session or the read-only hold.
    IAnimationManager* manager = GetScene().GetAnimationManager();
    EXPECT_TRUE(ExportWebAnimations(GetScene()).isEmpty());
    IAnimation* first = manager->CreateAnimation(0.0f, 10.0f);
    first->GetNameParameter()->SetValue("a<b & c");
    manager->CreateAnimation(5.0f, 20.0f)->GetControlsCameraParameter()->SetValue(true);
    const QVariantList animations = ExportWebAnimations(GetScene());
    ASSERT_EQ(animations.size(), 2);
    // The ampersand that belongs to "&lt;" must not be escaped a second time.
    EXPECT_EQ(animations[0].toMap().value("name").toString(), "a&lt;b &amp; c");
    EXPECT_EQ(animations[0].toMap().value("end").toFloat(), 10.0f);
    EXPECT_FALSE(animations[0].toMap().value("controlsCamera").toBool());
    EXPECT_EQ(animations[1].toMap().value("start").toFloat(), 5.0f);
    EXPECT_TRUE(animations[1].toMap().value("controlsCamera").toBool());
}

} // namespace
