#pragma once

#include "scene/parameters/BooleanParameterImpl.h"
#include "scene/parameters/EnumParameterImpl.h"
#include "scene/parameters/IntegerParameterImpl.h"
#include "scene/parameters/ScalarParameterImpl.h"
#include "scene/parameters/Vec3ParameterImpl.h"

#include "ICamera.h"
#include "ICameraProjector.h"
#include "IParameterOwner.h"

#include <QVariantMap>

#include <glm/glm.hpp>

#include <memory>

class Node;
class Scene;

// Every camera setting as a plain record: what undo commands, snapshots, the framing tool and the scene file
// store. Angles in degrees; sensitivity is the orbit factor (1 = 100 %).
struct sCameraState
{
    int projection = CameraProjectionPerspective;
    glm::vec3 target{0.0f};
    float distance = 0.0f;
    float yaw = 0.0f;
    float pitch = 0.0f;
    float roll = 0.0f;
    float fov = 40.0f;
    float aspect = 1.0f;
    float nearZ = 0.1f;
    float farZ = 1000.0f;
    float sensitivity = 1.0f;
    bool depthOfField = false;
    float fStop = 1.0f;
    int diaphragmBlades = 32;
    float bokehRotation = 0.0f;
    float focusDistance = 1.0f;
    float gamma = 1.0f;
    bool rotationEnabled = true;
    bool zoomEnabled = true;
    bool panEnabled = true;
    float minDistance = 0.0f;
    float maxDistance = 500.0f;
    float minYaw = 0.0f;
    float maxYaw = 360.0f;
    float minPitch = -90.0f;
    float maxPitch = 90.0f;
    bool idleAnimation = false;
    float idleAnimationDelay = 5.0f;
    float idleAnimationSpeed = 30.0f;
};

bool operator==(const sCameraState& a, const sCameraState& b);
inline bool operator!=(const sCameraState& a, const sCameraState& b)
{
    return !(a == b);
}

// The default state looking at target from distance (0 for a distance <= 0, at most 1,000,000): yaw -90
// (applied as 270), pitch 10, fov 40, aspect 4/3, far max(5 x distance, 1000), near max(far x 1e-5, 0.1),
// maximum distance far / 2, focus at the distance.
sCameraState InitCameraState(const glm::vec3& target, float distance);

// The scene's single orbit camera (see ICamera.h). World space is right-handed with Z up; yaw 0 puts the eye
// on the +X side of the target, positive pitch raises it. The camera keeps its world, view, projection and
// view-projection matrices, owns the projector of its projection and a node "Camera" outside the tree whose
// matrix is the state matrix, so that node tracks animate the camera. Every change of the pose or the lens
// ends in UpdateMatrices, which emits the scene's cameraChanged(). Used on the scene's thread; owned by the
// scene, which it must not outlive.
class Camera final : public ICamera, public IParameterOwner
{
public:
    // Applies InitCameraState((0, 0, 5), 25).
    explicit Camera(Scene* scene);
    ~Camera();

    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    // ICamera
    IEnumParameter* GetProjectionParameter() override;
    IVec3Parameter* GetTargetParameter() override;
    IScalarParameter* GetDistanceParameter() override;
    IScalarParameter* GetYawParameter() override;
    IScalarParameter* GetPitchParameter() override;
    IScalarParameter* GetRollParameter() override;
    IScalarParameter* GetFieldOfViewParameter() override;
    IScalarParameter* GetAspectParameter() override;
    IScalarParameter* GetNearZParameter() override;
    IScalarParameter* GetFarZParameter() override;
    IScalarParameter* GetSensitivityParameter() override;
    IBooleanParameter* GetDepthOfFieldParameter() override;
    IScalarParameter* GetFStopParameter() override;
    IScalarParameter* GetFocusDistanceParameter() override;
    IIntegerParameter* GetDiaphragmBladesParameter() override;
    IScalarParameter* GetBokehRotationParameter() override;
    IScalarParameter* GetGammaParameter() override;
    IBooleanParameter* GetRotationEnabledParameter() override;
    IBooleanParameter* GetZoomEnabledParameter() override;
    IBooleanParameter* GetPanEnabledParameter() override;
    IScalarParameter* GetMinDistanceParameter() override;
    IScalarParameter* GetMaxDistanceParameter() override;
    IScalarParameter* GetMinYawParameter() override;
    IScalarParameter* GetMaxYawParameter() override;
    IScalarParameter* GetMinPitchParameter() override;
    IScalarParameter* GetMaxPitchParameter() override;
    IBooleanParameter* GetIdleAnimationParameter() override;
    IScalarParameter* GetIdleAnimationDelayParameter() override;
    IScalarParameter* GetIdleAnimationSpeedParameter() override;
    ICameraProjector* GetProjector() override;
    std::unique_ptr<IFitToView> CreateFitToView() override;
    void DecomposeStateMatrix(const glm::mat4& matrix, glm::vec3& target, glm::vec3& yawPitchRoll, float& distance,
                              float& fov) override;
    glm::mat4 ComposeStateMatrix(const glm::vec3& target, const glm::vec3& yawPitchRoll, float distance,
                                 float fov) override;
    INode* GetNode() override;

    // IParameterOwner: edits go onto the scene's undo stack; OnParameterChanged applies the camera's rules
    // (clip, distance, yaw and pitch limits, enables) and rebuilds the matrices. Id 30 means a whole state
    // was applied.
    ICoreInstance* GetCoreInstance() override;
    void PushCommand(QUndoCommand* command) override;
    void OnParameterChanged(int id) override;

