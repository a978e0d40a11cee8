#include "scene/camera/CameraProjectors.h"

#include "scene/camera/Camera.h"

#include <cmath>

namespace {

glm::vec3 Unproject(const glm::mat4& inverse, float x, float y, float z)
{
    const glm::vec4 point = inverse * glm::vec4(x, y, z, 1.0f);
    return glm::vec3(point) / point.w;
}

} // namespace

int PerspectiveCameraProjector::GetProjectionType()
{
    return CameraProjectionPerspective;
}

void PerspectiveCameraProjector::Setup(Camera* camera)
{
    m_viewProjection = camera->GetViewProjectionMatrix();
    m_eye = camera->GetEye();
    const glm::mat4 inverse = glm::inverse(m_viewProjection);
    const glm::vec3 centre = Unproject(inverse, 0.0f, 0.0f, 1.0f);
    const glm::vec3 uHalf = Unproject(inverse, 1.0f, 0.0f, 1.0f) - centre;
    const glm::vec3 vHalf = Unproject(inverse, 0.0f, -1.0f, 1.0f) - centre;

    m_bDepthOfField = camera->GetDepthOfFieldParameter()->GetValue();
    const float length = glm::length(centre - m_eye);
    float focus = camera->GetFocusDistanceParameter()->GetValue();
    // At the far plane's own distance the lens scale would be infinite: focus just short of it.
    if (std::fabs(length - focus) < 1e-4f * length)
        focus = length * (1.0f - 1e-4f);
    m_fFocusRatio = focus / length;
    m_fLensScale = length / (length - focus);
    m_fLensRadius = 0.1f / camera->GetFStopParameter()->GetValue();

    m_corner = centre - uHalf - vHalf;
    m_uAxis = 2.0f * uHalf;
    m_vAxis = 2.0f * vHalf;

    m_fNearZ = camera->GetNearZParameter()->GetValue();
    m_fFarZ = camera->GetFarZParameter()->GetValue();
    m_fNearFarRatio = m_fNearZ / m_fFarZ;
}

bool PerspectiveCameraProjector::GenerateRay(glm::vec3& origin, glm::vec3& direction, const glm::vec2& imagePoint,
                                             const glm::vec2* lensSample)
{
    glm::vec3 target = m_corner + m_uAxis * imagePoint.x + m_vAxis * imagePoint.y;
    origin = m_eye;
    if (m_bDepthOfField && lensSample) {
        // Every lens position sees the primary ray's point at the focus distance in the same place.
        const glm::vec2 shifted = imagePoint + m_fLensRadius * *lensSample;
        const glm::vec3 lensTarget = m_corner + m_uAxis * shifted.x + m_vAxis * shifted.y;
        const glm::vec3 focusPoint = m_eye + m_fFocusRatio * (target - m_eye);
        origin = lensTarget + m_fLensScale * (focusPoint - lensTarget);
        target = lensTarget;
    }
    const glm::vec3 span = target - origin;
    origin += m_fNearFarRatio * span;
    direction = span - m_fNearFarRatio * span;
    return true;
}

bool PerspectiveCameraProjector::ProjectPoint(glm::vec2& position, const glm::vec3& worldPoint, bool clip)
{
    const glm::vec4 c = m_viewProjection * glm::vec4(worldPoint, 1.0f);
    if (!(c.w > m_fNearZ))
        return false;
    if (clip && (c.w >= m_fFarZ || c.x > c.w || c.y > c.w || c.x < -c.w || c.y < -c.w))
        return false;
    position = glm::vec2(c.x / c.w, c.y / c.w);
    return true;
}

int OrthographicCameraProjector::GetProjectionType()
{
    return CameraProjectionOrthographic;
}

void OrthographicCameraProjector::Setup(Camera* camera)
{
    m_viewProjection = camera->GetViewProjectionMatrix();
    const glm::mat4 inverse = glm::inverse(m_viewProjection);
    m_corner = Unproject(inverse, -1.0f, 1.0f, -1.0f);
    m_direction = Unproject(inverse, -1.0f, 1.0f, 1.0f) - m_corner;
    m_uAxis = Unproject(inverse, 1.0f, 1.0f, -1.0f) - m_corner;
    m_vAxis = Unproject(inverse, -1.0f, -1.0f, -1.0f) - m_corner;
    const float ratio = camera->GetNearZParameter()->GetValue() / camera->GetFarZParameter()->GetValue();
    m_corner += ratio * m_direction;
    m_direction -= ratio * m_direction;
}

bool OrthographicCameraProjector::GenerateRay(glm::vec3& origin, glm::vec3& direction, const glm::vec2& imagePoint,
                                              const glm::vec2*)
{
    origin = m_corner + m_uAxis * imagePoint.x + m_vAxis * imagePoint.y;
    direction = m_direction;
    return true;
}

bool OrthographicCameraProjector::ProjectPoint(glm::vec2& position, const glm::vec3& worldPoint, bool clip)
{
    const glm::vec4 c = m_viewProjection * glm::vec4(worldPoint, 1.0f);
    if (clip && (c.z < -1.0f || c.z > 1.0f || c.x > 1.0f || c.y > 1.0f || c.x < -1.0f || c.y < -1.0f))
        return false;
    position = glm::vec2(c.x, c.y);
    return true;
}

ICameraProjector* CreateCameraProjector(int projection)
{
    switch (projection) {
    case CameraProjectionPerspective:
        return new PerspectiveCameraProjector();
    case CameraProjectionOrthographic:
        return new OrthographicCameraProjector();
    default:
        return nullptr;
    }
}
