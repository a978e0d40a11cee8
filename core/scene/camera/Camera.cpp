#include "scene/camera/Camera.h"

#include "geometry/BoundingBox.h"
#include "geometry/EulerAngles.h"
#include "scene/Scene.h"
#include "scene/camera/CameraProjectors.h"
#include "scene/camera/CameraStateCommand.h"
#include "scene/camera/FitToView.h"
#include "scene/parameters/SceneLockGuard.h"

#include "ParameterIds.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

namespace Ids = ParameterIds;

const char* const ProjectionOptions[] = {"Perspective", "Orthographic", nullptr};

// Whatever the parameters hold, the matrices stay finite: a fov or aspect typed as 0 and an orthographic
// view zoomed to distance 0 would otherwise turn every matrix and ray into NaN.
constexpr float MinimumFov = 0.01f;
constexpr float MinimumAspect = 1e-4f;
constexpr float MaximumAspect = 1e4f;
constexpr float MinimumOrthographicHalfHeight = 1e-6f;

float Degrees(float radians)
{
    return glm::degrees(radians);
}

float Radians(float degrees)
{
    return glm::radians(degrees);
}

// The rotation of the camera's angles: its column 0 points from the target to the eye.
glm::mat3 CameraRotation(float yaw, float pitch, float roll)
{
    return EulerToMatrix(glm::vec3(roll, pitch, yaw));
}

} // namespace

bool operator==(const sCameraState& a, const sCameraState& b)
{
    return a.projection == b.projection && a.target == b.target && a.distance == b.distance && a.yaw == b.yaw &&
           a.pitch == b.pitch && a.roll == b.roll && a.fov == b.fov && a.aspect == b.aspect && a.nearZ == b.nearZ &&
           a.farZ == b.farZ && a.sensitivity == b.sensitivity && a.depthOfField == b.depthOfField &&
           a.fStop == b.fStop && a.diaphragmBlades == b.diaphragmBlades && a.bokehRotation == b.bokehRotation &&
           a.focusDistance == b.focusDistance && a.gamma == b.gamma && a.rotationEnabled == b.rotationEnabled &&
           a.zoomEnabled == b.zoomEnabled && a.panEnabled == b.panEnabled && a.minDistance == b.minDistance &&
           a.maxDistance == b.maxDistance && a.minYaw == b.minYaw && a.maxYaw == b.maxYaw && a.minPitch == b.minPitch &&
           a.maxPitch == b.maxPitch && a.idleAnimation == b.idleAnimation &&
           a.idleAnimationDelay == b.idleAnimationDelay && a.idleAnimationSpeed == b.idleAnimationSpeed;
}

sCameraState InitCameraState(const glm::vec3& target, float distance)
{
    sCameraState state;
    state.projection = CameraProjectionPerspective;
    state.target = target;
    state.distance = distance > 0.0f ? std::min(distance, 1000000.0f) : 0.0f;
    // Applied through SetYaw, which turns it into 270.
    state.yaw = -90.0f;
    state.pitch = 10.0f;
    state.roll = 0.0f;
    state.fov = 40.0f;
    state.aspect = 4.0f / 3.0f;
    state.farZ = 5.0f * distance > 1000.0f ? 5.0f * distance : 1000.0f;
    state.nearZ = std::max(state.farZ * 0.00001f, 0.1f);
    state.sensitivity = 1.0f;
    state.depthOfField = false;
    state.fStop = 4.0f;
    state.diaphragmBlades = 32;
    state.bokehRotation = 0.0f;
    state.focusDistance = distance;
    state.gamma = 1.0f;
    state.rotationEnabled = true;
    state.zoomEnabled = true;
    state.panEnabled = true;
    state.minDistance = 0.0f;
    state.maxDistance = state.farZ / 2.0f;
    state.minYaw = 0.0f;
    state.maxYaw = 360.0f;
    state.minPitch = -90.0f;
    state.maxPitch = 90.0f;
    state.idleAnimation = false;
    state.idleAnimationDelay = 5.0f;
    state.idleAnimationSpeed = 30.0f;
    return state;
}