    // Implementation only API.
    Scene* GetScene() const;
    Node& GetNodeImpl();
    const glm::mat4& GetWorldMatrix() const;
    const glm::mat4& GetViewMatrix() const;
    const glm::mat4& GetProjectionMatrix() const;
    const glm::mat4& GetViewProjectionMatrix() const;
    // Its inverse, kept with it: every pointer pick unprojects twice.
    const glm::mat4& GetInverseViewProjectionMatrix() const;
    // The eye: the translation of the world matrix.
    glm::vec3 GetEye() const;

    sCameraState GetState() const;
    // Writes every setting without undo, limits first, and rebuilds everything; no lock. Does not apply the
    // distance rule.
    void ApplyState(const sCameraState& state);
    // ApplyState inside the scene's camera lock.
    void SetState(const sCameraState& state);
    // Frames the root's box with the default state (the default state around (0, 0, 5) for an empty box).
    void Reset();
    // Viewport operations, each inside the camera lock. Orbit turns by the angles times the sensitivity;
    // Pan moves by a delta in device units (the view is 2 across) so that points at the pivot's depth follow
    // the cursor; Zoom moves by wheel steps (negative closer), at least half a unit per step.
    void Orbit(float dYaw, float dPitch);
    void Pan(float dx, float dy, const glm::vec3* pivot);
    void Zoom(float steps);
    // Aims at the point without moving the eye, as one undo step.
    void SetTargetPoint(const glm::vec3& point);
    // Takes the pose from the node's world matrix (after an animation moved it), clamped by the limits.
    void SyncFromNode();
    // The focus distance becomes the point's depth in front of the camera, as an undoable edit.
    void SetFocusPoint(const glm::vec3& point);

    // Yaw normalised to [0, 360) and held to its limits (which may wrap through 0); pitch held to its limits
    // (the lower one wins when they cross). Both without undo.
    void SetYaw(float yaw);
    void SetPitch(float pitch);
    // Rebuilds the world matrix from target, distance and angles (after the floor rule); with notify also the
    // node's matrix.
    void UpdateTransform(bool notify);
    // Rebuilds the projection matrix from the camera's own aspect.
    void UpdateProjection();
    // Rebuilds the view and view-projection matrices, sets the projector up and emits cameraChanged().
    void UpdateMatrices();
    // The same for a view of another aspect, without the signal (the camera's aspect stays).
    void UpdateMatricesForAspect(float aspect);
    void PushStateCommand(const sCameraState& before, const sCameraState& after);

    // The state map: string keys, defaults for every missing key. The depth-of-field and idle groups are
    // written when all is true or their switch is on.
    static QVariantMap StateToMap(const sCameraState& state, bool all);
    QVariantMap GetStateMap(bool all) const;
    // Reads a map into the parameters without undo and without lock; the distance rule is not applied.
    void ApplyStateMap(const QVariantMap& map);
    // ApplyStateMap inside the scene's camera lock.
    void SetStateMap(const QVariantMap& map);

private:
    // The end of applying a whole state or map: the projector, the limit enables, then the rules and matrices
    // of id 30.
    void FinishAppliedState();
    void ApplyClipRule();
    void ApplyDistanceRule();
    float DistanceRule(float distance) const;
    void UpdateDepthOfFieldEnabled();
    void UpdateIdleEnabled();
    void UpdateLimitsEnabled();
    // Makes the projector of the projection parameter's value when there is none or it has another type.
    void UpdateProjector();
    glm::mat4 ProjectionFor(float aspect) const;
    void FinishMatrices(bool notify);

    Scene* m_pScene;
    std::unique_ptr<Node> m_pNode;
    glm::mat4 m_worldMatrix{1.0f};
    glm::mat4 m_viewMatrix{1.0f};
    glm::mat4 m_projectionMatrix{1.0f};
    glm::mat4 m_viewProjectionMatrix{1.0f};
    glm::mat4 m_inverseViewProjectionMatrix{1.0f};

    EnumParameterImpl m_projection;           // 36
    Vec3ParameterImpl m_target;               // 31
    ScalarParameterImpl m_distance;           // 32
    ScalarParameterImpl m_yaw;                // 33
    ScalarParameterImpl m_pitch;              // 34
    ScalarParameterImpl m_roll;               // 35
    ScalarParameterImpl m_fov;                // 37
    ScalarParameterImpl m_aspect;             // 38
    ScalarParameterImpl m_nearZ;              // 40
    ScalarParameterImpl m_farZ;               // 41
    ScalarParameterImpl m_sensitivity;        // 39, percent
    BooleanParameterImpl m_depthOfField;      // 42
    ScalarParameterImpl m_fStop;              // 43
    ScalarParameterImpl m_focusDistance;      // 44
    IntegerParameterImpl m_diaphragmBlades;   // 45
    ScalarParameterImpl m_bokehRotation;      // 46
    ScalarParameterImpl m_gamma;              // 47
    BooleanParameterImpl m_rotationEnabled;   // 48
    BooleanParameterImpl m_zoomEnabled;       // 49
    BooleanParameterImpl m_panEnabled;        // 50
    ScalarParameterImpl m_minDistance;        // 51
    ScalarParameterImpl m_maxDistance;        // 52
    ScalarParameterImpl m_minYaw;             // 53
    ScalarParameterImpl m_maxYaw;             // 54
    ScalarParameterImpl m_minPitch;           // 55
    ScalarParameterImpl m_maxPitch;           // 56
    BooleanParameterImpl m_idleAnimation;     // 57
    ScalarParameterImpl m_idleAnimationDelay; // 58
    ScalarParameterImpl m_idleAnimationSpeed; // 59

    std::unique_ptr<ICameraProjector> m_pProjector;
};
