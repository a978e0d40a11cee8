#include "scene/camera/Camera.h"

#include "geometry/EulerAngles.h"
#include "scene/Scene.h"

#include <algorithm>
#include <cmath>

// The camera's matrices: the state matrix of its node, the world matrix of its pose, the projection of its lens
// and the view and view-projection matrices that follow from them.

namespace {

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
    m_inverseViewProjectionMatrix = glm::inverse(m_viewProjectionMatrix);
    if (m_pProjector)
        m_pProjector->Setup(this);
    if (notify)
        emit m_pScene->cameraChanged();
}
