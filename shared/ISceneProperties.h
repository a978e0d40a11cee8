#pragma once

#include "StartupAnimation.h"

#include <vector>

class IBooleanParameter;
class IColorParameter;
class IEnumParameter;
class IScalarParameter;

// The values of the background mode parameter, in the order of its items.
enum eBackgroundMode : int
{
    BackgroundEnvironment = 0,
    BackgroundTransparent = 1,
    BackgroundPlain = 2,
    BackgroundSpherical = 3,
    BackgroundRadialGradient = 4,
    BackgroundVerticalGradient = 5,
    BackgroundHorizontalGradient = 6,
};

// The values of the viewport mode parameter, in the order of its items.
enum eViewportMode : int
{
    ViewportMaxDimension = 0,
    ViewportMinDimension = 1,
    ViewportHeight = 2,
    ViewportWidth = 3,
};

// The document's scene-wide settings, a part of the scene object reached through IScene::GetProperties
// (it has no interface id). Parameter getters never return null. The four animation flags (ids 26 to 29)
// take no undo: their edits apply at once.
class ISceneProperties
{
public:
    virtual ~ISceneProperties() = default;

    // "Environment", "Transparent", "Plain background", "Spherical background", "Radial gradient",
    // "Vertical gradient", "Horizontal gradient".
    virtual IEnumParameter* GetBackgroundModeParameter() = 0;                  // 2
    virtual IColorParameter* GetBackgroundColorParameter() = 0;                // 3, with an optional picture
    virtual IColorParameter* GetBackgroundColor2Parameter() = 0;               // 4, second gradient colour
    virtual IScalarParameter* GetBackgroundBlurParameter() = 0;                // 5
    virtual IColorParameter* GetEnvironmentColorParameter() = 0;               // 6, with an optional picture
    virtual IScalarParameter* GetEnvironmentIntensityParameter() = 0;          // 7
    virtual IScalarParameter* GetEnvironmentSizeParameter() = 0;               // 8
    virtual IScalarParameter* GetEnvironmentBlurParameter() = 0;               // 9
    virtual IScalarParameter* GetEnvironmentVerticalOffsetParameter() = 0;     // 10
    virtual IScalarParameter* GetEnvironmentHorizontalRotationParameter() = 0; // 11, degrees
    virtual IScalarParameter* GetEnvironmentVerticalRotationParameter() = 0;   // 12, degrees
    // How the published viewer fits the view: "Max dimension (like in preview)", "Min dimension",
    // "Height (like in Mivo 1)", "Width".
    virtual IEnumParameter* GetViewportModeParameter() = 0;              // 13
    virtual IBooleanParameter* GetFloorEnabledParameter() = 0;           // 15
    virtual IBooleanParameter* GetFloorObstacleParameter() = 0;          // 16, the floor stops the camera
    virtual IBooleanParameter* GetBackgroundFloorEnabledParameter() = 0; // 18, floor shows the environment
    virtual IScalarParameter* GetBackgroundFloorScaleParameter() = 0;    // 19
    virtual IScalarParameter* GetShadowLevelParameter() = 0;             // 17, ground shadow strength
    virtual IBooleanParameter* GetLightmapEnabledParameter() = 0;        // 20
    virtual IBooleanParameter* GetGlowEnabledParameter() = 0;            // 21
    virtual IScalarParameter* GetGlowLevelParameter() = 0;               // 22
    virtual IScalarParameter* GetGlowThresholdParameter() = 0;           // 23
    virtual IEnumParameter* GetStartSnapshotParameter() = 0;             // 24, over the snapshots
    virtual IScalarParameter* GetSnapshotDelayParameter() = 0;           // 25
    virtual IBooleanParameter* GetAnimationEnabledParameter() = 0;       // 26, playback on; no undo
    virtual IBooleanParameter* GetAnimationLoopedParameter() = 0;        // 27, no undo
    // Kept up to date by the scene; no undo.
    virtual IBooleanParameter* GetCanSetAnimationKeyframeParameter() = 0;    // 28
    virtual IBooleanParameter* GetCanDeleteAnimationKeyframeParameter() = 0; // 29
    // A copy of the animations that start with the published scene; entries whose animation no longer
    // exists are left out.
    virtual std::vector<sStartupAnimation> GetStartupAnimations() = 0;
    // Replaces that list as one undoable command.
    virtual void SetStartupAnimations(const std::vector<sStartupAnimation>& animations) = 0;
};
