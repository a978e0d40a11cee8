/*
 * Holds one snapshot: a stored scene state, a preview, a lightmap and the switches that decide
 * what applying it touches. The parameters have the snapshot as their owner, so their commands
 * pass through PushCommand to the scene and their changes through OnParameterChanged to the
 * manager's signal. Apply turns the switches into flag bits and hands them to the scene with the
 * state. Update works the other way: it captures the scene and pushes a command that writes back
 * through SetState and SetPreview.
 */
#include "scene/snapshots/SnapshotImpl.h"

#include "scene/Scene.h"
#include "scene/parameters/SetParameterCommand.h"
#include "scene/parameters/ValueConversions.h"
#include "scene/snapshots/SnapshotCommands.h"
#include "scene/snapshots/SnapshotManager.h"

#include "IImage.h"
#include "ParameterIds.h"

#include <cfloat>

namespace {

// Any flags but 0 capture the camera and the nodes in full.
constexpr unsigned CompleteState = 1;

const QString FlagsKey = QStringLiteral("flags");
const QString CameraKey = QStringLiteral("camera");
const QString DepthOfFieldKey = QStringLiteral("depthOfField");

// Camera flags of a stored camera map without "flags": rotation, zoom and pan enabled.
constexpr int DefaultCameraFlags = 7;
constexpr int CameraFlagDepthOfField = 8;

// The default stands in only for a missing key; a value that is present but cannot be converted
// reads as 0.
float FloatValue(const QVariantMap& map, const QString& key, float defaultValue)
{
    return map.value(key, defaultValue).toFloat();
}

} // namespace

// The scene's snapshot and animation managers must exist before a snapshot is built, since the
// next-snapshot choice and the startup animations are bound to them here. Of the nine switches
// that GetFlags reads, only affects selection starts off, so a new snapshot has eight flags set.
SnapshotImpl::SnapshotImpl(Scene* scene, const QString& name)
    : m_pScene(scene), m_sId(scene->CreateUniqueId()), m_name(name, ParameterIds::SnapshotName, this, nullptr),
      m_visible(true, ParameterIds::SnapshotVisible, this),
      m_hasCameraState(true, ParameterIds::SnapshotHasCameraState, this),
      m_hasVisibility(true, ParameterIds::SnapshotHasVisibility, this),
      m_hasTransformations(true, ParameterIds::SnapshotHasTransformations, this),
      m_hasAssignedMaterials(true, ParameterIds::SnapshotHasAssignedMaterials, this),
      m_hasLightmap(true, ParameterIds::SnapshotHasLightmap, this),
      m_hasEnvironment(true, ParameterIds::SnapshotHasEnvironment, this),
      m_hasBackground(true, ParameterIds::SnapshotHasBackground, this),
      m_affectsSelection(false, ParameterIds::SnapshotAffectsSelection, this),
      m_crossfadeDuration(1.0f, 0.0f, FLT_MAX, 3, ParameterIds::SnapshotCrossfadeDuration, this),
      m_crossfadeExponent(2.0f, 0.0f, 32.0f, 3, ParameterIds::SnapshotCrossfadeExponent, this),
      m_duration(0.0f, 0.0f, FLT_MAX, 3, ParameterIds::SnapshotDuration, this),
      m_nextSnapshot(scene->GetSnapshotManager(), ParameterIds::SnapshotNext, this),
      m_startupAnimations(&scene->GetAnimationManagerImpl(), scene)
{
}

SnapshotImpl::~SnapshotImpl() = default;

QVariantMap SnapshotImpl::GetMetadata()
{
    return m_metadata;
}

void SnapshotImpl::SetMetadata(QVariantMap metadata)
{
    // The field is not assigned here: the command gets its address with the old and the new value.
    // AssignMetadata is the way to set it without a command.
    PushCommand(new SetParameterCommand<SnapshotImpl, QVariantMap>(
        this, SceneOfOwner(this), ParameterIds::SnapshotMetadata, &m_metadata, m_metadata, metadata));
}

IStringParameter* SnapshotImpl::GetNameParameter()
{
    return &m_name;
}

