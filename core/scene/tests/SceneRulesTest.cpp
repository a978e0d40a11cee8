/*
 * Checks the rules that link scene parameters: which settings are enabled or visible for a given
 * mode or switch, and which changes move the camera, redraw the view or stop playback. Most tests
 * set a value without an undo step and then call OnParameterChanged with its id, which runs the
 * rule against the value now stored. The playback and reset tests use SetValue instead and expect
 * the effects without a separate call. State builds up within a test, so the order of its steps
 * matters.
 */
#include "materials/textures/TextureColorParameterImpl.h"
#include "materials/textures/TextureImpl.h"
#include "scene/parameters/BooleanParameterImpl.h"
#include "scene/parameters/EnumParameterImpl.h"
#include "scene/parameters/ScalarParameterImpl.h"
#include "scene/Scene.h"

#include "TestDocument.h"

#include "IAnimation.h"
#include "IBooleanParameter.h"
#include "IScalarParameter.h"
#include "IVec3Parameter.h"
#include "ParameterIds.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

namespace Ids = ParameterIds;

class SceneRules : public ::testing::Test
{
protected:
    SceneRules() : m_scene(m_document.GetSceneImpl()) {}

    bool Enabled(IParameter* parameter) const { return parameter->IsEnabled(); }
    // The cast is unchecked and relies on the background colour being a TextureColorParameterImpl.
    TextureImpl& BackgroundTexture()
    {
        return static_cast<TextureColorParameterImpl*>(m_scene.GetBackgroundColorParameter())->GetTextureImpl();
    }
    // Stores the value without an undo step. The tests follow it with OnParameterChanged where
    // they expect a rule to run.
    void SetFlag(IBooleanParameter* parameter, bool value) { parameter->SetValueNoUndo(value); }

    TestDocument m_document;
    Scene& m_scene;
};

} // namespace

TEST_F(SceneRules, BackgroundModeEnablesItsColoursBlurFloorAndTextureSettings)
{
    struct sRow
    {
        int mode;
        // The expected state for the mode: the first four are enable flags, the last is the
        // visibility shared by the wrap and filtering settings.
        bool color, color2, blur, backgroundFloor, wrapAndFiltering;
    };
    const sRow rows[] = {
        {BackgroundEnvironment, false, false, false, true, false},
        {BackgroundTransparent, false, false, false, false, false},
        {BackgroundPlain, true, false, false, false, true},
        {BackgroundSpherical, true, false, true, true, false},
        {BackgroundRadialGradient, true, true, false, false, true},
        {BackgroundVerticalGradient, true, true, false, false, true},
        {BackgroundHorizontalGradient, true, true, false, false, true},
    };
    TextureImpl& texture = BackgroundTexture();
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.mode);
        m_scene.GetBackgroundModeParameter()->SetValueNoUndo(row.mode);
        // Comes after the value is set, because the rule reads the current mode. The rows run on
        // one scene, so each also checks that the settings of the previous mode are taken back.
        m_scene.OnParameterChanged(Ids::SceneBackgroundMode);
        EXPECT_EQ(Enabled(m_scene.GetBackgroundColorParameter()), row.color);
        EXPECT_EQ(Enabled(m_scene.GetBackgroundColor2Parameter()), row.color2);
        EXPECT_EQ(Enabled(m_scene.GetBackgroundBlurParameter()), row.blur);
        // These expectations count on the floor being on, as it is in a new scene. With the floor
        // off this switch is disabled too.
        EXPECT_EQ(Enabled(m_scene.GetBackgroundFloorEnabledParameter()), row.backgroundFloor);
        // Mapping, repeat, offset and rotation stay hidden in all seven modes, so they need no
        // column in the table.
        for (IParameter* hidden :
             std::initializer_list<IParameter*>{texture.GetMappingParameter(), texture.GetRepeatParameter(),
                                                texture.GetOffsetParameter(), texture.GetRotationParameter()})
            EXPECT_FALSE(hidden->IsVisible());
        for (IParameter* shown : std::initializer_list<IParameter*>{
                 texture.GetWrapXParameter(), texture.GetWrapYParameter(), texture.GetFilteringParameter()})
            EXPECT_EQ(shown->IsVisible(), row.wrapAndFiltering);
    }
}

