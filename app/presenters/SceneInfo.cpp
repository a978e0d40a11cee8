/*
 * Builds a fixed set of proxies, each stored in one map under a string key, and hands that map to
 * a QML context on request. The constructor does all the binding: each entry pairs a key and a
 * title with the parameter that one getter of the scene properties gives. After that the set of
 * keys does not change here, and SetContext only moves the finished map between contexts. Values
 * do not pass through this class; they travel between each proxy and its parameter.
 */
#include "SceneInfo.h"

#include "BooleanParamProxy.h"
#include "ColorParamProxy.h"
#include "EnumParamProxy.h"
#include "ScalarParamProxy.h"

#include "ISceneProperties.h"

// The proxies hold their parameters, which live as long as the scene.
SceneInfo::SceneInfo(ISceneProperties* properties)
{
    using P = ISceneProperties;
    // Keys must differ from each other, while titles may repeat: "Color" stands under both bgColor
    // and envColor, and "Blur" under both bgBlur and envBlur. The key is therefore what tells two
    // entries apart.
    ParamProxyMap& map = m_proxies;
    // ParameterOf gets the getter as a member pointer instead of a called result, so the
    // properties pointer is not dereferenced in this constructor and may be null.
    map.Add<EnumParamProxy>("bgMode", "Mode", ParameterOf(properties, &P::GetBackgroundModeParameter));
    map.Add<ColorParamProxy>("bgColor", "Color", ParameterOf(properties, &P::GetBackgroundColorParameter),
                             "Background map");
    map.Add<ColorParamProxy>("bgColor2", "Gradient color", ParameterOf(properties, &P::GetBackgroundColor2Parameter),
                             "Gradient color");
    // The scalar proxies added here pass no texture title, so they take the constructor's default,
    // a null QString.
    map.Add<ScalarParamProxy>("bgBlur", "Blur", ParameterOf(properties, &P::GetBackgroundBlurParameter));
    map.Add<ColorParamProxy>("envColor", "Color", ParameterOf(properties, &P::GetEnvironmentColorParameter),
                             "Environment map");
    map.Add<ScalarParamProxy>("envIntensity", "Intensity",
                              ParameterOf(properties, &P::GetEnvironmentIntensityParameter));
    map.Add<ScalarParamProxy>("envSize", "Size", ParameterOf(properties, &P::GetEnvironmentSizeParameter));
    map.Add<ScalarParamProxy>("envBlur", "Blur", ParameterOf(properties, &P::GetEnvironmentBlurParameter));
    map.Add<ScalarParamProxy>("envVerticalOffset", "Vertical offset",
                              ParameterOf(properties, &P::GetEnvironmentVerticalOffsetParameter));
    map.Add<ScalarParamProxy>("envHorizontalRotation", "Horizontal rotation",
                              ParameterOf(properties, &P::GetEnvironmentHorizontalRotationParameter));
    map.Add<ScalarParamProxy>("envVerticalRotation", "Vertical rotation",
                              ParameterOf(properties, &P::GetEnvironmentVerticalRotationParameter));
    map.Add<BooleanParamProxy>("floorEnabled", "Show floor", ParameterOf(properties, &P::GetFloorEnabledParameter));
    map.Add<BooleanParamProxy>("floorObstacleEnabled", "Floor stops camera",
                               ParameterOf(properties, &P::GetFloorObstacleParameter));
    map.Add<BooleanParamProxy>("bgFloorEnabled", "Use environment texture",
                               ParameterOf(properties, &P::GetBackgroundFloorEnabledParameter));
    map.Add<ScalarParamProxy>("bgFloorScale", "Texture scale",
                              ParameterOf(properties, &P::GetBackgroundFloorScaleParameter));
    map.Add<ScalarParamProxy>("shadowLevel", "Shadow level", ParameterOf(properties, &P::GetShadowLevelParameter));
    map.Add<BooleanParamProxy>("lightmapEnabled", "Lightmap enabled",
                               ParameterOf(properties, &P::GetLightmapEnabledParameter));
    map.Add<BooleanParamProxy>("glowEnabled", "Glow", ParameterOf(properties, &P::GetGlowEnabledParameter));
    map.Add<ScalarParamProxy>("glowLevel", "Level", ParameterOf(properties, &P::GetGlowLevelParameter));
    map.Add<ScalarParamProxy>("glowThreshold", "Threshold", ParameterOf(properties, &P::GetGlowThresholdParameter));
    map.Add<EnumParamProxy>("startSnapshot", "Activate snapshot",
                            ParameterOf(properties, &P::GetStartSnapshotParameter));
    map.Add<ScalarParamProxy>("snapshotDelay", "With delay", ParameterOf(properties, &P::GetSnapshotDelayParameter));
    // This entry and the next have an empty title, so a view that needs a label for them must
    // bring its own.
    map.Add<BooleanParamProxy>("animationEnabled", "", ParameterOf(properties, &P::GetAnimationEnabledParameter));
    map.Add<BooleanParamProxy>("animationLooped", "", ParameterOf(properties, &P::GetAnimationLoopedParameter));
    map.Add<BooleanParamProxy>("canSetAnimationKeyframe", "Can set keyframe",
                               ParameterOf(properties, &P::GetCanSetAnimationKeyframeParameter));
    map.Add<BooleanParamProxy>("canDeleteAnimationKeyframe", "Can delete keyframe",
                               ParameterOf(properties, &P::GetCanDeleteAnimationKeyframeParameter));
}

void SceneInfo::SetContext(QQmlContext* context)
{
    // Values are matched to names by position: one map here for the one name given to
    // m_publication. Another published name needs another value in this list.
    m_publication.SetContext(context, {m_proxies.GetMap()});
}

const ParamProxyMap& SceneInfo::GetProxies() const
{
    return m_proxies;
}
