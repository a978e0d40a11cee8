/*
 * Ties a scene document together: it owns the node tree, materials, animations, snapshots, callout
 * styles, camera, undo stack and Embree scene, and hands out pointers to them. Changed parameters
 * report to OnParameterChanged, which enables or disables dependent parameters and refreshes
 * textures, camera, shadow or animation. Mesh edits run as commands pushed on the undo stack,
 * while the animation switches belong to a dummy owner that keeps them off it. Teardown depends on
 * order: tools and the shadow task stop before the undo stack and the tree go.
 */
#include "scene/Scene.h"

#include "scene/Geometry.h"
#include "scene/MeshNode.h"
#include "scene/SceneToolLink.h"
#include "scene/annotations/DecalNode.h"
#include "scene/meshedits/MergeMeshesCommand.h"
#include "scene/meshedits/MeshRegrouping.h"
#include "scene/meshedits/MoveMeshesCommand.h"

#include "IApplicationContext.h"
#include "ICoreRenderer.h"
#include "IEditNormals.h"
#include "IGeometry.h"
#include "ILightmap.h"
#include "IMaterial.h"
#include "IMaterialManager.h"
#include "IOrderTriangles.h"
#include "IPivotParameters.h"
#include "IPolygonReduction.h"
#include "IUVMapping.h"
#include "Loggers.h"
#include "ParameterIds.h"

#include <QUuid>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// The null pointer ends the list. The order of the entries matters as well:
// UpdateBackgroundParameterStates compares modes with >=, so a new mode must fit the sequence from
// plain to the gradients.
const char* const BackgroundModes[] = {
    "Environment",     "Transparent",       "Plain background",    "Spherical background",
    "Radial gradient", "Vertical gradient", "Horizontal gradient", nullptr};
const char* const ViewportModes[] = {"Max dimension (like in preview)", "Min dimension", "Height (like in Mivo 1)",
                                     "Width", nullptr};

constexpr float Percent = 0.01f;

// Starting at index 1 skips the opening brace. Eight digits hold 32 bits, so a repeat is unlikely
// but not excluded, and nothing here checks for one.
QString RandomElementId()
{
    // The first group of the braced text form: 8 lower-case hexadecimal digits.
    return QUuid::createUuid().toString().mid(1, 8);
}

} // namespace