TEST_F(SceneRules, FloorAndLightmapDecideTheFloorSettingsAndTheShadowLevel)
{
    QSignalSpy shadow(&m_scene, &Scene::updateShadow);
    // The environment mode is one of the two that allow a background floor, so the floor switches
    // alone decide the results below.
    m_scene.GetBackgroundModeParameter()->SetValueNoUndo(BackgroundEnvironment);
    SetFlag(m_scene.GetBackgroundFloorEnabledParameter(), true);
    m_scene.OnParameterChanged(Ids::SceneBackgroundFloorEnabled);
    EXPECT_TRUE(Enabled(m_scene.GetBackgroundFloorScaleParameter()));

    SetFlag(m_scene.GetFloorEnabledParameter(), false);
    m_scene.OnParameterChanged(Ids::SceneFloorEnabled);
    EXPECT_FALSE(Enabled(m_scene.GetFloorObstacleParameter()));
    EXPECT_FALSE(Enabled(m_scene.GetBackgroundFloorEnabledParameter()));
    // The background floor is still switched on here, but its scale needs the main floor as well.
    EXPECT_FALSE(Enabled(m_scene.GetBackgroundFloorScaleParameter()));
    EXPECT_TRUE(Enabled(m_scene.GetShadowLevelParameter())) << "the lightmap is still on";
    // The spy has watched both changes so far, so the background floor and the main floor together
    // led to a single request.
    EXPECT_EQ(shadow.count(), 1);

    SetFlag(m_scene.GetLightmapEnabledParameter(), false);
    m_scene.OnParameterChanged(Ids::SceneLightmapEnabled);
    // With floor and lightmap both off the shadow level is disabled. Either of them alone is
    // enough to enable it, as the checks before and after show.
    EXPECT_FALSE(Enabled(m_scene.GetShadowLevelParameter()));

    SetFlag(m_scene.GetFloorEnabledParameter(), true);
    m_scene.OnParameterChanged(Ids::SceneFloorEnabled);
    EXPECT_TRUE(Enabled(m_scene.GetShadowLevelParameter()));
    EXPECT_TRUE(Enabled(m_scene.GetBackgroundFloorScaleParameter()));
    SetFlag(m_scene.GetBackgroundFloorEnabledParameter(), false);
    m_scene.OnParameterChanged(Ids::SceneBackgroundFloorEnabled);
    EXPECT_FALSE(Enabled(m_scene.GetBackgroundFloorScaleParameter())) << "enabled but off";
}

TEST_F(SceneRules, GlowLevelAndThresholdFollowGlow)
{
    SetFlag(m_scene.GetGlowEnabledParameter(), false);
    m_scene.OnParameterChanged(Ids::SceneGlowEnabled);
    EXPECT_FALSE(Enabled(m_scene.GetGlowLevelParameter()));
    EXPECT_FALSE(Enabled(m_scene.GetGlowThresholdParameter()));

    // Level 0 separates the two rules: the level follows the switch alone, while the threshold
    // also needs a level above 0.
    m_scene.GetGlowLevelParameter()->SetValueNoUndo(0.0f);
    SetFlag(m_scene.GetGlowEnabledParameter(), true);
    m_scene.OnParameterChanged(Ids::SceneGlowEnabled);
    EXPECT_TRUE(Enabled(m_scene.GetGlowLevelParameter()));
    EXPECT_FALSE(Enabled(m_scene.GetGlowThresholdParameter())) << "no glow at level 0";

    m_scene.GetGlowLevelParameter()->SetValueNoUndo(50.0f);
    // Only the level is reported here, so the threshold rule must run for a level change as well
    // as for the switch.
    m_scene.OnParameterChanged(Ids::SceneGlowLevel);
    EXPECT_TRUE(Enabled(m_scene.GetGlowThresholdParameter()));
}

