#include "scene/camera/Camera.h"

#include "geometry/BoundingBox.h"
#include "scene/Scene.h"
#include "scene/parameters/SceneLockGuard.h"

#include "ParameterIds.h"

#include <algorithm>
#include <cmath>

// The camera's moves: framing, the viewport's orbit, pan and zoom, aiming, following its node and focusing.

namespace {

namespace Ids = ParameterIds;

} // namespace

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
    after.yaw = glm::degrees(std::atan2(toEye.y, toEye.x));
    after.pitch = glm::degrees(std::atan2(toEye.z, std::sqrt(toEye.x * toEye.x + toEye.y * toEye.y)));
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