Camera::Camera(Scene* scene)
    : m_pScene(scene), m_pNode(std::make_unique<Node>(QStringLiteral("Camera"), scene)),
      m_projection(CameraProjectionPerspective, ProjectionOptions, Ids::CameraProjection, this),
      m_target(glm::vec3(0.0f), 2, Ids::CameraTarget, this),
      m_distance(0.0f, 0.0f, 1000000.0f, 3, Ids::CameraDistance, this),
      m_yaw(0.0f, 0.0f, 360.0f, 1, Ids::CameraYaw, this), m_pitch(0.0f, -89.9f, 89.9f, 1, Ids::CameraPitch, this),
      m_roll(0.0f, -180.0f, 180.0f, 1, Ids::CameraRoll, this),
      m_fov(40.0f, FLT_MIN, 179.0f, 1, Ids::CameraFieldOfView, this),
      m_aspect(1.0f, FLT_MIN, FLT_MAX, 3, Ids::CameraAspect, this),
      m_nearZ(0.1f, 0.001f, FLT_MAX, 2, Ids::CameraNearZ, this),
      m_farZ(1000.0f, 1.0f, FLT_MAX, 1, Ids::CameraFarZ, this),
      m_sensitivity(100.0f, 0.0f, 400.0f, 1, Ids::CameraSensitivity, this, 0.01f),
      m_depthOfField(false, Ids::CameraDepthOfField, this), m_fStop(1.0f, FLT_MIN, FLT_MAX, 2, Ids::CameraFStop, this),
      m_focusDistance(1.0f, FLT_MIN, FLT_MAX, 3, Ids::CameraFocusDistance, this),
      m_diaphragmBlades(32, 3, 32, Ids::CameraDiaphragmBlades, this),
      m_bokehRotation(0.0f, -360.0f, 360.0f, 1, Ids::CameraBokehRotation, this),
      m_gamma(1.0f, FLT_MIN, FLT_MAX, 3, Ids::CameraGamma, this),
      m_rotationEnabled(true, Ids::CameraRotationEnabled, this), m_zoomEnabled(true, Ids::CameraZoomEnabled, this),
      m_panEnabled(true, Ids::CameraPanEnabled, this),
      m_minDistance(0.0f, 0.0f, 1000000.0f, 3, Ids::CameraMinDistance, this),
      m_maxDistance(500.0f, 0.0f, 1000000.0f, 3, Ids::CameraMaxDistance, this),
      m_minYaw(0.0f, 0.0f, 360.0f, 1, Ids::CameraMinYaw, this),
      m_maxYaw(360.0f, 0.0f, 360.0f, 1, Ids::CameraMaxYaw, this),
      m_minPitch(-90.0f, -90.0f, 90.0f, 1, Ids::CameraMinPitch, this),
      m_maxPitch(90.0f, -90.0f, 90.0f, 1, Ids::CameraMaxPitch, this),
      m_idleAnimation(false, Ids::CameraIdleAnimation, this),
      m_idleAnimationDelay(5.0f, 0.0f, 100000.0f, 1, Ids::CameraIdleAnimationDelay, this),
      m_idleAnimationSpeed(30.0f, -360.0f, 360.0f, 1, Ids::CameraIdleAnimationSpeed, this)
{
    ApplyState(InitCameraState(glm::vec3(0.0f, 0.0f, 5.0f), 25.0f));
}

Camera::~Camera() = default;

IEnumParameter* Camera::GetProjectionParameter()
{
    return &m_projection;
}

IVec3Parameter* Camera::GetTargetParameter()
{
    return &m_target;
}

IScalarParameter* Camera::GetDistanceParameter()
{
    return &m_distance;
}

IScalarParameter* Camera::GetYawParameter()
{
    return &m_yaw;
}

IScalarParameter* Camera::GetPitchParameter()
{
    return &m_pitch;
}

IScalarParameter* Camera::GetRollParameter()
{
    return &m_roll;
}

IScalarParameter* Camera::GetFieldOfViewParameter()
{
    return &m_fov;
}

IScalarParameter* Camera::GetAspectParameter()
{
    return &m_aspect;
}

IScalarParameter* Camera::GetNearZParameter()
{
    return &m_nearZ;
}

IScalarParameter* Camera::GetFarZParameter()
{
    return &m_farZ;
}

IScalarParameter* Camera::GetSensitivityParameter()
{
    return &m_sensitivity;
}

IBooleanParameter* Camera::GetDepthOfFieldParameter()
{
    return &m_depthOfField;
}

IScalarParameter* Camera::GetFStopParameter()
{
    return &m_fStop;
}