// Members are constructed in the order of their declaration in the class, not of this list, which
// matters because several take the address of, or a reference to, another member. The application
// context may be null; the ground shadow then gets no image manager.
Scene::Scene(IApplicationContext* applicationContext, ICoreInstance* coreInstance)
    : m_pApplicationContext(applicationContext), m_pCoreInstance(coreInstance),
      m_pMaterialManager(CreateMaterialManager(this, coreInstance)), m_animationManager(this),
      m_startupAnimations(&m_animationManager, this), m_snapshotManager(this), m_dummyOwner(this),
      m_name(QString(), ParameterIds::SceneName, this, nullptr),
      m_backgroundMode(BackgroundRadialGradient, BackgroundModes, ParameterIds::SceneBackgroundMode, this),
      m_backgroundColor(glm::vec3(1.0f), ParameterIds::SceneBackgroundColor, this, TextureTypeColor),
      m_backgroundColor2(glm::vec3(0.5f), ParameterIds::SceneBackgroundColor2, this),
      m_backgroundBlur(0.0f, 0.0f, 100.0f, 1, ParameterIds::SceneBackgroundBlur, this, Percent),
      m_environmentColor(glm::vec3(1.0f), ParameterIds::SceneEnvironmentColor, this, TextureTypeColor),
      m_environmentIntensity(100.0f, 0.0f, 1000.0f, 1, ParameterIds::SceneEnvironmentIntensity, this, Percent),
      m_environmentSize(100.0f, 0.0f, FLT_MAX, 1, ParameterIds::SceneEnvironmentSize, this),
      m_environmentBlur(0.0f, 0.0f, 100.0f, 1, ParameterIds::SceneEnvironmentBlur, this, Percent),
      m_environmentVerticalOffset(0.0f, -100.0f, 100.0f, 2, ParameterIds::SceneEnvironmentVerticalOffset, this,
                                  Percent),
      m_environmentHorizontalRotation(0.0f, -360.0f, 360.0f, 1, ParameterIds::SceneEnvironmentHorizontalRotation, this),
      m_environmentVerticalRotation(0.0f, -180.0f, 180.0f, 1, ParameterIds::SceneEnvironmentVerticalRotation, this),
      m_viewportMode(ViewportMaxDimension, ViewportModes, ParameterIds::SceneViewportMode, this),
      m_floorEnabled(true, ParameterIds::SceneFloorEnabled, this),
      m_floorObstacle(true, ParameterIds::SceneFloorObstacle, this),
      m_shadowLevel(100.0f, 0.0f, 100.0f, 1, ParameterIds::SceneShadowLevel, this, Percent),
      m_backgroundFloorEnabled(false, ParameterIds::SceneBackgroundFloorEnabled, this),
      m_backgroundFloorScale(10.0f, 1.0f, 50.0f, 2, ParameterIds::SceneBackgroundFloorScale, this, Percent),
      m_lightmapEnabled(true, ParameterIds::SceneLightmapEnabled, this),
      m_glowEnabled(true, ParameterIds::SceneGlowEnabled, this),
      m_glowLevel(100.0f, 0.0f, 1000.0f, 1, ParameterIds::SceneGlowLevel, this, Percent),
      m_glowThreshold(100.0f, 0.0f, 100.0f, 1, ParameterIds::SceneGlowThreshold, this, Percent),
      m_startSnapshot(&m_snapshotManager, ParameterIds::SceneStartSnapshot, this),
      m_snapshotDelay(0.0f, 0.0f, FLT_MAX, 3, ParameterIds::SceneSnapshotDelay, this),
      m_animationEnabled(false, ParameterIds::SceneAnimationEnabled, &m_dummyOwner),
      m_animationLooped(true, ParameterIds::SceneAnimationLooped, &m_dummyOwner),
      m_canSetAnimationKeyframe(false, ParameterIds::SceneCanSetAnimationKeyframe, &m_dummyOwner),
      m_canDeleteAnimationKeyframe(false, ParameterIds::SceneCanDeleteAnimationKeyframe, &m_dummyOwner),
      m_idSource(RandomElementId), m_calloutStyleManager(this), m_camera(this), m_root(QStringLiteral("Root"), this),
      m_groundShadow(*this, m_shadowLevel, applicationContext ? applicationContext->GetImageManager() : nullptr)
{
    // Single shot: each start of the timer leads to at most one UpdateSkinnedGeometry.
    m_skinningTimer.setSingleShot(true);
    connect(&m_skinningTimer, &QTimer::timeout, this, &Scene::UpdateSkinnedGeometry);
    connect(this, &Scene::updateShadow, this, &Scene::onUpdateShadow);
    // Direct: the copy must follow at once, whichever thread assigns the flag.
    connect(
        &m_animationEnabled, &IParameter::changed, this, [this] { m_bPlaying.store(m_animationEnabled.GetValue()); },
        Qt::DirectConnection);

    // Embree returns null when it can't create a device. The document is still constructed then,
    // but without a ray-tracing scene, which is why the destructor tests both handles.
    m_rayDevice = rtcNewDevice("verbose=0");
    if (m_rayDevice) {
        rtcSetDeviceErrorFunction(m_rayDevice, EmbreeErrorCallback, this);
        m_rayScene = rtcNewScene(m_rayDevice);
        rtcSetSceneBuildQuality(m_rayScene, RTC_BUILD_QUALITY_HIGH);
        // Embree wants a scene committed before it is queried; this makes the still empty one
        // usable.
        rtcCommitScene(m_rayScene);
    } else {
        LogError() << QStringLiteral("Can't create the ray-tracing device");
    }

    SetDefaults();
    // The floor's active layers follow the floor and shadow parameters, which exist only now.
    if (IMaterial* floor = GetFloorMaterial(m_pMaterialManager.get()))
        floor->UpdateLayers();
}

