#include "scene/Scene.h"

#include "materials/MaterialRenderState.h"
#include "scene/Geometry.h"
#include "scene/MeshNode.h"

#include "IApplicationContext.h"
#include "ICoreRenderer.h"
#include "IEditNormals.h"
#include "IGeometry.h"
#include "IImage.h"
#include "IImageManager.h"
#include "ILightmap.h"
#include "IOrderTriangles.h"
#include "IPivotParameters.h"
#include "IPolygonReduction.h"
#include "IUVMapping.h"
#include "Loggers.h"

#include <QUuid>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iterator>

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace {

const char* const BackgroundModes[] = {"Environment",          "Transparent",     "Plain background",
                                       "Spherical background", "Radial gradient", "Vertical gradient",
                                       "Horizontal gradient",  nullptr};
const char* const ViewportModes[] = {"Max dimension (like in preview)", "Min dimension", "Height (like in Mivo 1)",
                                     "Width", nullptr};

constexpr float DegreesToRadians = 0.017453292f;
constexpr float Percent = 0.01f;
constexpr int PreviewHeight = 150;
constexpr int PreviewMaxWidth = 200;
constexpr int PreviewOversampling = 4;

bool IsGeometricKind(eSceneInternalModification kind)
{
    switch (kind) {
    case SceneModificationParameterUndo:
    case SceneModificationTransform:
    case SceneModificationAnimationFrame:
    case SceneModificationGeometry:
    case SceneModificationPivot:
    case SceneModificationStructure:
        return true;
    default:
        return false;
    }
}

QString RandomElementId()
{
    // The first group of the braced text form: 8 lower-case hexadecimal digits.
    return QUuid::createUuid().toString().mid(1, 8);
}

// A pixel count from a float that may be anything: at least 1.
int PixelCount(float value)
{
    return std::isfinite(value) && value >= 1.0f ? int(std::min(value, float(PreviewMaxWidth * 1000))) : 1;
}

} // namespace

void EmbreeErrorCallback(void*, RTCError code, const char* message)
{
    static const char* const Names[] = {"none",          "unknown",         "invalid argument", "invalid operation",
                                        "out of memory", "unsupported CPU", "cancelled"};
    const int index = int(code);
    const char* name = index >= 0 && index < int(std::size(Names)) ? Names[index] : "unknown";
    LogError() << QStringLiteral("Embree (%1) error: %2")
                      .arg(QString::fromLatin1(name), message ? QString::fromUtf8(message) : QString());
}

