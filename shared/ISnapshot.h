#pragma once

#include "IMetadata.h"
#include "StartupAnimation.h"

#include <QImage>
#include <QMetaType>
#include <QString>

#include <glm/glm.hpp>

#include <vector>

class IBooleanParameter;
class IEnumParameter;
class IScalarParameter;
class IStringParameter;

// A snapshot's name and stored camera, as ISnapshot::GetDescription gives it and
// ISnapshotManager::AddSnapshotFromDescription takes it. Without a stored camera the camera fields keep
// these defaults.
struct sSnapshotDescription
{
    QString name;
    bool hasCameraState = false; // whether the fields below describe a stored camera
    glm::vec3 target{0.0f};
    float yaw = 0.0f; // degrees
    float pitch = 0.0f;
    float roll = 0.0f;
    float distance = 100.0f;
    float aspect = 1.0f;
    float fov = 40.0f; // vertical, degrees
    float nearZ = 0.001f;
    float farZ = 10000.0f;
    bool depthOfField = false;
    float fStop = 8.0f;
    float focusDistance = 100.0f;
};

// A saved view and scene state (camera, visibility, transforms, materials, ...) with a preview picture and
// a metadata map. Owned by the snapshot manager, which deletes it; a removed snapshot lives on in its undo
// command. Parameter getters never return null; the Has... flags choose what Apply restores.
class ISnapshot : public IMetadata
{
public:
    ~ISnapshot() override = default;

    virtual IStringParameter* GetNameParameter() = 0; // 69
    virtual sSnapshotDescription GetDescription() = 0;
    // A copy of the preview picture.
    virtual QImage GetPreview() = 0;
    // Applies the stored state to the scene as far as the flags below allow (with the stored lightmap data
    // when the lightmap flag is on).
    virtual void Apply() = 0;
    // Captures the current scene state and a new preview as one undoable command.
    virtual void Update() = 0;
    virtual IBooleanParameter* GetVisibleParameter() = 0;              // 71, the viewer lists it
    virtual IBooleanParameter* GetHasCameraStateParameter() = 0;       // 72
    virtual IBooleanParameter* GetHasTransformationsParameter() = 0;   // 74
    virtual IBooleanParameter* GetHasVisibilityParameter() = 0;        // 73
    virtual IBooleanParameter* GetHasAssignedMaterialsParameter() = 0; // 75
    virtual IBooleanParameter* GetHasLightmapParameter() = 0;          // 76
    virtual IBooleanParameter* GetAffectsSelectionParameter() = 0;     // 77
    virtual IBooleanParameter* GetHasEnvironmentParameter() = 0;       // 78
    virtual IBooleanParameter* GetHasBackgroundParameter() = 0;        // 79
    virtual IScalarParameter* GetCrossfadeDurationParameter() = 0;     // 80, seconds
    virtual IScalarParameter* GetCrossfadeExponentParameter() = 0;     // 81, easing exponent
    virtual IScalarParameter* GetDurationParameter() = 0;              // 82, seconds before the next one
    // The animations started with this snapshot; entries whose animation no longer exists are left out.
    virtual std::vector<sStartupAnimation> GetStartupAnimations() = 0;
    // Replaces that list as one undoable command.
    virtual void SetStartupAnimations(const std::vector<sStartupAnimation>& animations) = 0;
    virtual IEnumParameter* GetNextSnapshotParameter() = 0; // 83, over the manager's list
};

// ISnapshotManager's signals carry it; Shared registers it at start-up.
Q_DECLARE_METATYPE(ISnapshot*)