Scene::~Scene()
{
    // First: a tool's task may read the tree, and no tool may reach this scene once it goes.
    DetachTools();
    m_skinningTimer.stop();
    // The shadow's task reads the tree and emits through this object: it must be over before either goes.
    m_groundShadow.Stop();
    {
        // The lock covers only this block, so the steps after it run without the mutex.
        std::lock_guard<SceneMutex> hold(m_mutex);
        m_skeletons.clear();
        // While the tree still exists: commands hold pointers into it and free the nodes they hold.
        m_undoStack.clear();
        // Geometry leaves the ray-tracing scene before that scene is released, and the scene is
        // released before its device.
        m_root.ReleaseRayTracingScene();
        if (m_rayScene)
            rtcReleaseScene(m_rayScene);
        if (m_rayDevice)
            rtcReleaseDevice(m_rayDevice);
        m_rayScene = nullptr;
        m_rayDevice = nullptr;
    }
    // The set holds plain pointers to elements that it doesn't own, so clearing it frees none of
    // them.
    m_selection.clear();
    // The target kept for decal edits may be this scene's, and a large one holds much memory.
    DecalNode::ForgetPreparedTarget();
}

INode* Scene::GetRootNode()
{
    return &m_root;
}

QVariantMap Scene::GetMetadata()
{
    return m_metadata;
}

void Scene::SetMetadata(QVariantMap metadata)
{
    // A save on its worker reads the metadata under its hold.
    SceneLockGuard hold(this, SceneModificationMetadata);
    m_metadata = std::move(metadata);
}

IStringParameter* Scene::GetNameParameter()
{
    return &m_name;
}

ISceneProperties* Scene::GetProperties()
{
    return this;
}

IAnimationManager* Scene::GetAnimationManager()
{
    return &m_animationManager;
}

ISnapshotManager* Scene::GetSnapshotManager()
{
    return &m_snapshotManager;
}

SnapshotManager& Scene::GetSnapshotManagerImpl()
{
    return m_snapshotManager;
}

ICalloutStyleManager* Scene::GetCalloutStyleManager()
{
    return &m_calloutStyleManager;
}

CalloutStyleManager& Scene::GetCalloutStyleManagerImpl()
{
    return m_calloutStyleManager;
}

ICamera* Scene::GetCamera()
{
    return &m_camera;
}

Camera& Scene::GetCameraImpl()
{
    return m_camera;
}

// A reference to the live set: it changes with the next SetSelection, so a caller that needs the
// old state must copy it.
const std::set<ISceneElement*>& Scene::GetSelection()
{
    return m_selection;
}

// The order follows the pointer values in the set and says nothing about the order in the tree.
std::vector<INode*> Scene::GetSelectedNodes()
{
    std::vector<INode*> nodes;
    for (ISceneElement* element : m_selection) {
        if (element->GetType() != SceneElementGeometry)
            nodes.push_back(qobject_cast<INode*>(element));
    }
    return nodes;
}

std::vector<IGeometry*> Scene::GetSelectedGeometries()
{
    std::vector<IGeometry*> geometries;
    for (ISceneElement* element : m_selection) {
        if (element->GetType() != SceneElementGeometry)
            continue;
        // A geometry counts only below a mesh or decal node. One without a parent gets type 0 and
        // is left out like one below another kind of node.
        INode* parent = element->GetParent(SceneElementAll);
        const int parentType = parent ? parent->GetType() : 0;
        if (parentType == SceneElementMeshNode || parentType == SceneElementDecalNode)
            geometries.push_back(qobject_cast<IGeometry*>(element));
    }
    return geometries;
}

bool Scene::IsSelected(ISceneElement* element)
{
    return m_selection.count(element) > 0;
}

// Combines the given elements with the selection as the operation says. The change is announced
// even if the set stays the same or the operation is unknown.
void Scene::SetSelection(const std::set<ISceneElement*>& elements, int operation)
{
    switch (operation) {
    case SelectionReplace:
        // A caller may pass back the very set that GetSelection returned; replacing it by itself
        // needs no copy.
        if (&elements != &m_selection)
            m_selection = elements;
        break;
    case SelectionAdd:
        m_selection.insert(elements.begin(), elements.end());
        break;
    case SelectionRemove:
        for (ISceneElement* element : elements)
            m_selection.erase(element);
        break;
    case SelectionToggle:
        for (ISceneElement* element : elements) {
            // The erase returns 0 for an element that wasn't selected, and only then is it
            // inserted: toggling B, C in a selection of A, B leaves A, C.
            if (!m_selection.erase(element))
                m_selection.insert(element);
        }
        break;
    default:
        break;
    }
    NotifySelectionChanged();
}