Scene::Scene(IApplicationContext* applicationContext, ICoreInstance* coreInstance)
    : m_pApplicationContext(applicationContext), m_pCoreInstance(coreInstance), m_materialManager(this),
      m_animationManager(this), m_startupAnimations(&m_animationManager, this), m_snapshotManager(this),
      m_calloutStyleManager(this), m_dummyOwner(this),
      m_name(QString(), 1, this, nullptr), m_backgroundMode(4, BackgroundModes, 2, this),
      m_backgroundColor(glm::vec3(1.0f), 3, this), m_backgroundColor2(glm::vec3(0.5f), 4, this),
      m_backgroundBlur(0.0f, 0.0f, 100.0f, 1, 5, this, Percent),
      m_environmentColor(glm::vec3(1.0f), 6, this),
      m_environmentIntensity(100.0f, 0.0f, 1000.0f, 1, 7, this, Percent),
      m_environmentSize(100.0f, 0.0f, FLT_MAX, 1, 8, this),
      m_environmentBlur(0.0f, 0.0f, 100.0f, 1, 9, this, Percent),
      m_environmentVerticalOffset(0.0f, -100.0f, 100.0f, 2, 10, this, Percent),
      m_environmentHorizontalRotation(0.0f, -360.0f, 360.0f, 1, 11, this),
      m_environmentVerticalRotation(0.0f, -180.0f, 180.0f, 1, 12, this),
      m_viewportMode(0, ViewportModes, 13, this), m_floorEnabled(true, 15, this), m_floorObstacle(true, 16, this),
      m_shadowLevel(100.0f, 0.0f, 100.0f, 1, 17, this, Percent), m_backgroundFloorEnabled(false, 18, this),
      m_backgroundFloorScale(10.0f, 1.0f, 50.0f, 2, 19, this, Percent), m_lightmapEnabled(true, 20, this),
      m_glowEnabled(true, 21, this), m_glowLevel(100.0f, 0.0f, 1000.0f, 1, 22, this, Percent),
      m_glowThreshold(100.0f, 0.0f, 100.0f, 1, 23, this, Percent),
      m_startSnapshot(&m_snapshotManager, 24, this), m_snapshotDelay(0.0f, 0.0f, FLT_MAX, 3, 25, this),
      m_animationEnabled(false, 26, &m_dummyOwner), m_animationLooped(true, 27, &m_dummyOwner),
      m_canSetAnimationKeyframe(false, 28, &m_dummyOwner), m_canDeleteAnimationKeyframe(false, 29, &m_dummyOwner),
      m_idSource(RandomElementId), m_root(QStringLiteral("Root"), this)
{
    if (IImageManager* images = m_pApplicationContext ? m_pApplicationContext->GetImageManager() : nullptr) {
        m_pShadowImage = images->CreateImage(256, 256, IImage::Gray, IImage::Byte);
        m_pShadowDisplayImage = images->CreateImage(256, 256, IImage::Gray, IImage::Byte);
    }

    m_skinningTimer.setSingleShot(true);
    m_shadowTimer.setSingleShot(true);
    connect(&m_skinningTimer, &QTimer::timeout, this, &Scene::UpdateSkinnedGeometry);
    connect(&m_shadowTimer, &QTimer::timeout, this, &Scene::StartShadowTask);
    connect(this, &Scene::updateShadow, this, &Scene::onUpdateShadow);

#if defined(__x86_64__) || defined(_M_X64)
    // Flush denormal results to zero and treat denormal inputs as zero: denormals slow ray casting badly.
    _mm_setcsr(_mm_getcsr() | 0x8040);
#endif

    m_rayDevice = rtcNewDevice("verbose=0");
    if (m_rayDevice) {
        rtcSetDeviceErrorFunction(m_rayDevice, EmbreeErrorCallback, this);
        m_rayScene = rtcNewScene(m_rayDevice);
        rtcSetSceneBuildQuality(m_rayScene, RTC_BUILD_QUALITY_HIGH);
        rtcCommitScene(m_rayScene);
    } else {
        LogError() << QStringLiteral("Can't create the ray-tracing device");
    }

    SetDefaults();
}