IScalarParameter* Camera::GetFocusDistanceParameter()
{
    return &m_focusDistance;
}

IIntegerParameter* Camera::GetDiaphragmBladesParameter()
{
    return &m_diaphragmBlades;
}

IScalarParameter* Camera::GetBokehRotationParameter()
{
    return &m_bokehRotation;
}

IScalarParameter* Camera::GetGammaParameter()
{
    return &m_gamma;
}

IBooleanParameter* Camera::GetRotationEnabledParameter()
{
    return &m_rotationEnabled;
}

IBooleanParameter* Camera::GetZoomEnabledParameter()
{
    return &m_zoomEnabled;
}

IBooleanParameter* Camera::GetPanEnabledParameter()
{
    return &m_panEnabled;
}

IScalarParameter* Camera::GetMinDistanceParameter()
{
    return &m_minDistance;
}

IScalarParameter* Camera::GetMaxDistanceParameter()
{
    return &m_maxDistance;
}

IScalarParameter* Camera::GetMinYawParameter()
{
    return &m_minYaw;
}

IScalarParameter* Camera::GetMaxYawParameter()
{
    return &m_maxYaw;
}

IScalarParameter* Camera::GetMinPitchParameter()
{
    return &m_minPitch;
}

IScalarParameter* Camera::GetMaxPitchParameter()
{
    return &m_maxPitch;
}

IBooleanParameter* Camera::GetIdleAnimationParameter()
{
    return &m_idleAnimation;
}

IScalarParameter* Camera::GetIdleAnimationDelayParameter()
{
    return &m_idleAnimationDelay;
}

IScalarParameter* Camera::GetIdleAnimationSpeedParameter()
{
    return &m_idleAnimationSpeed;
}

ICameraProjector* Camera::GetProjector()
{
    return m_pProjector.get();
}

std::unique_ptr<IFitToView> Camera::CreateFitToView()
{
    return std::make_unique<FitToView>(m_pScene);
}

void Camera::DecomposeStateMatrix(const glm::mat4& matrix, glm::vec3& target, glm::vec3& yawPitchRoll, float& distance,
                                  float& fov)
{
    target = glm::vec3(matrix[3]);
    const glm::vec3 right(matrix[0]);
    const glm::vec3 up(matrix[1]);
    const glm::vec3 backward(matrix[2]);
    distance = glm::length(backward);
    fov = glm::length(right);
    const float yaw = Degrees(std::atan2(backward.y, backward.x));
    const float pitch = Degrees(std::atan2(backward.z, std::sqrt(backward.x * backward.x + backward.y * backward.y)));
    const float roll = Degrees(std::atan2(-right.z / fov, up.z / glm::length(up)));
    yawPitchRoll = glm::vec3(yaw, pitch, roll);
}

glm::mat4 Camera::ComposeStateMatrix(const glm::vec3& target, const glm::vec3& yawPitchRoll, float distance, float fov)
{
    const glm::mat3 rotation = CameraRotation(yawPitchRoll.x, yawPitchRoll.y, yawPitchRoll.z);
    glm::mat4 matrix(1.0f);
    matrix[0] = glm::vec4(fov * rotation[1], 0.0f);
    matrix[1] = glm::vec4(rotation[2], 0.0f);
    matrix[2] = glm::vec4(distance * rotation[0], 0.0f);
    matrix[3] = glm::vec4(target, 1.0f);
    return matrix;
}

INode* Camera::GetNode()
{
    return m_pNode.get();
}

ICoreInstance* Camera::GetCoreInstance()
{
    return m_pScene->GetCoreInstance();
}

void Camera::PushCommand(QUndoCommand* command)
{
    m_pScene->PushCommand(command);
}