// Moves the meshes below the target, or below the root if the target is null. A target outside
// this scene's tree gives null, and no undo step is made.
INode* Scene::ExtractMeshes(const std::vector<IGeometry*>& geometries, bool removeEmptied, INode* target)
{
    Node* parent = target ? NodeInSceneTree(*this, target) : &m_root;
    if (!parent)
        return nullptr;
    auto* command = new MoveMeshesCommand(this, parent, ListedMeshGeometries(*this, geometries), removeEmptied);
    // The push runs the command's redo, so the receiver is asked for only after it. From here on
    // the stack owns the command.
    m_undoStack.push(command);
    return command->GetReceiver();
}

IGeometry* Scene::MergeMeshes(const std::vector<IGeometry*>& geometries)
{
    std::unique_ptr<MergeMeshesCommand> command = MergeMeshesCommand::Create(this, geometries);
    // Without a command there is nothing to merge: null goes back and the undo stack stays as it
    // was.
    if (!command)
        return nullptr;
    // Fetched before the push, because release gives the command away.
    Geometry* merged = command->GetMerged();
    m_undoStack.push(command.release());
    return merged;
}

IMaterialManager* Scene::GetMaterialManager()
{
    return m_pMaterialManager.get();
}

// A material counts as used if the tree has it or a snapshot names it. The second test goes by
// name, so it holds even while no geometry carries the material.
bool Scene::IsMaterialUsed(IMaterial* material)
{
    if (m_root.UsesMaterial(material))
        return true;
    // Applying a snapshot assigns the materials its geometry states name, so they must stay.
    return material && m_snapshotManager.IsMaterialNamed(material->GetName());
}

bool IsMaterialUsedInScene(IScene* scene, IMaterial* material)
{
    // A null scene, or one of another class, casts to null and gives false.
    auto* document = qobject_cast<Scene*>(scene);
    return document && document->IsMaterialUsed(material);
}

// The caller owns the tool, here as in the factories below, while the tool works on this scene.
// The scene's destructor therefore detaches tools before it takes anything down.
std::unique_ptr<IUVMapping> Scene::CreateUVMapping(const std::vector<IGeometry*>& geometries)
{
    return CreateUVMappingTool(this, geometries);
}

std::unique_ptr<IEditNormals> Scene::CreateEditNormals(const std::vector<IGeometry*>& geometries)
{
    return CreateEditNormalsTool(this, geometries);
}

std::unique_ptr<IPivotParameters> Scene::CreatePivotParameters(const std::vector<INode*>& nodes)
{
    return CreatePivotTool(this, nodes);
}

std::unique_ptr<IOrderTriangles> Scene::CreateOrderTriangles(const std::vector<IGeometry*>& geometries)
{
    return CreateOrderTrianglesTool(this, geometries);
}

std::unique_ptr<IPolygonReduction> Scene::CreatePolygonReduction(const std::vector<IGeometry*>& geometries)
{
    return CreatePolygonReductionTool(this, geometries);
}

std::unique_ptr<ILightmap> Scene::CreateLightmap()
{
    return CreateLightmapTool(this);
}

QUndoStack* Scene::GetUndoStack()
{
    return &m_undoStack;
}

ICoreInstance* Scene::GetCoreInstance()
{
    return m_pCoreInstance;
}

// The stack takes ownership and runs the command's redo during the push, so the caller must
// neither run nor delete it.
void Scene::PushCommand(QUndoCommand* command)
{
    m_undoStack.push(command);
}

