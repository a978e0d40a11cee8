/*
 * Implements the scene's orbit camera: its settings live in undoable parameters, and the matrices
 * are derived from them. An edit arrives in OnParameterChanged, which first corrects the values
 * that depend on each other and then rebuilds transform, projection and combined matrices. A whole
 * state takes another path: ApplyState writes the parameters without undo, limits first, and
 * FinishAppliedState does a single rebuild at the end. sCameraState carries the settings between
 * these paths, so GetState, ApplyState and the equality operator must cover the same fields.
 */
#include "scene/camera/Camera.h"

#include "scene/camera/CameraProjectors.h"
#include "scene/camera/CameraStateCommand.h"
#include "scene/camera/FitToView.h"
#include "scene/Scene.h"
#include "scene/parameters/SceneLockGuard.h"

#include "ParameterIds.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

namespace Ids = ParameterIds;

// The parameter receives this array without a count, so the null entry marks its end.
const char* const ProjectionOptions[] = {"Perspective", "Orthographic", nullptr};

} // namespace

// Compares each field exactly, without a tolerance. Equivalent angles count as different: a state
// with yaw -90 is not equal to the one read back after applying it, which holds 270. A field added
// to the struct has to be added here too, or a change to it alone would go unnoticed.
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
    // The cap equals the upper bound of the distance parameter. A zero or negative distance puts
    // the eye on the target.
    state.distance = distance > 0.0f ? std::min(distance, 1000000.0f) : 0.0f;
    // Applied through SetYaw, which turns it into 270.
    state.yaw = -90.0f;
    state.pitch = 10.0f;
    state.roll = 0.0f;
    state.fov = 40.0f;
    state.aspect = 4.0f / 3.0f;
    // The far plane grows with the distance so that the target stays well inside the view volume:
    // 25 gives 125 and therefore the floor of 1000, while 1000 gives 5000.
    state.farZ = 5.0f * distance > 1000.0f ? 5.0f * distance : 1000.0f;
    // Uses the same ratio as ApplyClipRule, so a default state already satisfies that rule. The
    // 0.1 floor holds until far exceeds 10000: far 5000 gives 0.05 and so 0.1, far 500000 gives 5.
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
    // Half the far plane is also the cap in DistanceRule, so the two limits agree for a default
    // state.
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

// The initial values and ranges given here only set the parameters up; the body then overwrites
// the values with the default state. For distance 25 that means near 0.1, far 1000 and a maximum
// distance of 500. The parameters receive the camera as their owner while it is still under
// construction.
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
    // Creates the first projector as well, through FinishAppliedState; until then the pointer is
    // null.
    ApplyState(InitCameraState(glm::vec3(0.0f, 0.0f, 5.0f), 25.0f));
}

// Defined here because the header only forward-declares Node, and the unique_ptr needs the
// complete type to destroy it.
Camera::~Camera() = default;

// Points at a member of the camera, as the other parameter getters below do: the caller must not
// delete it or use it after the camera is gone.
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

// The projector stays owned by the camera and is destroyed when the projection type changes, so
// fetch it again after such a change instead of keeping the pointer.
ICameraProjector* Camera::GetProjector()
{
    return m_pProjector.get();
}

