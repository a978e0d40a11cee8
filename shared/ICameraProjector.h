#pragma once

#include <glm/glm.hpp>

class Camera;

// The projection numbering shared by the camera's projection parameter (its option index) and
// ICameraProjector::GetProjectionType.
enum eCameraProjection : int
{
    CameraProjectionPerspective = 0,
    CameraProjectionOrthographic = 1,
};

// The ray generator of the camera's current projection. Made and owned by the camera, which replaces it
// when the projection changes.
class ICameraProjector
{
public:
    virtual ~ICameraProjector() = default;

    // An eCameraProjection value.
    virtual int GetProjectionType() = 0;
    // Called by the camera after every change of its view: takes the view-projection matrix, eye position,
    // depth-of-field settings and clip planes that the two operations below need.
    virtual void Setup(Camera* camera) = 0;
    // The ray through a point of the image plane, (0, 0) top-left to (1, 1) bottom-right. With depth of field
    // on and a lens sample given (else null), the perspective projector moves the origin on the lens.
    // Returns true.
    virtual bool GenerateRay(glm::vec3& origin, glm::vec3& direction, const glm::vec2& imagePoint,
                             const glm::vec2* lensSample) = 0;
    // Writes the point's normalised device coordinates (-1 to 1, y up) and returns true. Returns false and
    // leaves position untouched when the point is not beyond the near plane (perspective) and, with clip,
    // when it lies outside the view volume.
    virtual bool ProjectPoint(glm::vec2& position, const glm::vec3& worldPoint, bool clip) = 0;
};