// Describes the stored camera, not the scene's current one. The name comes from the parameter, so
// a rename shows here even though the state map may still hold an older name.
sSnapshotDescription SnapshotImpl::GetDescription()
{
    sSnapshotDescription description;
    description.name = m_name.GetValue();
    // This tells whether the state map has a camera, not whether the switch for applying it is on.
    // Without one, the remaining fields keep the values the struct starts with.
    description.hasCameraState = m_state.contains(CameraKey);
    if (!description.hasCameraState)
        return description;

    const QVariantMap camera = m_state.value(CameraKey).toMap();
    // The default of 7 lacks bit 8, so a camera map without flags reads as depth of field off; 15
    // & 8 gives 8 and reads as on.
    const int flags = camera.value(FlagsKey, DefaultCameraFlags).toInt();
    description.target = Vec3FromVariantMap(camera, QStringLiteral("target"), glm::vec3(0.0f));
    const glm::vec3 rotation = Vec3FromVariantMap(camera, QStringLiteral("rotation"), glm::vec3(0.0f));
    // The vector holds roll, pitch and yaw in this order, the same in which the manager's
    // CameraMapOf writes them; change both together.
    description.roll = rotation[0];
    description.pitch = rotation[1];
    description.yaw = rotation[2];
    description.distance = FloatValue(camera, QStringLiteral("dist"), 50.0f);
    description.fov = FloatValue(camera, QStringLiteral("fov"), 42.0f);
    description.aspect = FloatValue(camera, QStringLiteral("aspect"), 1.7777778f);
    description.nearZ = FloatValue(camera, QStringLiteral("nearZ"), 0.1f);
    description.farZ = FloatValue(camera, QStringLiteral("farZ"), 1000.0f);
    description.depthOfField = (flags & CameraFlagDepthOfField) != 0;
    // The lens values are read whenever the nested map exists, whatever the flag says, so they are
    // kept while depth of field is off.
    if (camera.contains(DepthOfFieldKey)) {
        const QVariantMap depthOfField = camera.value(DepthOfFieldKey).toMap();
        description.fStop = FloatValue(depthOfField, QStringLiteral("fStop"), 1.0f);
        description.focusDistance = FloatValue(depthOfField, QStringLiteral("focusDistance"), 100.0f);
    }
    return description;
}

QImage SnapshotImpl::GetPreview()
{
    return m_preview;
}

void SnapshotImpl::Apply()
{
    // Comes first so that the "flags" entry inside m_state agrees with the flags passed beside it.
    UpdateFlags();
    const unsigned flags = GetFlags();
    // A null lightmap goes along when the lightmap bit is off, even if this snapshot has one
    // stored.
    m_pScene->PushSceneState(m_state, flags, (flags & SceneStateLightmap) ? m_pLightmap : nullptr);
}

void SnapshotImpl::Update()
{
    // The preview is drawn where the caller is; the capture and the push belong on the scene's thread. The
    // snapshot may be removed, and freed with its command or the document, before the call gets there, so the
    // call finds it again by its id and leaves one no longer listed alone: a command for it could outlive it.
    Scene* scene = m_pScene;
    // Copied to a local, like the scene pointer, so that the call below need not touch this
    // object, which may be gone by then.
    const QString id = m_sId;
    const QImage preview = scene->RenderPreviewImage();
    SnapshotManager& manager = scene->GetSnapshotManagerImpl();
    // The id and the preview are captured by reference, which relies on RunOnSceneThread finishing
    // the call before it returns.
    manager.RunOnSceneThread([scene, &manager, &id, &preview] {
        const int index = manager.FindSnapshotIndex(id);
        if (index < 0)
            return;
        SnapshotImpl* snapshot = manager.GetSnapshotImpl(size_t(index));
        // The old state and preview are read here, on the scene's thread and just before the push,
        // so undo returns to what the snapshot held at that moment and not to what it held when
        // Update was called.
        snapshot->PushCommand(new UpdateSnapshotCommand(
            snapshot, snapshot->m_state, scene->GetSceneState(CompleteState), snapshot->m_preview, preview));
    });
}

IBooleanParameter* SnapshotImpl::GetVisibleParameter()
{
    return &m_visible;
}

IBooleanParameter* SnapshotImpl::GetHasCameraStateParameter()
{
    return &m_hasCameraState;
}

IBooleanParameter* SnapshotImpl::GetHasTransformationsParameter()
{
    return &m_hasTransformations;
}

IBooleanParameter* SnapshotImpl::GetHasVisibilityParameter()
{
    return &m_hasVisibility;
}

IBooleanParameter* SnapshotImpl::GetHasAssignedMaterialsParameter()
{
    return &m_hasAssignedMaterials;
}

IBooleanParameter* SnapshotImpl::GetHasLightmapParameter()
{
    return &m_hasLightmap;
}

IBooleanParameter* SnapshotImpl::GetAffectsSelectionParameter()
{
    return &m_affectsSelection;
}

IBooleanParameter* SnapshotImpl::GetHasEnvironmentParameter()
{
    return &m_hasEnvironment;
}