void Camera::OnParameterChanged(int id)
{
    switch (id) {
    case Ids::CameraStateApplied:
    case Ids::CameraDepthOfField:
        UpdateDepthOfFieldEnabled();
        break;
    case Ids::CameraDistance:
    case Ids::CameraNearZ:
    case Ids::CameraFarZ:
    case Ids::CameraMinDistance:
    case Ids::CameraMaxDistance:
        ApplyClipRule();
        ApplyDistanceRule();
        break;
    case Ids::CameraYaw:
    case Ids::CameraMinYaw:
    case Ids::CameraMaxYaw:
        SetYaw(m_yaw.GetValue());
        break;
    case Ids::CameraPitch:
    case Ids::CameraMinPitch:
    case Ids::CameraMaxPitch:
        SetPitch(m_pitch.GetValue());
        break;
    case Ids::CameraProjection:
        if (!m_pProjector || m_pProjector->GetProjectionType() != m_projection.GetValue()) {
            SceneLockGuard lock(m_pScene, SceneModificationCamera);
            UpdateProjector();
        }
        break;
    case Ids::CameraRotationEnabled:
    case Ids::CameraZoomEnabled:
    case Ids::CameraPanEnabled:
        UpdateLimitsEnabled();
        break;
    case Ids::CameraIdleAnimation:
        UpdateIdleEnabled();
        break;
    default:
        break;
    }
    UpdateTransform(true);
    UpdateProjection();
    UpdateMatrices();
}

Scene* Camera::GetScene() const
{
    return m_pScene;
}

Node& Camera::GetNodeImpl()
{
    return *m_pNode;
}

const glm::mat4& Camera::GetWorldMatrix() const
{
    return m_worldMatrix;
}

const glm::mat4& Camera::GetViewMatrix() const
{
    return m_viewMatrix;
}

const glm::mat4& Camera::GetProjectionMatrix() const
{
    return m_projectionMatrix;
}

const glm::mat4& Camera::GetViewProjectionMatrix() const
{
    return m_viewProjectionMatrix;
}

glm::vec3 Camera::GetEye() const
{
    return glm::vec3(m_worldMatrix[3]);
}

sCameraState Camera::GetState() const
{
    sCameraState state;
    state.projection = m_projection.GetValue();
    state.target = m_target.GetValue();
    state.distance = m_distance.GetValue();
    state.yaw = m_yaw.GetValue();
    state.pitch = m_pitch.GetValue();
    state.roll = m_roll.GetValue();
    state.fov = m_fov.GetValue();
    state.aspect = m_aspect.GetValue();
    state.nearZ = m_nearZ.GetValue();
    state.farZ = m_farZ.GetValue();
    state.sensitivity = m_sensitivity.GetInternalValue();
    state.depthOfField = m_depthOfField.GetValue();
    state.fStop = m_fStop.GetValue();
    state.diaphragmBlades = m_diaphragmBlades.GetValue();
    state.bokehRotation = m_bokehRotation.GetValue();
    state.focusDistance = m_focusDistance.GetValue();
    state.gamma = m_gamma.GetValue();
    state.rotationEnabled = m_rotationEnabled.GetValue();
    state.zoomEnabled = m_zoomEnabled.GetValue();
    state.panEnabled = m_panEnabled.GetValue();
    state.minDistance = m_minDistance.GetValue();
    state.maxDistance = m_maxDistance.GetValue();
    state.minYaw = m_minYaw.GetValue();
    state.maxYaw = m_maxYaw.GetValue();
    state.minPitch = m_minPitch.GetValue();
    state.maxPitch = m_maxPitch.GetValue();
    state.idleAnimation = m_idleAnimation.GetValue();
    state.idleAnimationDelay = m_idleAnimationDelay.GetValue();
    state.idleAnimationSpeed = m_idleAnimationSpeed.GetValue();
    return state;
}

void Camera::ApplyState(const sCameraState& state)
{
    // Limits before the values they limit.
    m_minDistance.SetValueNoUndo(state.minDistance);
    m_maxDistance.SetValueNoUndo(state.maxDistance);
    m_minYaw.SetValueNoUndo(state.minYaw);
    m_maxYaw.SetValueNoUndo(state.maxYaw);
    m_minPitch.SetValueNoUndo(state.minPitch);
    m_maxPitch.SetValueNoUndo(state.maxPitch);

    m_projection.SetValueNoUndo(state.projection);
    m_target.SetValueNoUndo(state.target);
    m_distance.SetValueNoUndo(state.distance);
    SetYaw(state.yaw);
    SetPitch(state.pitch);

    m_roll.SetValueNoUndo(state.roll);
    m_fov.SetValueNoUndo(state.fov);
    m_aspect.SetValueNoUndo(state.aspect);
    m_nearZ.SetValueNoUndo(state.nearZ);
    m_farZ.SetValueNoUndo(state.farZ);
    m_sensitivity.SetValueNoUndo(state.sensitivity * 100.0f);

    m_depthOfField.SetValueNoUndo(state.depthOfField);
    m_fStop.SetValueNoUndo(state.fStop);
    m_focusDistance.SetValueNoUndo(state.focusDistance);
    m_diaphragmBlades.SetValueNoUndo(state.diaphragmBlades);
    m_bokehRotation.SetValueNoUndo(state.bokehRotation);
    m_gamma.SetValueNoUndo(state.gamma);

    m_rotationEnabled.SetValueNoUndo(state.rotationEnabled);
    m_zoomEnabled.SetValueNoUndo(state.zoomEnabled);
    m_panEnabled.SetValueNoUndo(state.panEnabled);
    m_idleAnimation.SetValueNoUndo(state.idleAnimation);
    UpdateIdleEnabled();
    m_idleAnimationDelay.SetValueNoUndo(state.idleAnimationDelay);
    m_idleAnimationSpeed.SetValueNoUndo(state.idleAnimationSpeed);
    FinishAppliedState();
}

