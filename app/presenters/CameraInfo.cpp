/*
 * Wraps the parameters of a camera in proxies and publishes them to QML as one map. The
 * constructor fills the map once, and the set of entries stays the same from then on. SetContext
 * hands that map to the publication, which moves it from the context used before to the new one.
 * Edits go from the panel through a proxy to its parameter without passing this class again.
 */
#include "CameraInfo.h"

#include "BooleanParamProxy.h"
#include "EnumParamProxy.h"
#include "IntegerParamProxy.h"
#include "ScalarParamProxy.h"
#include "Vec3ParamProxy.h"

#include "ICamera.h"

// Gamma comes before the depth-of-field entries, unlike the camera's getters: the map keeps the panel's order.
CameraInfo::CameraInfo(ICamera* camera)
{
    using C = ICamera;
    // The getters run here and the camera pointer is dropped afterwards, so a parameter object
    // that the camera replaced later would not be picked up.
    ParamProxyMap& map = m_proxies;
    map.Add<EnumParamProxy>("projection", "Projection", ParameterOf(camera, &C::GetProjectionParameter));
    // The target is one entry with three components, while the angles below it are separate
    // scalars that can be edited singly.
    map.Add<Vec3ParamProxy>("target", "Target", ParameterOf(camera, &C::GetTargetParameter));
    map.Add<ScalarParamProxy>("distance", "Distance", ParameterOf(camera, &C::GetDistanceParameter));
    map.Add<ScalarParamProxy>("yaw", "Yaw", ParameterOf(camera, &C::GetYawParameter));
    map.Add<ScalarParamProxy>("pitch", "Pitch", ParameterOf(camera, &C::GetPitchParameter));
    map.Add<ScalarParamProxy>("roll", "Roll", ParameterOf(camera, &C::GetRollParameter));
    map.Add<ScalarParamProxy>("fov", "Field of view", ParameterOf(camera, &C::GetFieldOfViewParameter));
    map.Add<ScalarParamProxy>("aspect", "Aspect", ParameterOf(camera, &C::GetAspectParameter));
    map.Add<ScalarParamProxy>("nearZ", "Z near", ParameterOf(camera, &C::GetNearZParameter));
    map.Add<ScalarParamProxy>("farZ", "Z far", ParameterOf(camera, &C::GetFarZParameter));
    map.Add<ScalarParamProxy>("sensitivity", "Sensitivity", ParameterOf(camera, &C::GetSensitivityParameter));
    map.Add<ScalarParamProxy>("gamma", "Gamma", ParameterOf(camera, &C::GetGammaParameter));
    // The switch and the lens entries after it are bound independently; turning it off neither
    // unbinds nor resets them.
    map.Add<BooleanParamProxy>("depthOfField", "Depth of field", ParameterOf(camera, &C::GetDepthOfFieldParameter));
    map.Add<ScalarParamProxy>("fStop", "f-Stop", ParameterOf(camera, &C::GetFStopParameter));
    map.Add<ScalarParamProxy>("focusDistance", "Focus distance", ParameterOf(camera, &C::GetFocusDistanceParameter));
    map.Add<IntegerParamProxy>("diaphragmBlades", "Diaphragm blades",
                               ParameterOf(camera, &C::GetDiaphragmBladesParameter));
    map.Add<ScalarParamProxy>("bokehRotation", "Bokeh rotation", ParameterOf(camera, &C::GetBokehRotationParameter));
    map.Add<BooleanParamProxy>("rotationEnabled", "Allow rotation",
                               ParameterOf(camera, &C::GetRotationEnabledParameter));
    map.Add<BooleanParamProxy>("zoomEnabled", "Allow zoom", ParameterOf(camera, &C::GetZoomEnabledParameter));
    map.Add<BooleanParamProxy>("panEnabled", "Allow pan", ParameterOf(camera, &C::GetPanEnabledParameter));
    // Lower and upper limits are separate entries, and nothing here compares them or applies them
    // to the distance, yaw or pitch above.
    map.Add<ScalarParamProxy>("minDistance", "Min distance", ParameterOf(camera, &C::GetMinDistanceParameter));
    map.Add<ScalarParamProxy>("maxDistance", "Max distance", ParameterOf(camera, &C::GetMaxDistanceParameter));
    map.Add<ScalarParamProxy>("minYaw", "Min yaw", ParameterOf(camera, &C::GetMinYawParameter));
    map.Add<ScalarParamProxy>("maxYaw", "Max yaw", ParameterOf(camera, &C::GetMaxYawParameter));
    map.Add<ScalarParamProxy>("minPitch", "Min pitch", ParameterOf(camera, &C::GetMinPitchParameter));
    map.Add<ScalarParamProxy>("maxPitch", "Max pitch", ParameterOf(camera, &C::GetMaxPitchParameter));
    map.Add<BooleanParamProxy>("idleAnim", "Idle animation", ParameterOf(camera, &C::GetIdleAnimationParameter));
    // "Delay" and "Rotation speed" get their meaning from the idle animation switch before them,
    // so they should stay next to it.
    map.Add<ScalarParamProxy>("idleAnimDelay", "Delay", ParameterOf(camera, &C::GetIdleAnimationDelayParameter));
    map.Add<ScalarParamProxy>("idleAnimSpeed", "Rotation speed",
                              ParameterOf(camera, &C::GetIdleAnimationSpeedParameter));
}

// The list holds one value because the publication was made with one name; the two are paired by
// position and their counts are asserted equal.
void CameraInfo::SetContext(QQmlContext* context)
{
    m_publication.SetContext(context, {m_proxies.GetMap()});
}

// The reference is into this presenter and ends with it.
const ParamProxyMap& CameraInfo::GetProxies() const
{
    return m_proxies;
}
