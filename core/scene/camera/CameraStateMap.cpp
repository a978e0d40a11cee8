#include "scene/camera/Camera.h"

#include "scene/Scene.h"
#include "scene/parameters/SceneLockGuard.h"
#include "scene/parameters/ValueConversions.h"

namespace {

// The state map's flag bits.
constexpr int FlagRotationEnabled = 1;
constexpr int FlagZoomEnabled = 2;
constexpr int FlagPanEnabled = 4;
constexpr int FlagDepthOfField = 8;
constexpr int FlagIdleAnimation = 16;

} // namespace

QVariantMap Camera::StateToMap(const sCameraState& state, bool all)
{
    QVariantMap map;
    map[QStringLiteral("flags")] = (state.rotationEnabled ? FlagRotationEnabled : 0) |
                                   (state.zoomEnabled ? FlagZoomEnabled : 0) | (state.panEnabled ? FlagPanEnabled : 0) |
                                   (state.depthOfField ? FlagDepthOfField : 0) |
                                   (state.idleAnimation ? FlagIdleAnimation : 0);
    map[QStringLiteral("projection")] = unsigned(state.projection);
    Vec3ToVariantMap(map, QStringLiteral("target"), state.target);
    Vec3ToVariantMap(map, QStringLiteral("rotation"), glm::vec3(state.roll, state.pitch, state.yaw));
    map[QStringLiteral("dist")] = state.distance;
    map[QStringLiteral("fov")] = state.fov;
    map[QStringLiteral("aspect")] = state.aspect;
    map[QStringLiteral("nearZ")] = state.nearZ;
    map[QStringLiteral("farZ")] = state.farZ;
    map[QStringLiteral("sensitivity")] = state.sensitivity;
    map[QStringLiteral("minDistance")] = state.minDistance;
    map[QStringLiteral("maxDistance")] = state.maxDistance;
    map[QStringLiteral("minYaw")] = state.minYaw;
    map[QStringLiteral("maxYaw")] = state.maxYaw;
    map[QStringLiteral("minPitch")] = state.minPitch;
    map[QStringLiteral("maxPitch")] = state.maxPitch;
    if (all || state.depthOfField) {
        QVariantMap group;
        group[QStringLiteral("fStop")] = state.fStop;
        group[QStringLiteral("focusDistance")] = state.focusDistance;
        group[QStringLiteral("diaphragmBlades")] = state.diaphragmBlades;
        group[QStringLiteral("bokehRotation")] = state.bokehRotation;
        group[QStringLiteral("gamma")] = state.gamma;
        map[QStringLiteral("depthOfField")] = group;
    }
    if (all || state.idleAnimation) {
        QVariantMap group;
        group[QStringLiteral("delay")] = state.idleAnimationDelay;
        group[QStringLiteral("speed")] = state.idleAnimationSpeed;
        map[QStringLiteral("idleAnimation")] = group;
    }
    return map;
}

QVariantMap Camera::GetStateMap(bool all) const
{
    return StateToMap(GetState(), all);
}

void Camera::ApplyStateMap(const QVariantMap& map)
{
    const auto number = [](const QVariantMap& from, const char* key, float defaultValue) {
        return from.value(QLatin1String(key), defaultValue).toFloat();
    };

    m_minYaw.SetValueNoUndo(number(map, "minYaw", 0.0f));
    m_maxYaw.SetValueNoUndo(number(map, "maxYaw", 360.0f));
    m_minPitch.SetValueNoUndo(number(map, "minPitch", -90.0f));
    m_maxPitch.SetValueNoUndo(number(map, "maxPitch", 90.0f));
    const int flags =
        map.value(QStringLiteral("flags"), FlagRotationEnabled | FlagZoomEnabled | FlagPanEnabled).toInt();
    m_projection.SetValueNoUndo(int(map.value(QStringLiteral("projection"), 0u).toUInt()));
    m_target.SetValueNoUndo(Vec3FromVariantMap(map, QStringLiteral("target"), glm::vec3(0.0f)));
    const glm::vec3 rotation = Vec3FromVariantMap(map, QStringLiteral("rotation"), glm::vec3(0.0f));
    SetYaw(rotation.z);
    SetPitch(rotation.y);
    m_roll.SetValueNoUndo(rotation.x);

    m_distance.SetValueNoUndo(number(map, "dist", 50.0f));
    m_fov.SetValueNoUndo(number(map, "fov", 42.0f));
    m_aspect.SetValueNoUndo(number(map, "aspect", 16.0f / 9.0f));
    m_nearZ.SetValueNoUndo(number(map, "nearZ", 0.1f));
    m_farZ.SetValueNoUndo(number(map, "farZ", 1000.0f));
    m_sensitivity.SetValueNoUndo(number(map, "sensitivity", 1.0f) * 100.0f);
    m_minDistance.SetValueNoUndo(number(map, "minDistance", 0.0f));
    m_maxDistance.SetValueNoUndo(number(map, "maxDistance", m_farZ.GetValue() / 2.0f));

    m_rotationEnabled.SetValueNoUndo((flags & FlagRotationEnabled) != 0);
    m_zoomEnabled.SetValueNoUndo((flags & FlagZoomEnabled) != 0);
    m_panEnabled.SetValueNoUndo((flags & FlagPanEnabled) != 0);
    m_depthOfField.SetValueNoUndo((flags & FlagDepthOfField) != 0);
    if (map.contains(QStringLiteral("depthOfField"))) {
        const QVariantMap group = map.value(QStringLiteral("depthOfField")).toMap();
        m_fStop.SetValueNoUndo(number(group, "fStop", 1.0f));
        m_focusDistance.SetValueNoUndo(number(group, "focusDistance", 100.0f));
        m_diaphragmBlades.SetValueNoUndo(group.value(QStringLiteral("diaphragmBlades"), 8).toInt());
        m_bokehRotation.SetValueNoUndo(number(group, "bokehRotation", 0.0f));
        m_gamma.SetValueNoUndo(number(group, "gamma", 1.2f));
    }
    m_idleAnimation.SetValueNoUndo((flags & FlagIdleAnimation) != 0);
    if (map.contains(QStringLiteral("idleAnimation"))) {
        const QVariantMap group = map.value(QStringLiteral("idleAnimation")).toMap();
        m_idleAnimationDelay.SetValueNoUndo(number(group, "delay", 5.0f));
        m_idleAnimationSpeed.SetValueNoUndo(number(group, "speed", 30.0f));
    }
    UpdateIdleEnabled();
    FinishAppliedState();
}

void Camera::SetStateMap(const QVariantMap& map)
{
    SceneLockGuard lock(m_pScene, SceneModificationCamera);
    ApplyStateMap(map);
}