void Camera::SetState(const sCameraState& state)
{
    SceneLockGuard lock(m_pScene, SceneModificationCamera);
    ApplyState(state);
}

void Camera::Reset()
{
    const sBoundingBox& box = m_pScene->GetRoot().GetBoundingBox();
    if (!IsEmpty(box)) {
        const glm::vec3 centre = (box.min + box.max) * 0.5f;
        ApplyState(InitCameraState(centre, std::max(1.0f, 1.5f * glm::length(box.max - box.min))));
    } else {
        ApplyState(InitCameraState(glm::vec3(0.0f, 0.0f, 5.0f), 25.0f));
    }
}

void Camera::Orbit(float dYaw, float dPitch)
{
    SceneLockGuard lock(m_pScene, SceneModificationCamera);
    const float factor = m_sensitivity.GetInternalValue();
    SetYaw(m_yaw.GetValue() + dYaw * factor);
    SetPitch(m_pitch.GetValue() + dPitch * factor);
    OnParameterChanged(Ids::CameraYaw);
}

void Camera::Pan(float dx, float dy, const glm::vec3* pivot)
{
    SceneLockGuard lock(m_pScene, SceneModificationCamera);
    float depth = m_distance.GetValue();
    if (m_projection.GetValue() == CameraProjectionOrthographic)
        depth = 1.0f;
    else if (pivot)
        depth = glm::dot(GetEye() - *pivot, glm::vec3(m_worldMatrix[2]));
    const float across = -dx * depth / m_projectionMatrix[0][0];
    const float up = dy * depth / m_projectionMatrix[1][1];
    m_target.SetValueNoUndo(m_target.GetValue() + across * glm::vec3(m_worldMatrix[0]) +
                            up * glm::vec3(m_worldMatrix[1]));
    OnParameterChanged(Ids::CameraTarget);
}

void Camera::Zoom(float steps)
{
    SceneLockGuard lock(m_pScene, SceneModificationCamera);
    const float distance = m_distance.GetValue();
    const float factor = std::pow(1.03f, std::fabs(steps));
    float zoomed = steps < 0.0f ? distance / factor : distance * factor;
    // Close to the target the factor alone would barely move: every step goes at least half a unit.
    if (std::fabs(steps / 2.0f) > std::fabs(zoomed - distance))
        zoomed = distance + steps / 2.0f;
    const float held = DistanceRule(zoomed);
    m_focusDistance.SetValueNoUndo(m_focusDistance.GetValue() + held - distance);
    m_distance.SetValueNoUndo(held);
    OnParameterChanged(Ids::CameraDistance);
}

void Camera::SetTargetPoint(const glm::vec3& point)
{
    const sCameraState before = GetState();
    const glm::vec3 eye = GetEye();
    const glm::vec3 toEye = eye - point;
    sCameraState after = before;
    after.target = point;
    after.yaw = Degrees(std::atan2(toEye.y, toEye.x));
    after.pitch = Degrees(std::atan2(toEye.z, std::sqrt(toEye.x * toEye.x + toEye.y * toEye.y)));
    after.distance = glm::length(toEye);
    after.focusDistance = after.distance;
    PushStateCommand(before, after);
}