// Carries out what follows from a changed parameter, including those of the dummy owner, which
// forwards here. Some cases call the function again with another id, so that a dependent
// parameter's handling stays in one place.
void Scene::OnParameterChanged(int id)
{
    namespace Ids = ParameterIds;
    switch (id) {
    case Ids::SceneBackgroundMode:
        UpdateBackgroundParameterStates();
        UpdateFloorParameterStates();
        break;
    case Ids::SceneBackgroundBlur:
        m_backgroundColor.GetTextureImpl().MarkGLDataOutOfDate();
        break;
    case Ids::SceneEnvironmentBlur:
        m_environmentColor.GetTextureImpl().MarkGLDataOutOfDate();
        break;
    case Ids::SceneEnvironmentVerticalOffset:
    case Ids::SceneEnvironmentHorizontalRotation:
    case Ids::SceneEnvironmentVerticalRotation:
        // The background's spherical map turns with the environment.
        m_environmentColor.GetTextureImpl().MarkGLDataOutOfDate();
        m_backgroundColor.GetTextureImpl().MarkGLDataOutOfDate();
        break;
    case Ids::SceneFloorEnabled:
        // The shadow level serves the floor and the lightmap, so it stays enabled while either is
        // on; both switches compute the same condition.
        m_shadowLevel.SetEnabled(m_floorEnabled.GetValue() || m_lightmapEnabled.GetValue());
        UpdateFloorParameterStates();
        emit updateShadow();
        // Whether the floor is an obstacle depends on there being a floor, so the camera is
        // recomputed for this switch too.
        OnParameterChanged(Ids::SceneFloorObstacle);
        break;
    case Ids::SceneFloorObstacle:
        m_camera.UpdateTransform(true);
        m_camera.UpdateMatrices();
        break;
    case Ids::SceneShadowLevel:
        UpdateShadowAndLightmapImages();
        break;
    case Ids::SceneBackgroundFloorEnabled:
        UpdateFloorParameterStates();
        break;
    case Ids::SceneLightmapEnabled:
        m_shadowLevel.SetEnabled(m_floorEnabled.GetValue() || m_lightmapEnabled.GetValue());
        break;
    case Ids::SceneGlowEnabled:
        m_glowLevel.SetEnabled(m_glowEnabled.GetValue());
        // The glow threshold depends on the switch and the level together; the level's case works
        // it out for both.
        OnParameterChanged(Ids::SceneGlowLevel);
        break;
    case Ids::SceneGlowLevel:
        // With glow on but its level at 0 the threshold stays disabled, as it does with glow off.
        m_glowThreshold.SetEnabled(m_glowEnabled.GetValue() && m_glowLevel.GetInternalValue() > 0.0f);
        break;
    case Ids::SceneAnimationEnabled:
        // Set on start and on stop alike, so a time difference taken from it after a restart
        // doesn't include the pause.
        m_lastFrameTime = std::chrono::steady_clock::now();
        if (!m_animationEnabled.GetValue())
            ApplyAnimationFrame();
        emit cameraChanged();
        break;
    case Ids::AnimationFrame:
        // Whether a keyframe can be deleted depends on the current frame, so it is worked out anew
        // for each frame, during playback too.
        UpdateCanDeleteKeyframe();
        ApplyAnimationFrame();
        // A frame chosen by the user stops playback; one written by playback does not.
        if (!m_bFrameUpdateGuard.load() && m_animationEnabled.GetValue())
            m_animationEnabled.SetValue(false);
        break;
    default:
        break;
    }
}

// Enables the colours and the blur that the mode uses. A plain background has the first colour
// only, a gradient has both, and a spherical one has the blur.
void Scene::UpdateBackgroundParameterStates()
{
    const int mode = m_backgroundMode.GetValue();
    m_backgroundColor.SetEnabled(mode >= BackgroundPlain);
    m_backgroundColor2.SetEnabled(mode >= BackgroundRadialGradient);
    m_backgroundBlur.SetEnabled(mode == BackgroundSpherical);
    // A flat background is stretched over the view: it has no mapping, but wraps and filters.
    const bool flat = mode == BackgroundPlain || mode >= BackgroundRadialGradient;
    // Plain is tested by itself because the spherical mode, which does need its mapping, lies
    // between plain and the gradients.
    m_backgroundColor.GetTextureImpl().HideMappingParameters(flat);
}

void Scene::UpdateFloorParameterStates()
{
    const bool floor = m_floorEnabled.GetValue();
    const int mode = m_backgroundMode.GetValue();
    m_floorObstacle.SetEnabled(floor);
    m_backgroundFloorEnabled.SetEnabled(floor && (mode == BackgroundEnvironment || mode == BackgroundSpherical));
    // Reads the enabled state set on the line before, so the two must stay in this order. With a
    // plain background the floor switch is disabled, and the scale is then disabled too, even if
    // the switch's value is still true.
    m_backgroundFloorScale.SetEnabled(floor && m_backgroundFloorEnabled.IsEnabled() &&
                                      m_backgroundFloorEnabled.GetValue());
}

// Like the getters below, this returns the address of a member: the scene keeps ownership, and the
// pointer is valid only as long as the scene lives.
IEnumParameter* Scene::GetBackgroundModeParameter()
{
    return &m_backgroundMode;
}

IColorParameter* Scene::GetBackgroundColorParameter()
{
    return &m_backgroundColor;
}

