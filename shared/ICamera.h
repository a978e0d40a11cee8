#pragma once

#include "IFitToView.h"

#include <glm/glm.hpp>

#include <memory>

class IBooleanParameter;
class ICameraProjector;
class IEnumParameter;
class IIntegerParameter;
class INode;
class IScalarParameter;
class IVec3Parameter;

// The scene's single camera: an orbit around a target, set by parameters (ids 31 to 59, angles in
// degrees), with its pose in a node of its own so that node animation tracks can animate it. Owned by the
// scene; never deleted by its users. Parameter getters never return null.
class ICamera
{
public:
    virtual ~ICamera() = default;

    // "Perspective" or "Orthographic" (eCameraProjection); a change replaces the projector.
    virtual IEnumParameter* GetProjectionParameter() = 0;         // 36
    virtual IVec3Parameter* GetTargetParameter() = 0;             // 31
    virtual IScalarParameter* GetDistanceParameter() = 0;         // 32, from the target
    virtual IScalarParameter* GetYawParameter() = 0;              // 33
    virtual IScalarParameter* GetPitchParameter() = 0;            // 34
    virtual IScalarParameter* GetRollParameter() = 0;             // 35
    virtual IScalarParameter* GetFieldOfViewParameter() = 0;      // 37, vertical
    virtual IScalarParameter* GetAspectParameter() = 0;           // 38
    virtual IScalarParameter* GetNearZParameter() = 0;            // 40
    virtual IScalarParameter* GetFarZParameter() = 0;             // 41
    virtual IScalarParameter* GetSensitivityParameter() = 0;      // 39, mouse sensitivity in percent
    virtual IBooleanParameter* GetDepthOfFieldParameter() = 0;    // 42
    virtual IScalarParameter* GetFStopParameter() = 0;            // 43
    virtual IScalarParameter* GetFocusDistanceParameter() = 0;    // 44
    virtual IIntegerParameter* GetDiaphragmBladesParameter() = 0; // 45
    virtual IScalarParameter* GetBokehRotationParameter() = 0;    // 46
    virtual IScalarParameter* GetGammaParameter() = 0;            // 47
    // What the viewer of the published scene may do.
    virtual IBooleanParameter* GetRotationEnabledParameter() = 0;   // 48
    virtual IBooleanParameter* GetZoomEnabledParameter() = 0;       // 49
    virtual IBooleanParameter* GetPanEnabledParameter() = 0;        // 50
    virtual IScalarParameter* GetMinDistanceParameter() = 0;        // 51
    virtual IScalarParameter* GetMaxDistanceParameter() = 0;        // 52
    virtual IScalarParameter* GetMinYawParameter() = 0;             // 53
    virtual IScalarParameter* GetMaxYawParameter() = 0;             // 54
    virtual IScalarParameter* GetMinPitchParameter() = 0;           // 55
    virtual IScalarParameter* GetMaxPitchParameter() = 0;           // 56
    virtual IBooleanParameter* GetIdleAnimationParameter() = 0;     // 57, auto-rotation when idle
    virtual IScalarParameter* GetIdleAnimationDelayParameter() = 0; // 58, seconds
    virtual IScalarParameter* GetIdleAnimationSpeedParameter() = 0; // 59, degrees per second

    // The projector of the current projection, owned by the camera; invalid after a projection change.
    virtual ICameraProjector* GetProjector() = 0;
    // A new framing tool for this camera's scene; the caller owns it.
    virtual std::unique_ptr<IFitToView> CreateFitToView() = 0;
    // Splits a camera state matrix into the target (its translation), yaw, pitch and roll in degrees, the
    // distance and the field of view. Neither reads nor changes the camera.
    virtual void DecomposeStateMatrix(const glm::mat4& matrix, glm::vec3& target, glm::vec3& yawPitchRoll,
                                      float& distance, float& fov) = 0;
    // The inverse of DecomposeStateMatrix, up to the yaw, which comes back in (-180, 180].
    virtual glm::mat4 ComposeStateMatrix(const glm::vec3& target, const glm::vec3& yawPitchRoll, float distance,
                                         float fov) = 0;
    // The camera's own node "Camera", outside the scene tree and without parent; its world matrix is the
    // camera state matrix, so animating its transform animates the camera.
    virtual INode* GetNode() = 0;
};