// Each call makes a new tool that belongs to the caller.
std::unique_ptr<IFitToView> Camera::CreateFitToView()
{
    return std::make_unique<FitToView>(m_pScene);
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

// Works in two phases: the switch corrects the parameters affected by the edit, then the matrices
// are rebuilt from the corrected values. The rebuild follows for ids without a case too, such as
// the target or roll.
void Camera::OnParameterChanged(int id)
{
    switch (id) {
    // An applied state shares the depth-of-field branch and so skips the clip and distance rules
    // below; its values are kept as they were written.
    case Ids::CameraStateApplied:
    case Ids::CameraDepthOfField:
        UpdateDepthOfFieldEnabled();
        break;
    case Ids::CameraDistance:
    case Ids::CameraNearZ:
    case Ids::CameraFarZ:
    case Ids::CameraMinDistance:
    case Ids::CameraMaxDistance:
        // The clip rule must come first, because it can move the far plane and the distance rule
        // caps the distance at half of it.
        ApplyClipRule();
        ApplyDistanceRule();
        break;
    case Ids::CameraYaw:
    case Ids::CameraMinYaw:
    case Ids::CameraMaxYaw:
        // Feeding the current value back through the setter serves both cases: an edited yaw is
        // normalised and limited, and an edited limit pulls the existing yaw inside.
        SetYaw(m_yaw.GetValue());
        break;
    case Ids::CameraPitch:
    case Ids::CameraMinPitch:
    case Ids::CameraMaxPitch:
        SetPitch(m_pitch.GetValue());
        break;
    case Ids::CameraProjection:
        // UpdateProjector makes the same test, but repeating it here means the scene lock is taken
        // only when the projector is really replaced.
        if (!m_pProjector || m_pProjector->GetProjectionType() != m_projection.GetValue()) {
            // The guard's scope ends with this block, so the lock is released before the matrices
            // are rebuilt.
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
    // The order matters: the view matrix comes from the world matrix, and the view-projection
    // matrix needs both the new view and the new projection.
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

// This and the following matrix getters return references to the live members, so a later rebuild
// changes what the caller sees. Copy the matrix to keep a pose.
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

const glm::mat4& Camera::GetInverseViewProjectionMatrix() const
{
    return m_inverseViewProjectionMatrix;
}

glm::vec3 Camera::GetEye() const
{
    // glm matrices are stored by column, so index 3 selects the fourth column, which holds the
    // translation.
    return glm::vec3(m_worldMatrix[3]);
}

// Yaw and pitch come back as the parameters hold them, after normalising and limiting, so they can
// differ from the state that was last applied.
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
    // The parameter holds percent and the state holds a factor: 150 is read here as 1.5, and
    // ApplyState multiplies by 100 to go back.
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
    // Yaw and pitch go through their setters, which read the limits stored above; written earlier,
    // they would be held to the limits of the previous state.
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
    // Needed here because FinishAppliedState refreshes the enables of the depth-of-field, rotation
    // and zoom settings, but not those of the idle animation.
    UpdateIdleEnabled();
    m_idleAnimationDelay.SetValueNoUndo(state.idleAnimationDelay);
    m_idleAnimationSpeed.SetValueNoUndo(state.idleAnimationSpeed);
    FinishAppliedState();
}

// The lock is held until the function returns, so it covers both the parameter writes and the
// rebuild that ends ApplyState.
void Camera::SetState(const sCameraState& state)
{
    SceneLockGuard lock(m_pScene, SceneModificationCamera);
    ApplyState(state);
}

void Camera::SetYaw(float yaw)
{
    // fmod keeps the sign of its first argument, hence the correction below: 725 becomes 5, while
    // -90 stays -90 and is then raised to 270.
    float angle = std::fmod(yaw, 360.0f);
    if (angle < 0.0f)
        angle += 360.0f;
    const float minYaw = m_minYaw.GetValue();
    const float maxYaw = m_maxYaw.GetValue();
    // Example for limits 30 to 90: the forbidden arc is 300 degrees, so its middle lies 150 from
    // either bound. Yaw 350 is 40 below the minimum and becomes 30; yaw 200 is 190 below it and
    // becomes 90. Example for the wrapping limits 300 to 60: the forbidden arc is centred on 180,
    // so 200 becomes 300 and 100 becomes 60. With equal limits neither branch runs and the angle
    // is only normalised.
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
    // With limits -10 and 45, a pitch of -30 becomes -10 and 60 becomes 45. Unlike yaw, the pitch
    // is not wrapped around the circle first.
    m_pitch.SetValueNoUndo(pitch <= minPitch ? minPitch : std::min(pitch, m_maxPitch.GetValue()));
}

// Bundles the change between two states into one command, so an operation that touches several
// settings is undone in one step. The new command is handed on to the scene's PushCommand and not
// kept here.
void Camera::PushStateCommand(const sCameraState& before, const sCameraState& after)
{
    PushCommand(new CameraStateCommand(this, before, after));
}

void Camera::FinishAppliedState()
{
    // The projector must exist and match the projection before the matrices are rebuilt, since
    // UpdateMatrices sets it up.
    UpdateProjector();
    UpdateLimitsEnabled();
    OnParameterChanged(Ids::CameraStateApplied);
}

// Keeps near and far at least 0.1 apart and their ratio within 1 to 100000, which limits the loss
// of depth precision. When they are too close, far gives way: near 1 and far 0.5 lead to far 1.1.
// When the ratio is too large, near gives way: far 1000000 raises near to 10.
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

// Computes the limited distance without storing it. With minimum 10, maximum 500 and far 600, a
// distance of 5 becomes 10 and 400 becomes 300, because half the far plane is the tighter upper
// bound there.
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
    // The blade count is handled after the loop because it is an integer parameter and cannot
    // share a list of scalar parameter pointers. These settings are hidden as well as disabled,
    // whereas the idle and limit settings are only disabled.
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

// Yaw and pitch limits follow the rotation switch, distance limits the zoom switch. Panning has no
// limit parameters, so its switch changes nothing here.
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
    // Keeping a projector of the right type leaves pointers obtained from GetProjector valid.
    if (m_pProjector && m_pProjector->GetProjectionType() == projection)
        return;
    // The new projector is created first; reset then takes ownership of it and destroys the old
    // one.
    m_pProjector.reset(CreateCameraProjector(projection));
}