Scene::~Scene()
{
    m_skinningTimer.stop();
    m_shadowTimer.stop();
    m_bShadowCancel.store(true);
    {
        std::lock_guard<SceneMutex> hold(m_mutex);
        m_skeletons.clear();
        // While the tree still exists: commands hold pointers into it and free the nodes they hold.
        m_undoStack.clear();
        m_root.ReleaseRayTracingScene();
        if (m_rayScene)
            rtcReleaseScene(m_rayScene);
        if (m_rayDevice)
            rtcReleaseDevice(m_rayDevice);
        m_rayScene = nullptr;
        m_rayDevice = nullptr;
    }
    m_selection.clear();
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

ICalloutStyleManager* Scene::GetCalloutStyleManager()
{
    return &m_calloutStyleManager;
}

ICamera* Scene::GetCamera()
{
    return nullptr;
}

const std::set<ISceneElement*>& Scene::GetSelection()
{
    return m_selection;
}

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

void Scene::SetSelection(const std::set<ISceneElement*>& elements, int operation)
{
    switch (operation) {
    case 0:
        if (&elements != &m_selection)
            m_selection = elements;
        break;
    case 1:
        m_selection.insert(elements.begin(), elements.end());
        break;
    case 2:
        for (ISceneElement* element : elements)
            m_selection.erase(element);
        break;
    case 3:
        for (ISceneElement* element : elements) {
            if (!m_selection.erase(element))
                m_selection.insert(element);
        }
        break;
    default:
        break;
    }
    NotifySelectionChanged();
}

// TODO: each of the document operations below comes with the undo command or tool that carries it.
void Scene::DeleteElements(const std::set<ISceneElement*>&) {}

void Scene::SetNodesVisibility(const std::vector<INode*>&, bool) {}

void Scene::MoveNodes(const std::vector<INode*>&, INode*, size_t, const QString&) {}

INode* Scene::ExtractMeshes(const std::vector<IGeometry*>&, bool, INode*)
{
    return nullptr;
}

IGeometry* Scene::MergeMeshes(const std::vector<IGeometry*>&)
{
    return nullptr;
}

IMaterialManager* Scene::GetMaterialManager()
{
    return &m_materialManager;
}

void Scene::SetMaterial(const std::vector<IGeometry*>&, IMaterial*) {}

void Scene::ReplaceMaterial(IMaterial*, IMaterial*) {}

ICalloutNode* Scene::CreateCallout(float, float, const glm::vec2&, int)
{
    return nullptr;
}

IImageNode* Scene::CreateWatermark(int, int, const QSize&, const QString&)
{
    return nullptr;
}

IDecalNode* Scene::CreateDecal(int, int, const QSize&, const QString&)
{
    return nullptr;
}

INoteNode* Scene::CreateNote(int, int, const QSize&)
{
    return nullptr;
}

QByteArray Scene::CopyNodes(const std::vector<INode*>&)
{
    return QByteArray();
}

void Scene::CollectUsedFiles(QSet<QString>& files)
{
    files.clear();
}

void Scene::UpdateFileNames(const QMap<QString, QString>&) {}

std::unique_ptr<IUVMapping> Scene::CreateUVMapping(const std::vector<IGeometry*>&)
{
    return nullptr;
}

std::unique_ptr<IEditNormals> Scene::CreateEditNormals(const std::vector<IGeometry*>&)
{
    return nullptr;
}

std::unique_ptr<IPivotParameters> Scene::CreatePivotParameters(const std::vector<INode*>&)
{
    return nullptr;
}

std::unique_ptr<IOrderTriangles> Scene::CreateOrderTriangles(const std::vector<IGeometry*>&)
{
    return nullptr;
}

std::unique_ptr<IPolygonReduction> Scene::CreatePolygonReduction(const std::vector<IGeometry*>&)
{
    return nullptr;
}

std::unique_ptr<ILightmap> Scene::CreateLightmap()
{
    return nullptr;
}

void Scene::PutOnFloor(const std::vector<INode*>&) {}

QUndoStack* Scene::GetUndoStack()
{
    return &m_undoStack;
}

void Scene::ApplyAnimationFrame()
{
    if (!m_animationManager.GetActiveAnimation())
        return;
    // TODO: pose skeletons, nodes and camera at the frame once animations exist.
}

void Scene::SetAnimationKeyframe() {}

void Scene::DeleteAnimationKeyframe() {}

QVariantList Scene::GetAnimationKeyframes()
{
    return QVariantList();
}

void Scene::CopyAnimationKeyframe() {}

void Scene::PasteAnimationKeyframe() {}

bool Scene::CanPasteAnimationKeyframe()
{
    return false;
}

ICoreInstance* Scene::GetCoreInstance()
{
    return m_pCoreInstance;
}

void Scene::PushCommand(QUndoCommand* command)
{
    m_undoStack.push(command);
}

// TODO: the rule table between the document parameters comes with the scene's parameter rules.
void Scene::OnParameterChanged(int) {}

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

std::vector<sStartupAnimation> Scene::GetStartupAnimations()
{
    return m_startupAnimations.GetAnimations();
}

void Scene::SetStartupAnimations(const std::vector<sStartupAnimation>& animations)
{
    m_startupAnimations.SetAnimationsWithUndo(animations);
}

void Scene::LockScene(eSceneInternalModification kind)
{
    m_bShadowCancel.exchange(true);
    // Only the holder nests without the mutex; a thread that does not hold it waits for the holder's last
    // unlock, so no second thread edits the scene while, say, a load holds it.
    if (m_iLockCount.load() == 0 || !m_mutex.IsHeldByCurrentThread())
        m_mutex.lock();
    const int count = m_iLockCount.fetch_add(1) + 1;
    emit sceneLock(kind, count);
}

void Scene::UnlockScene(eSceneInternalModification kind)
{
    Q_ASSERT_X(m_iLockCount.load() > 0, "Scene::UnlockScene", "the scene is not locked");
    if (m_iLockCount.load() <= 0) {
        LogError() << QStringLiteral("Scene unlocked without a lock (kind %1)").arg(int(kind));
        return;
    }
    if (kind == SceneModificationStructure) {
        UpdateFloorParameterStates();
        OnParameterChanged(2);
        m_glowLevel.SetEnabled(m_glowEnabled.GetValue());
        m_glowThreshold.SetEnabled(m_glowEnabled.GetValue() && m_glowLevel.GetInternalValue() > 0.0f);
        m_shadowLevel.SetEnabled(m_floorEnabled.GetValue() || m_lightmapEnabled.GetValue());
        emit completelyChanged();
    }
    const bool geometric = IsGeometricKind(kind);
    if (geometric)
        RefreshTree();
    const int previous = m_iLockCount.fetch_sub(1);
    if (previous == 1) {
        m_mutex.unlock();
        if (geometric || !m_bShadowValid.load())
            emit updateShadow();
    }
    emit sceneUnlock(kind, previous - 1);
}

int Scene::GetLockCount() const
{
    return m_iLockCount.load();
}

SceneMutex& Scene::GetSceneMutex()
{
    return m_mutex;
}

bool Scene::AdoptSceneLock()
{
    return m_iLockCount.load() > 0 && m_mutex.AdoptHold();
}

bool Scene::IsShadowValid() const
{
    return m_bShadowValid.load();
}

void Scene::SetShadowValid(bool valid)
{
    m_bShadowValid.store(valid);
}

Node* Scene::CreateNode(const QString& name, eSceneElementType type, bool visible)
{
    Node* node = nullptr;
    switch (type) {
    case SceneElementNode:
        node = new Node(name, this);
        break;
    case SceneElementMeshNode:
        node = new MeshNode(name, this);
        break;
    default:
        // TODO: decal, callout, image and note nodes join as their classes exist.
        return nullptr;
    }
    node->GetVisibilityParameter()->SetValueNoUndo(visible);
    return node;
}

QString Scene::CreateUniqueId()
{
    std::lock_guard<std::mutex> guard(m_idMutex);
    QString id;
    do
        id = m_idSource();
    while (!m_issuedIds.insert(id).second);
    return id;
}

void Scene::RegisterElementId(const QString& id)
{
    std::lock_guard<std::mutex> guard(m_idMutex);
    m_issuedIds.insert(id);
}

void Scene::SetIdSource(std::function<QString()> source)
{
    std::lock_guard<std::mutex> guard(m_idMutex);
    m_idSource = std::move(source);
}

void Scene::NotifyNodeChanged(const INode* node, eNodeChanged what)
{
    if (what == NodeChangedShadowCasting)
        emit updateShadow();
    emit nodeChanged(node, what);
}

void Scene::RegisterSkeleton(ISkeleton* skeleton)
{
    m_skeletons.insert(skeleton);
}

void Scene::UnregisterSkeleton(ISkeleton* skeleton)
{
    m_skeletons.erase(skeleton);
}

const std::set<ISkeleton*>& Scene::GetSkeletons() const
{
    return m_skeletons;
}

Node& Scene::GetRoot()
{
    return m_root;
}

MaterialManager& Scene::GetMaterialManagerImpl()
{
    return m_materialManager;
}

IApplicationContext* Scene::GetApplicationContext() const
{
    return m_pApplicationContext;
}

void Scene::Clear()
{
    // The selection and the undo history point into the tree: empty them before it goes.
    m_selection.clear();
    NotifySelectionChanged();
    m_undoStack.clear();

    m_root.ReleaseRayTracingScene();
    while (!m_root.GetChildren().empty()) {
        Node* child = m_root.GetChildren().back();
        m_root.RemoveChild(child, false);
        delete child;
    }
    m_root.UpdateBoundingBoxes();
    // TODO: reset the camera once the document has one.
    m_materialManager.Clear();
    m_animationManager.Clear();
    m_startupAnimations.SetAnimations({});
    m_snapshotManager.Clear();
    m_bShadowCancel.store(true);

    std::lock_guard<SceneMutex> hold(m_mutex);
    if (m_rayDevice) {
        rtcReleaseScene(m_rayScene);
        m_rayScene = rtcNewScene(m_rayDevice);
        // Committed while empty, so that a query before the next modification finds a valid scene.
        rtcCommitScene(m_rayScene);
    }
    SetDefaults();
}

void Scene::FinishLoading(bool adjust, bool)
{
    if (adjust) {
        // TODO: reset the camera unless keepCamera, once the document has one.
        const sBoundingBox& box = m_root.GetBoundingBox();
        const bool empty = box.min.x > box.max.x || box.min.y > box.max.y || box.min.z > box.max.z;
        const float diagonal = empty ? 0.0f : glm::length(box.max - box.min);
        m_environmentSize.SetValueNoUndo(std::max(100.0f, 5.0f * diagonal));
    }
    m_root.BuildRayTracingScene();
}

void Scene::SetDefaults()
{
    // TODO: the background and environment textures and the enable rules come with textures and the
    // scene's parameter rules.
    m_backgroundMode.SetValueNoUndo(4);
    m_backgroundColor.SetValueNoUndo(glm::vec4(1.0f));
    m_backgroundColor2.SetValueNoUndo(glm::vec4(0.5f, 0.5f, 0.5f, 1.0f));
    m_backgroundBlur.SetValueNoUndo(0.0f);
    m_environmentColor.SetValueNoUndo(glm::vec4(1.0f));
    m_environmentVerticalOffset.SetValueNoUndo(0.0f);
    m_environmentHorizontalRotation.SetValueNoUndo(0.0f);
    m_environmentVerticalRotation.SetValueNoUndo(0.0f);
    m_environmentBlur.SetValueNoUndo(0.0f);
    m_glowEnabled.SetValueNoUndo(true);
    m_glowLevel.SetValueNoUndo(100.0f);
    m_glowLevel.SetEnabled(true);
    m_glowThreshold.SetValueNoUndo(100.0f);
    m_glowThreshold.SetEnabled(true);
    m_floorEnabled.SetValueNoUndo(true);
    m_shadowLevel.SetValueNoUndo(100.0f);
    m_backgroundFloorEnabled.SetValueNoUndo(false);
    m_backgroundFloorScale.SetValueNoUndo(10.0f);
    m_shadowLevel.SetEnabled(true);
}

void Scene::SetRenderContext(RenderContext* context, bool lightmapMode)
{
    // TODO: materials and the environment and background textures take the context first, once they exist.
    m_root.SetRenderContext(context, lightmapMode);
}

glm::mat4 Scene::GetEnvironmentMatrix()
{
    const float h = m_environmentHorizontalRotation.GetValue() * DegreesToRadians;
    const float v = m_environmentVerticalRotation.GetValue() * DegreesToRadians;
    const float offset = m_environmentVerticalOffset.GetInternalValue();
    const float ch = std::cos(h), sh = std::sin(h), cv = std::cos(v), sv = std::sin(v);
    return glm::mat4(glm::vec4(cv * ch, cv * sh, sv, 0.0f), glm::vec4(-sh, ch, 0.0f, 0.0f),
                     glm::vec4(-sv * ch, -sv * sh, cv, 0.0f), glm::vec4(0.0f, 0.0f, -offset, 1.0f));
}

QImage Scene::RenderPreviewImage()
{
    // TODO: the camera's aspect, and the core instance's renderer once it exists (asking the interface for
    // one would create it).
    return RenderPreviewImage(nullptr, PreviewImageSize(1.0f));
}

QSize Scene::PreviewImageSize(float aspect)
{
    if (PreviewHeight * aspect < PreviewMaxWidth)
        return QSize(PixelCount(PreviewHeight * aspect), PreviewHeight);
    return QSize(PreviewMaxWidth, PixelCount(PreviewMaxWidth / aspect));
}

QImage Scene::RenderPreviewImage(ICoreRenderer* renderer, const QSize& size)
{
    IImageManager* images = m_pApplicationContext ? m_pApplicationContext->GetImageManager() : nullptr;
    if (!renderer || !images)
        return QImage();
    const std::shared_ptr<IImage> picture =
        renderer->RenderImage(PreviewOversampling * size.width(), PreviewOversampling * size.height());
    if (!picture)
        return QImage();
    const std::shared_ptr<IImage> preview = images->ResizeImage(
        picture, size.width(), size.height(), picture->GetFormat(), picture->GetDataType(), IImageManager::Triangle);
    return images->ConvertToQImage(preview);
}

// TODO: pushes a SceneStateCommand once scene states and their command exist.
void Scene::PushSceneState(const QVariantMap&, unsigned, std::shared_ptr<IImage>) {}

// TODO: the enable rules of the floor parameters come with the scene's parameter rules.
void Scene::UpdateFloorParameterStates() {}

AnimationManager& Scene::GetAnimationManagerImpl()
{
    return m_animationManager;
}

// TODO: keyframe flags, posing at the active frame and stopping playback come with the scene's rules and
// playback.
void Scene::OnAnimationFrameChanged(IAnimation*) {}

// TODO: keyframe flags, selectionChanged and keyframesChanged come with the scene's rules.
void Scene::OnAnimationCameraControlChanged(IAnimation*) {}

// TODO: the keyframe flags of the selection come with the scene's rules.
void Scene::UpdateAnimationKeyframeFlags() {}

void Scene::NotifySelectionChanged()
{
    UpdateAnimationKeyframeFlags();
    emit selectionChanged();
    emit keyframesChanged();
}

RTCDevice Scene::GetRayDevice() const
{
    return m_rayDevice;
}

RTCScene Scene::GetRayScene() const
{
    return m_rayScene;
}

glm::vec3 Scene::Unproject(float x, float y, float z)
{
    return UnprojectPoint(GetInverseViewProjection(), x, y, z);
}

void Scene::MakeViewportRay(sRayHit& ray, float x, float y)
{
    ::MakeViewportRay(ray, GetInverseViewProjection(), x, y);
}

bool Scene::IntersectRay(sRayHit& ray)
{
    if (!m_rayScene)
        return false;
    ray.hitMeshNode = nullptr;
    ray.hitGeometry = nullptr;
    ray.backFace = 0;
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    rtcIntersect1(m_rayScene, &context, &ray.rayHit);
    const RTCHit& hit = ray.rayHit.hit;
    if (hit.geomID == RTC_INVALID_GEOMETRY_ID || hit.primID == RTC_INVALID_GEOMETRY_ID)
        return false;
    ray.hitMeshNode = HitInstanceNode(ray);
    ray.hitGeometry = HitGeometry(ray);
    return true;
}

float Scene::TraceTransmission(sRayHit& ray, RTCIntersectContext& context, float length)
{
    ray.rayHit.ray.tnear = length * 0.00001f;
    const float transmission = 1.0f;
    if (!m_rayScene)
        return transmission;
    do {
        ray.rayHit.ray.tfar = length;
        ray.rayHit.hit.primID = RTC_INVALID_GEOMETRY_ID;
        ray.rayHit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        ray.rayHit.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
        ray.hitGeometry = nullptr;
        rtcIntersect1(m_rayScene, &context, &ray.rayHit);
        if (ray.rayHit.hit.geomID == RTC_INVALID_GEOMETRY_ID)
            return transmission;
        MeshNode* node = HitInstanceNode(ray);
        if (!node)
            return transmission;
        ray.hitMeshNode = node;
        if (Geometry* geometry = HitGeometry(ray)) {
            if (!AreAllLayersTransparent(geometry->GetMaterial()))
                return 0.0f;
            // TODO: weigh the transmission by each layer's specular and diffuse transmission once layered
            // materials exist; the stand-in material has no transmission parameters, and without a rendering
            // layer it lets all light through.
        }
        ray.rayHit.ray.tnear = ray.rayHit.ray.tfar * 1.0001f;
    } while (ray.rayHit.ray.tnear < length);
    return transmission;
}

// TODO: restarts the shadow timer once the ground shadow exists.
void Scene::onUpdateShadow() {}

void Scene::RefreshTree()
{
    m_root.UpdateWorldMatrices();
    m_root.UpdateInstanceTransforms();
    m_root.UpdateBoundingBoxes();
    if (m_rayScene)
        rtcCommitScene(m_rayScene);
}

// TODO: the camera's inverse view-projection once the document has a camera.
glm::mat4 Scene::GetInverseViewProjection() const
{
    return glm::mat4(1.0f);
}

MeshNode* Scene::HitInstanceNode(const sRayHit& ray) const
{
    const unsigned instance = ray.rayHit.hit.instID[0];
    if (instance == RTC_INVALID_GEOMETRY_ID)
        return nullptr;
    RTCGeometry geometry = rtcGetGeometry(m_rayScene, instance);
    return geometry ? static_cast<MeshNode*>(rtcGetGeometryUserData(geometry)) : nullptr;
}

Geometry* Scene::HitGeometry(const sRayHit& ray) const
{
    // The filter of every mesh node's geometry writes itself into the record. Only when that geometry
    // belongs to the hit node is the node surely a mesh node (tests enter other content), and the node's own
    // scene then names the geometry of the final hit.
    MeshNode* node = ray.hitMeshNode;
    if (!node || !ray.hitGeometry || ray.hitGeometry->GetOwner() != node || !node->GetRayTracingScene())
        return nullptr;
    RTCGeometry geometry = rtcGetGeometry(node->GetRayTracingScene(), ray.rayHit.hit.geomID);
    return geometry ? static_cast<Geometry*>(rtcGetGeometryUserData(geometry)) : nullptr;
}

// TODO: re-evaluates skinned geometry at the current frame once animations exist.
void Scene::UpdateSkinnedGeometry() {}

// TODO: starts the ground-shadow computation once it exists.
void Scene::StartShadowTask() {}

ICoreInstance* Scene::DummyParameterOwner::GetCoreInstance()
{
    return m_pScene->GetCoreInstance();
}

void Scene::DummyParameterOwner::PushCommand(QUndoCommand* command)
{
    const std::unique_ptr<QUndoCommand> owned(command);
    owned->redo();
}

void Scene::DummyParameterOwner::OnParameterChanged(int id)
{
    m_pScene->OnParameterChanged(id);
}