IBooleanParameter* SnapshotImpl::GetHasBackgroundParameter()
{
    return &m_hasBackground;
}

IScalarParameter* SnapshotImpl::GetCrossfadeDurationParameter()
{
    return &m_crossfadeDuration;
}

IScalarParameter* SnapshotImpl::GetCrossfadeExponentParameter()
{
    return &m_crossfadeExponent;
}

IScalarParameter* SnapshotImpl::GetDurationParameter()
{
    return &m_duration;
}

std::vector<sStartupAnimation> SnapshotImpl::GetStartupAnimations()
{
    return m_startupAnimations.GetAnimations();
}

void SnapshotImpl::SetStartupAnimations(const std::vector<sStartupAnimation>& animations)
{
    m_startupAnimations.SetAnimationsWithUndo(animations);
}

IEnumParameter* SnapshotImpl::GetNextSnapshotParameter()
{
    return &m_nextSnapshot;
}

ICoreInstance* SnapshotImpl::GetCoreInstance()
{
    return m_pScene->GetCoreInstance();
}

void SnapshotImpl::PushCommand(QUndoCommand* command)
{
    m_pScene->PushCommand(command);
}

void SnapshotImpl::OnParameterChanged(int id)
{
    // Runs before the signal so that listeners already see the right enabled state of the lightmap
    // switch. It runs for every id, which spares a test for the two switches it depends on.
    UpdateParameterStates();
    emit m_pScene->GetSnapshotManagerImpl().stateChanged(this, id);
}

const QString& SnapshotImpl::GetId() const
{
    return m_sId;
}

void SnapshotImpl::SetId(const QString& id)
{
    // Ids must differ within the list: FindSnapshotIndex returns the first match, so a choice
    // storing a shared id could never reach the second snapshot.
    if (id.isEmpty() || id == m_sId || m_pScene->GetSnapshotManagerImpl().FindSnapshotIndex(id) >= 0)
        return;
    m_sId = id;
    m_pScene->RegisterElementId(id);
}

// Refers to the live map, which SetState and UpdateFlags change; copy it to keep a fixed state.
const QVariantMap& SnapshotImpl::GetState() const
{
    return m_state;
}

void SnapshotImpl::SetState(const QVariantMap& state)
{
    m_state = state;
}

void SnapshotImpl::SetPreview(const QImage& preview)
{
    m_preview = preview;
}

std::shared_ptr<IImage> SnapshotImpl::GetLightmap() const
{
    return m_pLightmap;
}

// Sets the lightmap without a command or a signal; AddSnapshot does this before the snapshot is
// listed.
void SnapshotImpl::SetLightmap(std::shared_ptr<IImage> lightmap)
{
    m_pLightmap = std::move(lightmap);
}

void SnapshotImpl::AssignMetadata(const QVariantMap& metadata)
{
    m_metadata = metadata;
}

void SnapshotImpl::UpdateParameterStates()
{
    m_hasLightmap.SetEnabled(m_hasVisibility.GetValue() || m_hasTransformations.GetValue());
}

unsigned SnapshotImpl::GetFlags() const
{
    // The pairs hold references, so the parameters are read in place and not copied. The order of
    // the rows has no effect, as the bits are only combined with OR; a new switch needs a row here
    // to reach Apply and the stored flags.
    const std::pair<const BooleanParameterImpl&, eSceneStateFlag> switches[] = {
        {m_visible, SceneStateVisible},
        {m_hasCameraState, SceneStateCamera},
        {m_hasTransformations, SceneStateTransforms},
        {m_hasVisibility, SceneStateVisibility},
        {m_hasAssignedMaterials, SceneStateGeometries},
        {m_affectsSelection, SceneStateSelection},
        {m_hasLightmap, SceneStateLightmap},
        {m_hasEnvironment, SceneStateEnvironment},
        {m_hasBackground, SceneStateBackground},
    };
    unsigned flags = 0;
    for (const auto& [parameter, flag] : switches) {
        if (parameter.GetValue())
            flags |= flag;
    }
    return flags;
}

void SnapshotImpl::UpdateFlags()
{
    // Replaces any earlier entry, directly in m_state and without a command or a signal. The old
    // state that a later Update stores for undo therefore includes the flags written here.
    m_state.insert(FlagsKey, GetFlags());
}

StartupAnimationsImpl& SnapshotImpl::GetStartupAnimationsImpl()
{
    return m_startupAnimations;
}

SnapshotEnumParamImpl& SnapshotImpl::GetNextSnapshotImpl()
{
    return m_nextSnapshot;
}

Scene* SnapshotImpl::GetScene() const
{
    return m_pScene;
}