IColorParameter* Scene::GetBackgroundColor2Parameter()
{
    return &m_backgroundColor2;
}

IScalarParameter* Scene::GetBackgroundBlurParameter()
{
    return &m_backgroundBlur;
}

IColorParameter* Scene::GetEnvironmentColorParameter()
{
    return &m_environmentColor;
}

IScalarParameter* Scene::GetEnvironmentIntensityParameter()
{
    return &m_environmentIntensity;
}

IScalarParameter* Scene::GetEnvironmentSizeParameter()
{
    return &m_environmentSize;
}

IScalarParameter* Scene::GetEnvironmentBlurParameter()
{
    return &m_environmentBlur;
}

IScalarParameter* Scene::GetEnvironmentVerticalOffsetParameter()
{
    return &m_environmentVerticalOffset;
}

IScalarParameter* Scene::GetEnvironmentHorizontalRotationParameter()
{
    return &m_environmentHorizontalRotation;
}

IScalarParameter* Scene::GetEnvironmentVerticalRotationParameter()
{
    return &m_environmentVerticalRotation;
}

IEnumParameter* Scene::GetViewportModeParameter()
{
    return &m_viewportMode;
}

IBooleanParameter* Scene::GetFloorEnabledParameter()
{
    return &m_floorEnabled;
}

IBooleanParameter* Scene::GetFloorObstacleParameter()
{
    return &m_floorObstacle;
}

IBooleanParameter* Scene::GetBackgroundFloorEnabledParameter()
{
    return &m_backgroundFloorEnabled;
}

IScalarParameter* Scene::GetBackgroundFloorScaleParameter()
{
    return &m_backgroundFloorScale;
}

IScalarParameter* Scene::GetShadowLevelParameter()
{
    return &m_shadowLevel;
}

IBooleanParameter* Scene::GetLightmapEnabledParameter()
{
    return &m_lightmapEnabled;
}

IBooleanParameter* Scene::GetGlowEnabledParameter()
{
    return &m_glowEnabled;
}

IScalarParameter* Scene::GetGlowLevelParameter()
{
    return &m_glowLevel;
}

IScalarParameter* Scene::GetGlowThresholdParameter()
{
    return &m_glowThreshold;
}

IEnumParameter* Scene::GetStartSnapshotParameter()
{
    return &m_startSnapshot;
}

IScalarParameter* Scene::GetSnapshotDelayParameter()
{
    return &m_snapshotDelay;
}

IBooleanParameter* Scene::GetAnimationEnabledParameter()
{
    return &m_animationEnabled;
}

IBooleanParameter* Scene::GetAnimationLoopedParameter()
{
    return &m_animationLooped;
}

IBooleanParameter* Scene::GetCanSetAnimationKeyframeParameter()
{
    return &m_canSetAnimationKeyframe;
}

IBooleanParameter* Scene::GetCanDeleteAnimationKeyframeParameter()
{
    return &m_canDeleteAnimationKeyframe;
}

Node& Scene::GetRoot()
{
    return m_root;
}

// May be null, as the constructor accepts a scene without a context; callers have to test it.
IApplicationContext* Scene::GetApplicationContext() const
{
    return m_pApplicationContext;
}

void Scene::SetShowWireframe(bool show)
{
    // The exchange stores the new value and returns the old one in a single atomic step, so
    // setting the same value again causes no redraw.
    if (m_bShowWireframe.exchange(show) == show)
        return;
    // Loaded once into a local, so the pointer tested is also the one used, even if the member
    // changes in between.
    if (ICoreRenderer* renderer = m_pRenderer.load())
        renderer->Invalidate();
}

bool Scene::IsWireframeShown() const
{
    return m_bShowWireframe.load();
}

ICoreInstance* Scene::DummyParameterOwner::GetCoreInstance()
{
    return m_pScene->GetCoreInstance();
}

// Runs the command once and destroys it. Changes to the parameters of this owner thus take effect
// at once but never become undo steps.
void Scene::DummyParameterOwner::PushCommand(QUndoCommand* command)
{
    const std::unique_ptr<QUndoCommand> owned(command);
    owned->redo();
}

// Sends the change to the scene's own handler, so the animation switches are treated like its
// other parameters in all but undo.
void Scene::DummyParameterOwner::OnParameterChanged(int id)
{
    m_pScene->OnParameterChanged(id);
}