void Camera::SyncFromNode()
{
    SceneLockGuard lock(m_pScene, SceneModificationCamera);
    m_pNode->UpdateWorldMatrices();
    const glm::mat4 matrix = m_pNode->GetWorldMatrix();
    glm::vec3 target;
    glm::vec3 yawPitchRoll;
    float distance = 0.0f;
    float fov = 0.0f;
    DecomposeStateMatrix(matrix, target, yawPitchRoll, distance, fov);
    m_distance.SetValueNoUndo(distance);
    m_fov.SetValueNoUndo(fov);
    m_target.SetValueNoUndo(target);
    // At distance 0 the matrix holds no viewing direction: keep the current one rather than swing to yaw 0.
    if (glm::length(glm::vec3(matrix[2])) >= 1e-6f) {
        SetYaw(yawPitchRoll.x);
        SetPitch(yawPitchRoll.y);
    }
    m_roll.SetValueNoUndo(yawPitchRoll.z);
    UpdateTransform(false);
    OnParameterChanged(Ids::CameraTarget);
}

void Camera::SetFocusPoint(const glm::vec3& point)
{
    m_focusDistance.SetValue(-(m_viewMatrix * glm::vec4(point, 1.0f)).z);
}

void Camera::SetYaw(float yaw)
{
    float angle = std::fmod(yaw, 360.0f);
    if (angle < 0.0f)
        angle += 360.0f;
    const float minYaw = m_minYaw.GetValue();
    const float maxYaw = m_maxYaw.GetValue();
    if (minYaw < maxYaw) {
        // Outside the range: to the nearer bound around the circle.
        if (angle < minYaw || angle > maxYaw)
            angle = std::fmod(minYaw + 360.0f - angle, 360.0f) < (360.0f - maxYaw + minYaw) / 2.0f ? minYaw : maxYaw;
    } else if (minYaw > maxYaw) {
        // The allowed range wraps through 0.
        if (angle > maxYaw && angle < minYaw)
            angle = angle > (minYaw + maxYaw) / 2.0f ? minYaw : maxYaw;
    }
    m_yaw.SetValueNoUndo(angle);
}

void Camera::SetPitch(float pitch)
{
    const float minPitch = m_minPitch.GetValue();
    m_pitch.SetValueNoUndo(pitch <= minPitch ? minPitch : std::min(pitch, m_maxPitch.GetValue()));
}

void Camera::UpdateTransform(bool notify)
{
    // A floor that stops the camera keeps the target and the eye at least 2 x near above it.
    const float floorHeight = 2.0f * m_nearZ.GetValue();
    if (m_pScene->GetFloorEnabledParameter()->GetValue() && m_pScene->GetFloorObstacleParameter()->GetValue()) {
        glm::vec3 target = m_target.GetValue();
        if (target.z < floorHeight) {
            target.z = floorHeight;
            m_target.SetValueNoUndo(target);
        }
        const float distance = m_distance.GetValue();
        if (distance > 0.0f && m_pitch.GetValue() < 0.0f) {
            const float lowest = Degrees(std::asin(std::max(-1.0f, (floorHeight - target.z) / distance)));
            m_pitch.SetValueNoUndo(std::max(m_pitch.GetValue(), lowest));
        }
    }

    const glm::vec3 target = m_target.GetValue();
    const float distance = m_distance.GetValue();
    const float yaw = Radians(m_yaw.GetValue());
    const float pitch = Radians(m_pitch.GetValue());
    const glm::vec3 eye = target + distance * glm::vec3(std::cos(yaw) * std::cos(pitch),
                                                        std::sin(yaw) * std::cos(pitch), std::sin(pitch));
    const glm::mat3 rotation = CameraRotation(m_yaw.GetValue(), m_pitch.GetValue(), m_roll.GetValue());
    m_worldMatrix[0] = glm::vec4(rotation[1], 0.0f);
    m_worldMatrix[1] = glm::vec4(rotation[2], 0.0f);
    m_worldMatrix[2] = glm::vec4(rotation[0], 0.0f);
    m_worldMatrix[3] = glm::vec4(eye, 1.0f);

    if (notify) {
        m_pNode->SetWorldMatrix(ComposeStateMatrix(
            target, glm::vec3(m_yaw.GetValue(), m_pitch.GetValue(), m_roll.GetValue()), distance, m_fov.GetValue()));
        m_pNode->UpdateWorldMatrices();
    }
}

void Camera::UpdateProjection()
{
    m_projectionMatrix = ProjectionFor(m_aspect.GetValue());
}

void Camera::UpdateMatrices()
{
    FinishMatrices(true);
}

