#pragma once

#include "ICameraProjector.h"

#include <glm/glm.hpp>

// The ray generator of the perspective projection, with a thin lens for depth of field. Rays start at the
// near plane and end on the far plane (the direction is not normalised). Usable after its first Setup.
class PerspectiveCameraProjector final : public ICameraProjector
{
public:
    int GetProjectionType() override;
    void Setup(Camera* camera) override;
    bool GenerateRay(glm::vec3& origin, glm::vec3& direction, const glm::vec2& imagePoint,
                     const glm::vec2* lensSample) override;
    bool ProjectPoint(glm::vec2& position, const glm::vec3& worldPoint, bool clip) override;

private:
    glm::mat4 m_viewProjection{0.0f};
    glm::vec3 m_eye{0.0f};
    // Across and down the whole image on the far plane, from its top-left corner.
    glm::vec3 m_uAxis{0.0f};
    glm::vec3 m_vAxis{0.0f};
    glm::vec3 m_corner{0.0f};
    bool m_bDepthOfField = false;
    // Focus distance over the distance from the eye to the far plane's centre.
    float m_fFocusRatio = 0.0f;
    float m_fLensScale = 0.0f;
    float m_fLensRadius = 0.0f;
    float m_fNearZ = 0.0f;
    float m_fFarZ = 0.0f;
    float m_fNearFarRatio = 0.0f;
};

// The ray generator of the orthographic projection: parallel rays from the near to the far plane.
class OrthographicCameraProjector final : public ICameraProjector
{
public:
    int GetProjectionType() override;
    void Setup(Camera* camera) override;
    // The lens sample is ignored.
    bool GenerateRay(glm::vec3& origin, glm::vec3& direction, const glm::vec2& imagePoint,
                     const glm::vec2* lensSample) override;
    bool ProjectPoint(glm::vec2& position, const glm::vec3& worldPoint, bool clip) override;

private:
    glm::mat4 m_viewProjection{0.0f};
    // Across and down the whole image on the near plane.
    glm::vec3 m_uAxis{0.0f};
    glm::vec3 m_vAxis{0.0f};
    // The ray of every image point: from the near to the far plane.
    glm::vec3 m_direction{0.0f};
    // Where the ray of the top-left corner starts.
    glm::vec3 m_corner{0.0f};
};

// A new projector of an eCameraProjection value, owned by the caller; null for any other value.
ICameraProjector* CreateCameraProjector(int projection);