TEST_F(SceneRules, AFloorThatStopsTheCameraLiftsItAndPlaybackSwitchesRedrawTheView)
{
    ICamera* camera = m_scene.GetCamera();
    SetFlag(m_scene.GetFloorObstacleParameter(), false);
    // Puts the target 10 units below zero while the obstacle is off, so that switching it on has
    // something to correct.
    camera->GetTargetParameter()->SetValueNoUndo(glm::vec3(0.0f, 0.0f, -10.0f));
    QSignalSpy cameraChanged(&m_scene, &Scene::cameraChanged);

    SetFlag(m_scene.GetFloorObstacleParameter(), true);
    m_scene.OnParameterChanged(Ids::SceneFloorObstacle);
    EXPECT_GE(camera->GetTargetParameter()->GetValue().z, 0.0f);
    EXPECT_EQ(cameraChanged.count(), 1);

    // Starting and stopping must each move the frame time on and announce the camera once. With
    // the one from the floor that makes 3.
    for (const bool playing : {true, false}) {
        SetFlag(m_scene.GetAnimationEnabledParameter(), playing);
        const auto before = m_scene.GetLastFrameTime();
        m_scene.OnParameterChanged(Ids::SceneAnimationEnabled);
        EXPECT_GT(m_scene.GetLastFrameTime(), before);
    }
    EXPECT_EQ(cameraChanged.count(), 3);
}

TEST_F(SceneRules, AUserFrameChangeStopsPlaybackButPlaybackItselfDoesNot)
{
    IAnimation* animation = m_scene.GetAnimationManager()->CreateAnimation(0.0f, 100.0f);
    IBooleanParameter* playing = m_scene.GetAnimationEnabledParameter();

    playing->SetValue(true);
    // While this guard is set, a frame change counts as made by playback and leaves it running.
    m_scene.SetFrameUpdateGuard(true);
    animation->GetFrameParameter()->SetValue(10.0f);
    EXPECT_TRUE(playing->GetValue());

    m_scene.SetFrameUpdateGuard(false);
    // A different value from the 10 above, so this is a real change, and without the guard it
    // switches playback off.
    animation->GetFrameParameter()->SetValue(20.0f);
    EXPECT_FALSE(playing->GetValue());

    QSignalSpy selection(&m_scene, &IScene::selectionChanged);
    QSignalSpy keyframes(&m_scene, &IScene::keyframesChanged);
    // Inverts the current value, so that a change is certain whatever the default is.
    animation->GetControlsCameraParameter()->SetValue(!animation->GetControlsCameraParameter()->GetValue());
    EXPECT_EQ(selection.count(), 1);
    EXPECT_EQ(keyframes.count(), 1);
}

TEST_F(SceneRules, NewAndClearedScenesStartWithTheRulesApplied)
{
    // Shared by both checks, so a cleared scene is held to the same expectations as a new one.
    const auto expectDefaults = [this] {
        // Radial gradient, floor on, background floor off.
        EXPECT_TRUE(Enabled(m_scene.GetBackgroundColor2Parameter()));
        EXPECT_FALSE(Enabled(m_scene.GetBackgroundBlurParameter()));
        EXPECT_FALSE(Enabled(m_scene.GetBackgroundFloorEnabledParameter()));
        EXPECT_FALSE(Enabled(m_scene.GetBackgroundFloorScaleParameter()));
        EXPECT_TRUE(Enabled(m_scene.GetFloorObstacleParameter()));
        EXPECT_FALSE(BackgroundTexture().GetMappingParameter()->IsVisible());
        EXPECT_TRUE(BackgroundTexture().GetWrapXParameter()->IsVisible());
    };
    expectDefaults();

    // Both changes upset what the lambda checks: the spherical mode enables the blur and disables
    // the second colour, and a missing floor disables the obstacle. Clear must therefore restore
    // the values and run the rules again.
    m_scene.GetBackgroundModeParameter()->SetValue(BackgroundSpherical);
    m_scene.GetFloorEnabledParameter()->SetValue(false);
    m_scene.Clear();
    expectDefaults();
}
