#pragma once

#include "scene/animation/StartupAnimationsImpl.h"
#include "scene/parameters/BooleanParameterImpl.h"
#include "scene/parameters/ScalarParameterImpl.h"
#include "scene/parameters/StringParameterImpl.h"
#include "scene/snapshots/SnapshotEnumParamImpl.h"

#include "IParameterOwner.h"
#include "ISnapshot.h"

#include <QImage>
#include <QVariantMap>

#include <memory>

class IImage;
class Scene;

// A saved view of the document (see ISnapshot.h): a stored scene state (Scene::GetSceneState's map, with
// "flags" once UpdateFlags ran), the baked lightmap of its creation, a preview and the settings of the
// published player. Its parameters (ids 69-83) push onto the scene's undo stack; every change of one, of the
// metadata (70) or of the state (68) is announced by the scene's snapshot manager as stateChanged(this, id).
// Owned by the snapshot manager or, while taken out of the list, by an undo command. Scene's thread, but for
// Update.
class SnapshotImpl : public ISnapshot, public IParameterOwner
{
public:
    // A new id from Scene::CreateUniqueId, empty state and metadata, a null preview, no lightmap.
    SnapshotImpl(Scene* scene, const QString& name);
    ~SnapshotImpl() override;

    // IMetadata: setting pushes one "Set parameter 70" command, which merges with the next such edit.
    QVariantMap GetMetadata() override;
    void SetMetadata(QVariantMap metadata) override;

    // ISnapshot
    IStringParameter* GetNameParameter() override;
    sSnapshotDescription GetDescription() override;
    QImage GetPreview() override;
    // UpdateFlags, then Scene::PushSceneState with the flags and, when 76 is on, the lightmap.
    void Apply() override;
    // One undo command to the scene's complete current state and a new preview; the lightmap stays. Any
    // thread: the preview is drawn on the calling one, the state captured and pushed on the scene's. The
    // snapshot must live when the call starts; when it is no longer listed by the time the scene's thread
    // gets to the push (removed, or freed meanwhile), there is no command.
    void Update() override;
    IBooleanParameter* GetVisibleParameter() override;
    IBooleanParameter* GetHasCameraStateParameter() override;
    IBooleanParameter* GetHasTransformationsParameter() override;
    IBooleanParameter* GetHasVisibilityParameter() override;
    IBooleanParameter* GetHasAssignedMaterialsParameter() override;
    IBooleanParameter* GetHasLightmapParameter() override;
    IBooleanParameter* GetAffectsSelectionParameter() override;
    IBooleanParameter* GetHasEnvironmentParameter() override;
    IBooleanParameter* GetHasBackgroundParameter() override;
    IScalarParameter* GetCrossfadeDurationParameter() override;
    IScalarParameter* GetCrossfadeExponentParameter() override;
    IScalarParameter* GetDurationParameter() override;
    std::vector<sStartupAnimation> GetStartupAnimations() override;
    void SetStartupAnimations(const std::vector<sStartupAnimation>& animations) override;
    IEnumParameter* GetNextSnapshotParameter() override;

    // IParameterOwner: 76 is enabled exactly when 73 or 74 is on, then the manager emits stateChanged.
    ICoreInstance* GetCoreInstance() override;
    void PushCommand(QUndoCommand* command) override;
    void OnParameterChanged(int id) override;

    // Implementation only API.
    const QString& GetId() const;
    // The scene reader keeps a key read from the file; it joins the scene's issued ids. An empty key, or one
    // a listed snapshot has, leaves the fresh id.
    void SetId(const QString& id);
    const QVariantMap& GetState() const;
    // No undo, no notification (the reader, the state's undo command).
    void SetState(const QVariantMap& state);
    void SetPreview(const QImage& preview);
    std::shared_ptr<IImage> GetLightmap() const;
    void SetLightmap(std::shared_ptr<IImage> lightmap);
    // Metadata without undo (the reader).
    void AssignMetadata(const QVariantMap& metadata);
    // Has lightmap (76) enabled exactly when has visibility (73) or has transformations (74) is on; the reader
    // calls it after setting the switches without undo.
    void UpdateParameterStates();
    // The eSceneStateFlag bits of the nine switches that are on.
    unsigned GetFlags() const;
    // state["flags"] := GetFlags(); before a save, an export or Apply.
    void UpdateFlags();
    StartupAnimationsImpl& GetStartupAnimationsImpl();
    SnapshotEnumParamImpl& GetNextSnapshotImpl();
    Scene* GetScene() const;

private:
    Scene* m_pScene;
    QString m_sId;
    QVariantMap m_metadata;
    QVariantMap m_state;
    QImage m_preview;
    std::shared_ptr<IImage> m_pLightmap;

    StringParameterImpl m_name;                  // 69
    BooleanParameterImpl m_visible;              // 71
    BooleanParameterImpl m_hasCameraState;       // 72
    BooleanParameterImpl m_hasVisibility;        // 73
    BooleanParameterImpl m_hasTransformations;   // 74
    BooleanParameterImpl m_hasAssignedMaterials; // 75
    BooleanParameterImpl m_hasLightmap;          // 76
    BooleanParameterImpl m_hasEnvironment;       // 78
    BooleanParameterImpl m_hasBackground;        // 79
    BooleanParameterImpl m_affectsSelection;     // 77
    ScalarParameterImpl m_crossfadeDuration;     // 80
    ScalarParameterImpl m_crossfadeExponent;     // 81
    ScalarParameterImpl m_duration;              // 82
    SnapshotEnumParamImpl m_nextSnapshot;        // 83
    StartupAnimationsImpl m_startupAnimations;
};