void Camera::UpdateMatricesForAspect(float aspect)
{
    m_projectionMatrix = ProjectionFor(aspect);
    FinishMatrices(false);
}

void Camera::PushStateCommand(const sCameraState& before, const sCameraState& after)
{
    PushCommand(new CameraStateCommand(this, before, after));
}

void Camera::FinishAppliedState()
{
    UpdateProjector();
    UpdateLimitsEnabled();
    OnParameterChanged(Ids::CameraStateApplied);
}

void Camera::ApplyClipRule()
{
    const float nearZ = m_nearZ.GetValue();
    const float farZ = m_farZ.GetValue();
    if (farZ < nearZ + 0.1f)
        m_farZ.SetValueNoUndo(nearZ + 0.1f);
    else if (nearZ < farZ * 0.00001f)
        m_nearZ.SetValueNoUndo(farZ * 0.00001f);
}

void Camera::ApplyDistanceRule()
{
    m_distance.SetValueNoUndo(DistanceRule(m_distance.GetValue()));
}

float Camera::DistanceRule(float distance) const
{
    const float minDistance = m_minDistance.GetValue();
    if (distance <= minDistance)
        return minDistance;
    return std::min({distance, m_maxDistance.GetValue(), m_farZ.GetValue() / 2.0f});
}

void Camera::UpdateDepthOfFieldEnabled()
{
    const bool on = m_depthOfField.GetValue();
    for (auto* parameter : {&m_fStop, &m_focusDistance, &m_bokehRotation}) {
        parameter->SetEnabled(on);
        parameter->SetVisible(on);
    }
    m_diaphragmBlades.SetEnabled(on);
    m_diaphragmBlades.SetVisible(on);
}

void Camera::UpdateIdleEnabled()
{
    const bool on = m_idleAnimation.GetValue();
    m_idleAnimationDelay.SetEnabled(on);
    m_idleAnimationSpeed.SetEnabled(on);
}

void Camera::UpdateLimitsEnabled()
{
    const bool rotation = m_rotationEnabled.GetValue();
    for (auto* parameter : {&m_minYaw, &m_maxYaw, &m_minPitch, &m_maxPitch})
        parameter->SetEnabled(rotation);
    const bool zoom = m_zoomEnabled.GetValue();
    m_minDistance.SetEnabled(zoom);
    m_maxDistance.SetEnabled(zoom);
}

void Camera::UpdateProjector()
{
    const int projection = m_projection.GetValue();
    if (m_pProjector && m_pProjector->GetProjectionType() == projection)
        return;
    m_pProjector.reset(CreateCameraProjector(projection));
}

glm::mat4 Camera::ProjectionFor(float aspect) const
{
    const float fov = Radians(std::max(m_fov.GetValue(), MinimumFov));
    aspect = std::clamp(aspect, MinimumAspect, MaximumAspect);
    const float nearZ = m_nearZ.GetValue();
    const float farZ = m_farZ.GetValue();
    glm::mat4 matrix(0.0f);
    if (m_projection.GetValue() == CameraProjectionOrthographic) {
        const float halfHeight = std::max(std::tan(fov / 2.0f) * m_distance.GetValue(), MinimumOrthographicHalfHeight);
        const float halfWidth = halfHeight * aspect;
        matrix[0][0] = 1.0f / halfWidth;
        matrix[1][1] = 1.0f / halfHeight;
        matrix[2][2] = -2.0f / (farZ - nearZ);
        matrix[3][2] = -(farZ + nearZ) / (farZ - nearZ);
        matrix[3][3] = 1.0f;
    } else {
        const float top = nearZ * std::tan(fov / 2.0f);
        const float right = top * aspect;
        matrix[0][0] = nearZ / right;
        matrix[1][1] = nearZ / top;
        matrix[2][2] = -(farZ + nearZ) / (farZ - nearZ);
        matrix[2][3] = -1.0f;
        matrix[3][2] = -2.0f * farZ * nearZ / (farZ - nearZ);
    }
    return matrix;
}

void Camera::FinishMatrices(bool notify)
{
    m_viewMatrix = glm::inverse(m_worldMatrix);
    m_viewProjectionMatrix = m_projectionMatrix * m_viewMatrix;
    if (m_pProjector)
        m_pProjector->Setup(this);
    if (notify)
        emit m_pScene->cameraChanged();
}
