#pragma once

#include "scene/animation/AnimationManager.h"
#include "scene/parameters/BooleanParameterImpl.h"
#include "scene/callouts/CalloutStyleManager.h"
#include "scene/camera/Camera.h"
#include "scene/animation/KeyframeClipboard.h"
#include "scene/GroundShadowState.h"
#include "scene/parameters/ColorParameterImpl.h"
#include "scene/parameters/EnumParameterImpl.h"
#include "scene/parameters/ModificationLock.h"
#include "materials/MaterialRenderState.h"
#include "materials/textures/TextureColorParameterImpl.h"
#include "scene/Node.h"
#include "scene/raycast/RayHit.h"
#include "scene/parameters/ScalarParameterImpl.h"
#include "scene/parameters/SceneInternalModification.h"
#include "scene/SceneMutex.h"
#include "scene/snapshots/SnapshotEnumParamImpl.h"
#include "scene/snapshots/SnapshotManager.h"
#include "scene/animation/StartupAnimationsImpl.h"
#include "scene/parameters/StringParameterImpl.h"

#include "IParameterOwner.h"
#include "IScene.h"
#include "ISceneProperties.h"

#include <QImage>
#include <QSize>
#include <QTimer>
#include <QUndoStack>

#include <embree3/rtcore.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class Geometry;
class IApplicationContext;
class ICoreInstance;
class ICoreRenderer;
class IImage;
class ISkeleton;
class MeshNode;
class RayBatch;
class RenderContext;
class SceneToolLink;

// What a scene state map holds and what Scene::SetSceneState applies of it. A snapshot's flags word uses the
// same bits, with SceneStateVisible and SceneStateLightmap for its own use.
enum eSceneStateFlag : unsigned
{
    SceneStateVisible = 0x001,     // a snapshot the viewer lists
    SceneStateCamera = 0x002,      // "camera"
    SceneStateTransforms = 0x004,  // node transforms in "nodes"
    SceneStateVisibility = 0x008,  // node visibility in "nodes"
    SceneStateGeometries = 0x010,  // geometry states (materials) in "geometries"
    SceneStateSelection = 0x020,   // "selection"
    SceneStateLightmap = 0x040,    // a snapshot's lightmap
    SceneStateEnvironment = 0x080, // "environment"
    SceneStateBackground = 0x100,  // "background"
};

// Logs an Embree error of the scene's device as "Embree (<code name>) error: <message>" at error level.
void EmbreeErrorCallback(void* userPointer, RTCError code, const char* message);

// The document: its element tree under the root node, the document-wide parameters (ids 1-29 without 14),
// the managers, the selection, the undo stack, element ids, the ray-casting scene and the modification lock.
// See IScene.h and ISceneProperties.h. One per core instance, which owns it; built and edited on the thread
// that owns the core instance (or a load's worker while it holds the structure lock).
class Scene : public IScene, public IParameterOwner, public ISceneProperties, public ModificationLock
{
    Q_OBJECT

public:
    // Makes the Embree device and an empty committed ray scene, and gives the parameters their document
    // defaults. Both pointers may be null (no shadow pictures, no pasting, edits without a lock).
    Scene(IApplicationContext* applicationContext, ICoreInstance* coreInstance);
    ~Scene() override;

    // IScene
    INode* GetRootNode() override;
    QVariantMap GetMetadata() override;
    void SetMetadata(QVariantMap metadata) override;
    IStringParameter* GetNameParameter() override;
    ISceneProperties* GetProperties() override;
    IAnimationManager* GetAnimationManager() override;
    ISnapshotManager* GetSnapshotManager() override;
    ICalloutStyleManager* GetCalloutStyleManager() override;
    // The document's camera, the same object for the document's life.
    ICamera* GetCamera() override;
    const std::set<ISceneElement*>& GetSelection() override;
    std::vector<INode*> GetSelectedNodes() override;
    std::vector<IGeometry*> GetSelectedGeometries() override;
    bool IsSelected(ISceneElement* element) override;
    void SetSelection(const std::set<ISceneElement*>& elements, int operation) override;
    // One undo step each (see the commands in SceneCommands.h and TransformCommands.h).
    void DeleteElements(const std::set<ISceneElement*>& elements) override;
    void SetNodesVisibility(const std::vector<INode*>& nodes, bool visible) override;
    // A move or group that would take a node past Node::MaxTreeDepth logs "The scene tree would be too deep."
    // and changes nothing: no step.
    void MoveNodes(const std::vector<INode*>& nodes, INode* parent, size_t index, const QString& groupName) override;
    INode* ExtractMeshes(const std::vector<IGeometry*>& geometries, bool removeEmptied, INode* target) override;
    IGeometry* MergeMeshes(const std::vector<IGeometry*>& geometries) override;
    IMaterialManager* GetMaterialManager() override;
    void SetMaterial(const std::vector<IGeometry*>& geometries, IMaterial* material) override;
    void ReplaceMaterial(IMaterial* oldMaterial, IMaterial* newMaterial) override;
    ICalloutNode* CreateCallout(float x, float y, const glm::vec2& offset, int calloutType) override;
    IImageNode* CreateWatermark(int x, int y, const QSize& viewSize, const QString& fileName) override;
    IDecalNode* CreateDecal(int x, int y, const QSize& viewSize, const QString& fileName) override;
    INoteNode* CreateNote(int x, int y, const QSize& viewSize) override;
    QByteArray CopyNodes(const std::vector<INode*>& nodes) override;
    void CollectUsedFiles(QSet<QString>& files) override;
    void UpdateFileNames(const QMap<QString, QString>& oldToNew) override;
    std::unique_ptr<IUVMapping> CreateUVMapping(const std::vector<IGeometry*>& geometries) override;
    std::unique_ptr<IEditNormals> CreateEditNormals(const std::vector<IGeometry*>& geometries) override;
    std::unique_ptr<IPivotParameters> CreatePivotParameters(const std::vector<INode*>& nodes) override;
    std::unique_ptr<IOrderTriangles> CreateOrderTriangles(const std::vector<IGeometry*>& geometries) override;
    std::unique_ptr<IPolygonReduction> CreatePolygonReduction(const std::vector<IGeometry*>& geometries) override;
    std::unique_ptr<ILightmap> CreateLightmap() override;
    void PutOnFloor(const std::vector<INode*>& nodes) override;
    QUndoStack* GetUndoStack() override;
    // Posing and keyframes act on the active animation at its frame and do nothing without one. Keying takes
    // the selected plain nodes, mesh nodes and decals, and the camera's node when the animation drives it, at
    // the frame rounded to a whole number, as one undo macro; a paste that fits nothing pushes nothing.
    //
    // ApplyAnimationFrame poses skeletons, the tree and (when driven) the camera under an animation-frame
    // lock; when not playing, skinned ray casting follows 500 ms later (UpdateSkinnedGeometry).
    void ApplyAnimationFrame() override;
    void SetAnimationKeyframe() override;
    void DeleteAnimationKeyframe() override;
    QVariantList GetAnimationKeyframes() override;
    void CopyAnimationKeyframe() override;
    void PasteAnimationKeyframe() override;
    bool CanPasteAnimationKeyframe() override;

    // IParameterOwner: edits of the document parameters go onto the undo stack.
    ICoreInstance* GetCoreInstance() override;
    void PushCommand(QUndoCommand* command) override;
    // The rules between the document parameters: enabled states, out-of-date GL textures, the ground shadow,
    // the camera's floor rule and playback.
    void OnParameterChanged(int id) override;

    // ISceneProperties
    IEnumParameter* GetBackgroundModeParameter() override;
    IColorParameter* GetBackgroundColorParameter() override;
    IColorParameter* GetBackgroundColor2Parameter() override;
    IScalarParameter* GetBackgroundBlurParameter() override;
    IColorParameter* GetEnvironmentColorParameter() override;
    IScalarParameter* GetEnvironmentIntensityParameter() override;
    IScalarParameter* GetEnvironmentSizeParameter() override;
    IScalarParameter* GetEnvironmentBlurParameter() override;
    IScalarParameter* GetEnvironmentVerticalOffsetParameter() override;
    IScalarParameter* GetEnvironmentHorizontalRotationParameter() override;
    IScalarParameter* GetEnvironmentVerticalRotationParameter() override;
    IEnumParameter* GetViewportModeParameter() override;
    IBooleanParameter* GetFloorEnabledParameter() override;
    IBooleanParameter* GetFloorObstacleParameter() override;
    IBooleanParameter* GetBackgroundFloorEnabledParameter() override;
    IScalarParameter* GetBackgroundFloorScaleParameter() override;
    IScalarParameter* GetShadowLevelParameter() override;
    IBooleanParameter* GetLightmapEnabledParameter() override;
    IBooleanParameter* GetGlowEnabledParameter() override;
    IScalarParameter* GetGlowLevelParameter() override;
    IScalarParameter* GetGlowThresholdParameter() override;
    IEnumParameter* GetStartSnapshotParameter() override;
    IScalarParameter* GetSnapshotDelayParameter() override;
    IBooleanParameter* GetAnimationEnabledParameter() override;
    IBooleanParameter* GetAnimationLoopedParameter() override;
    IBooleanParameter* GetCanSetAnimationKeyframeParameter() override;
    IBooleanParameter* GetCanDeleteAnimationKeyframeParameter() override;
    // Setting pushes one undo command with an empty text.
    std::vector<sStartupAnimation> GetStartupAnimations() override;
    void SetStartupAnimations(const std::vector<sStartupAnimation>& animations) override;

    // Implementation only API.

    // Modification lock (ModificationLock). Every change of the content lies between LockScene and
    // UnlockScene of one kind. LockScene raises the shadow-cancel flag, counts the nesting and emits
    // sceneLock(kind, count). The thread that holds the scene nests without waiting; any other thread first
    // waits until the holder's last unlock (or until a direct holder of the mutex lets go) and then takes the
    // mutex itself.
    void LockScene(eSceneInternalModification kind) override;
    // Must match a LockScene of the same kind, from any thread. SceneModificationStructure refreshes the
    // dependent parameter states and emits completelyChanged; the geometric kinds (parameter undo, transform,
    // animation frame, geometry, pivot, structure) recompute the tree's world matrices, instance transforms
    // and boxes and commit the ray scene, nested unlocks included. The outermost unlock releases the mutex,
    // then emits updateShadow for a geometric kind, or for another kind when a shadow computation was
    // cancelled meanwhile. Every unlock ends with sceneUnlock(kind, count).
    void UnlockScene(eSceneInternalModification kind) override;
    int GetLockCount() const;
    // Taken directly by Clear, the destructor and the shadow task; LockScene takes it on the outermost level.
    // Readers that change nothing (drawing, ray casting, the shadow task's tracing) hold it shared, bypassing
    // LockScene: no count, no cancel, no signals.
    SceneMutex& GetSceneMutex();
    // The calling thread, which holds the scene lock, promises its hold to a worker: until the worker has
    // adopted it and released it for the last time, every LockScene waits, this thread's included.
    void PromiseSceneLock();
    // The calling thread takes over the promised hold of the scene lock (a load's worker takes over the
    // structure lock its caller took), so that it can nest further locks; false when not locked.
    bool AdoptSceneLock();
    bool IsShadowValid() const;
    void SetShadowValid(bool valid);
    // See GroundShadowState::SetTraceHook.
    void SetShadowTraceHook(std::function<void(bool traced)> hook);

    // Elements.
    // A new node of a node kind, detached, with its visibility set without undo; null for any other kind.
    // Kinds join as their classes exist: so far the plain node (1), the mesh node (2), the callout (4)
    // and the image node (8).
    Node* CreateNode(const QString& name, eSceneElementType type, bool visible);
    // 8 lower-case hexadecimal digits, never one the scene issued or registered before.
    QString CreateUniqueId();
    // An id the scene reader read from a file; it is never issued afterwards.
    void RegisterElementId(const QString& id);
    // Where CreateUniqueId draws its candidates (the first group of a random UUID unless replaced).
    void SetIdSource(std::function<QString()> source);
    // A geometry of the tree uses the material.
    bool IsMaterialUsed(IMaterial* material);
    // Emits nodeChanged(node, what) when something is connected to it; for NodeChangedShadowCasting
    // updateShadow first.
    void NotifyNodeChanged(const INode* node, eNodeChanged what);
    // Counts the changes of the tree's shape (children added, inserted, removed, nodes deleted) and of the
    // nodes' track lists; what is built from them (AnimationPoseList) is current while the count stays. Moved
    // and read under the exclusive hold, like the tree.
    void NoteTreeChanged();
    std::uint64_t GetTreeRevision() const;
    // The skeletons that animation frames pose; adding one twice keeps one entry.
    void RegisterSkeleton(ISkeleton* skeleton);
    void UnregisterSkeleton(ISkeleton* skeleton);
    const std::set<ISkeleton*>& GetSkeletons() const;
    Node& GetRoot();
    IApplicationContext* GetApplicationContext() const;

    // Document life.
    // Empties the document before a load: the open tools detached, then selection and undo history (they point
    // into the tree), then the tree (its nodes deleted), the camera (reset, its node's tracks dropped), the lists,
    // the lightmap, the metadata of the scene and of the root, a new empty ray scene and the document defaults.
    // Cancels a shadow computation and holds the mutex throughout (nesting into the calling thread's exclusive
    // hold).
    void Clear();
    // The open tools (core/tools): each registers when made and unregisters when destroyed, on the document's
    // thread. Clear and the destructor detach them first, with the list locked by its own mutex, so that a load's
    // worker may detach while the document's thread makes or destroys a tool. A detached tool never unregisters.
    void RegisterTool(SceneToolLink* tool);
    void UnregisterTool(SceneToolLink* tool);
    // After a load or import: with adjust, the camera frames the root's box (unless keepCamera) and the
    // environment size becomes max(100, 5 x the diagonal of the root's box); then the tree's ray casting is
    // built.
    void FinishLoading(bool adjust, bool keepCamera);
    // Assigns the document defaults without undo.
    void SetDefaults();
    // Hands the renderer's graphics context down the tree (null: graphics resources are being released).
    void SetRenderContext(RenderContext* context, bool lightmapMode);
    // T(0, 0, -vertical offset) Rz(horizontal rotation) Ry(-vertical rotation), angles in degrees.
    glm::mat4 GetEnvironmentMatrix();
    // A preview of the view for snapshots, 150 high or 200 wide by the camera's aspect; a null QImage while
    // no renderer gives a picture.
    QImage RenderPreviewImage();
    // The document's renderer, handed over by the core instance when it makes it; never made here.
    void SetRenderer(ICoreRenderer* renderer);
    // The viewport draws the edges of the selected geometries while a tool shows its work on them (polygon
    // reduction), besides the renderer's own wireframe flag. Any thread; off at construction.
    void SetShowWireframe(bool show);
    bool IsWireframeShown() const;
    // The preview size for an aspect (width over height), at least 1 x 1 for any input.
    static QSize PreviewImageSize(float aspect);
    // One SceneStateCommand from GetSceneState(1) to the state, applying the eSceneStateFlag parts of flags;
    // a non-null lightmap is applied with it (the current baked one is the undo value).
    void PushSceneState(const QVariantMap& state, unsigned flags, std::shared_ptr<IImage> lightmap);
    // Enable rules: background colours, blur and the background texture's mapping by the background mode;
    // floor stops camera, background floor and its scale by the floor option.
    void UpdateBackgroundParameterStates();
    void UpdateFloorParameterStates();
    // The document's look as one map: "camera", "environment", "background", "nodes", "geometries" and
    // "selection" (ids in selection order); flags go to the camera and the node states.
    QVariantMap GetSceneState(unsigned flags);
    // Applies the parts of the map that flags select (eSceneStateFlag), without undo. With
    // SceneStateSelection the listed elements become the selection, and only they take node states.
    void SetSceneState(const QVariantMap& state, unsigned flags);
    void SetEnvironmentState(const QVariantMap& state);
    void SetBackgroundState(const QVariantMap& state);

    // Selection. SelectElement changes one element with the operation (eSelectionOperation); a geometry brings
    // its mesh node in, and the last selected geometry of a mesh node takes it out. Add of a selected and
    // remove of an unselected element change and emit nothing.
    void SelectElement(ISceneElement* element, int operation);
    // The element is a mesh node with a selected geometry.
    bool IsAnyGeometrySelected(ISceneElement* element);
    // Picking at the normalised viewport point (x, y): the hit geometry, or an overlay node nearer to the
    // viewer (screen point (x, y) / viewScale), in two passes. False while the scene is locked or when
    // nothing was picked (operation replace then empties the selection).
    bool SelectAtPoint(float x, float y, const glm::vec2& viewScale, int operation);
    // The extent of the content: the diagonal of the root's box, 0 for an empty box. No two points of the
    // content differ in depth by more, so fixed-size callouts subtract it to be picked before the geometry
    // around their anchors.
    float GetSizeValue();
    // Updates the selection's keyframe flags (28, 29), then emits selectionChanged and keyframesChanged.
    void NotifySelectionChanged();

    // Playback. One step of the active animation by the time since the last one (the renderer calls it once a
    // frame); true while it moved the frame. On another thread it only queues the step to the scene's thread
    // (at most one waiting) and answers from playing (26) alone, so that the frame changes one event-loop turn
    // later.
    bool AdvanceAnimation();
    // Set while playback itself writes an animation's frame, so that the change does not stop it.
    void SetFrameUpdateGuard(bool guard);
    bool IsFrameUpdateGuarded() const;
    // When playing was last switched or a frame was last advanced.
    std::chrono::steady_clock::time_point GetLastFrameTime() const;
    void SetLastFrameTime(std::chrono::steady_clock::time_point time);

    // Ground shadow and lightmap pictures: 256 x 256 grey, 1 where the ground sees the whole sky. The displayed
    // pictures are the computed shadow and the baked lightmap darkened by the shadow level s (17):
    // (v - 1) s + 1. Without an image manager there are no pictures and the shadow functions do nothing.
    // Pictures, box and validity change only under an exclusive hold of the mutex; the renderer reads them
    // under a shared one.
    //
    // The shadow is computed on a task started by the shadow timer (see GroundShadowState). The task traces
    // under a shared hold and stores under an exclusive one, each asked for in 10 ms tries after testing the
    // cancel flag that every LockScene raises: a cancelled task stores, emits and logs nothing, the shadow stays
    // invalid, and the unlock asks for a new one.
    //
    // The computation for a caller that holds the scene lock exclusively on this thread (an export), on the
    // calling thread, with a cancel flag of its own: others' lock requests wait for it. With the floor off or
    // a shadow level of 0 it does nothing. Without the hold it logs an error and computes nothing.
    void calcShadow();
    // Empty box, both shadow pictures white, valid.
    void ClearShadow();
    // Any thread, outside every hold of the scene (the task takes holds of its own, so a wait inside one would never
    // end): when the shadow's cancel flag is clear and a task was started, waits for it to end. Returns the cancel
    // flag, which every LockScene raises, so after an edit or an export's lock it returns at once.
    bool WaitForShadow();
    // After a change of the shadow level: the displayed shadow (when valid, shadowChanged) and the displayed
    // lightmap (when there is a baked one, lightmapChanged) again from their sources, under an image lock.
    void UpdateShadowAndLightmapImages();
    // A new baked lightmap (any format; red is read), its displayed picture made under an image lock, then
    // lightmapChanged. Null or the current picture change and emit nothing.
    void SetLightmap(std::shared_ptr<IImage> lightmap);
    std::shared_ptr<IImage> GetBakedLightmap() const;
    // Drops the baked lightmap and its displayed picture under an image lock (nesting into the caller's), then
    // lightmapChanged when there was one: the lightmap baker's undo when the document had none before it.
    void ClearLightmap();
    std::shared_ptr<IImage> GetComputedShadowImage() const;
    std::shared_ptr<IImage> GetDisplayedShadowImage() const;
    // Null without a baked lightmap.
    std::shared_ptr<IImage> GetDisplayedLightmap() const;
    // The displayed form of a baked lightmap (a snapshot's) at the current shadow level, written into picture,
    // which is made anew when null or of another size; returned. Null without lightmap or image manager.
    std::shared_ptr<IImage> UpdateLightmapImage(std::shared_ptr<IImage> picture,
                                                const std::shared_ptr<IImage>& lightmap) const;
    // The ground area the shadow pictures cover (x and y widened by the margin); empty for an empty scene.
    sBoundingBox GetShadowBox() const;
    bool IsShadowTimerActive() const;
    SnapshotManager& GetSnapshotManagerImpl();
    AnimationManager& GetAnimationManagerImpl();
    CalloutStyleManager& GetCalloutStyleManagerImpl();
    Camera& GetCameraImpl();
    StartupAnimationsImpl& GetStartupAnimationsImpl();
    // The cleanup before saving: logs each node's track list that the saved document leaves out (see
    // Node::GetSavedAnimationTracks, with the ids of the listed animations); it deletes no track.
    void CleanupAnimationTracks();
    // An animation's frame, start or end frame changed: refreshes the keyframe flags, poses the scene at the
    // active frame and stops playback unless playback made the change.
    void OnAnimationFrameChanged(IAnimation* animation);
    // An animation's controls-camera flag changed: NotifySelectionChanged.
    void OnAnimationCameraControlChanged(IAnimation* animation);
    // Refreshes canSetAnimationKeyframe (28) and canDeleteAnimationKeyframe (29).
    void UpdateAnimationKeyframeFlags();
    // 28: an animation is active, not playing, and it drives the camera or a keyed kind is selected. Both
    // flags are assigned without undo and without a lock: they are the panels' state, not the document's.
    void UpdateCanSetKeyframe();
    // 29: an animation is active, not playing, and the camera (when driven) or a selected keyed node has a key
    // at the rounded frame.
    void UpdateCanDeleteKeyframe();
    // The keyframe clipboard's entries whose node is selected now, in clipboard order.
    struct sSelectedKeyframeEntry
    {
        Node* node;
        sKeyframeClipboardEntry entry;
    };
    std::vector<sSelectedKeyframeEntry> GetClipboardEntriesForSelection();
    bool IsSkinningTimerActive() const;

    // Ray casting. Queries only read the committed ray scene, so workers may cast concurrently while the
    // scene is locked on their behalf.
    // Mesh nodes make their own scenes and instances on this device.
    RTCDevice GetRayDevice() const;
    // One instance per visible mesh node, its user data the mesh node; committed at the end of every
    // geometric modification.
    RTCScene GetRayScene() const;
    // The world point of a normalised viewport point (see UnprojectPoint) through the camera's inverse
    // view-projection.
    glm::vec3 Unproject(float x, float y, float z);
    // The segment ray from the near to the far plane through the viewport point (x, y).
    void MakeViewportRay(sRayHit& ray, float x, float y);
    // Traces the ray through the ray scene (see CastRay). A hit (geometry and primitive ids valid)
    // gets the hit instance's mesh node and geometry in the record and leaves the primitive id, u, v, the
    // face's front normal (in the geometry's coordinates) and whether the ray met the back in it.
    bool IntersectRay(sRayHit& ray);
    // The same inside the caller's batch, for loops over many rays.
    bool IntersectRay(sRayHit& ray, const RayBatch& batch);
    // The fraction of light, 0 to 1, passing along the ray (origin and direction set by the caller) over the
    // length; 1 through empty space, 0 at the first geometry with an opaque material. Traces on past
    // transparent geometry; a hit on an instance without mesh node ends the trace with the transmission so
    // far. The caller sets the record's occlusion flag, so that geometry casting no shadow is passed.
    float TraceTransmission(sRayHit& ray, float length);
    // The same inside the caller's batch, for loops over many rays.
    float TraceTransmission(sRayHit& ray, float length, const RayBatch& batch);

signals:
    void updateShadow();
    void shadowChanged();
    void lightmapChanged();
    void cameraChanged();
    void sceneLock(eSceneInternalModification sm, int lockCount);
    void sceneUnlock(eSceneInternalModification sm, int lockCount);

public slots:
    void onUpdateShadow();

protected:
    // Count nodeChanged's connections (m_nodeChangedConnections). Qt calls them on the connecting thread.
    void connectNotify(const QMetaMethod& signal) override;
    void disconnectNotify(const QMetaMethod& signal) override;

private:
    // The owner of the parameters whose edits take no undo (26-29): it runs each command at once.
    class DummyParameterOwner final : public IParameterOwner
    {
    public:
        explicit DummyParameterOwner(Scene* scene) : m_pScene(scene) {}
        ICoreInstance* GetCoreInstance() override;
        void PushCommand(QUndoCommand* command) override;
        void OnParameterChanged(int id) override;

    private:
        Scene* m_pScene;
    };

    void RefreshTree();
    glm::mat4 GetInverseViewProjection() const;
    // The mesh node of the hit's top-level instance: its user data; null without a valid instance.
    MeshNode* HitInstanceNode(const sRayHit& ray) const;
    // The hit geometry, looked up in the hit mesh node's own ray scene; null when the hit lies on content
    // that is no mesh node's.
    Geometry* HitGeometry(const sRayHit& ray) const;
    // The skinning timer's handler: skinned meshes' ray casting at the active frame.
    void UpdateSkinnedGeometry();
    // Starts the skinning timer on the scene's thread (queued from any other).
    void StartSkinningTimer();
    // One keyframe macro of the text (%1 the key frame) running edit on the camera's node and the keyed nodes.
    void EditAnimationKeyframes(const QString& text, void (Node::*edit)(IAnimation*, float));
    // The displayed lightmap again from the baked one at the shadow level (see DarkenByShadowLevel).
    void UpdateDisplayedLightmap();
    // Clear and ClearLightmap, inside their holds: drops both lightmap pictures; true when there was one.
    bool DropLightmap();
    // Detaches every open tool and empties the list; see RegisterTool.
    void DetachTools();
    QImage RenderPreviewImage(ICoreRenderer* renderer, const QSize& size);

    IApplicationContext* m_pApplicationContext;
    std::atomic<ICoreRenderer*> m_pRenderer{nullptr};
    ICoreInstance* m_pCoreInstance;
    QVariantMap m_metadata;
    SceneMutex m_mutex;
    std::atomic<int> m_iLockCount{0};
    RTCDevice m_rayDevice = nullptr;
    RTCScene m_rayScene = nullptr;
    MaterialManagerPtr m_pMaterialManager;
    AnimationManager m_animationManager;
    StartupAnimationsImpl m_startupAnimations;
    SnapshotManager m_snapshotManager;
    DummyParameterOwner m_dummyOwner;

    StringParameterImpl m_name;                          // 1
    EnumParameterImpl m_backgroundMode;                  // 2
    TextureColorParameterImpl m_backgroundColor;         // 3
    ColorParameterImpl m_backgroundColor2;               // 4
    ScalarParameterImpl m_backgroundBlur;                // 5
    TextureColorParameterImpl m_environmentColor;        // 6
    ScalarParameterImpl m_environmentIntensity;          // 7
    ScalarParameterImpl m_environmentSize;               // 8
    ScalarParameterImpl m_environmentBlur;               // 9
    ScalarParameterImpl m_environmentVerticalOffset;     // 10
    ScalarParameterImpl m_environmentHorizontalRotation; // 11
    ScalarParameterImpl m_environmentVerticalRotation;   // 12
    EnumParameterImpl m_viewportMode;                    // 13
    BooleanParameterImpl m_floorEnabled;                 // 15
    BooleanParameterImpl m_floorObstacle;                // 16
    ScalarParameterImpl m_shadowLevel;                   // 17
    BooleanParameterImpl m_backgroundFloorEnabled;       // 18
    ScalarParameterImpl m_backgroundFloorScale;          // 19
    BooleanParameterImpl m_lightmapEnabled;              // 20
    BooleanParameterImpl m_glowEnabled;                  // 21
    ScalarParameterImpl m_glowLevel;                     // 22
    ScalarParameterImpl m_glowThreshold;                 // 23
    SnapshotEnumParamImpl m_startSnapshot;               // 24
    ScalarParameterImpl m_snapshotDelay;                 // 25
    BooleanParameterImpl m_animationEnabled;             // 26
    BooleanParameterImpl m_animationLooped;              // 27
    BooleanParameterImpl m_canSetAnimationKeyframe;      // 28
    BooleanParameterImpl m_canDeleteAnimationKeyframe;   // 29

    QTimer m_skinningTimer;
    // Before the root: nodes are made with ids and unregister skeletons while the tree is destroyed.
    std::mutex m_idMutex;
    std::set<QString> m_issuedIds;
    std::function<QString()> m_idSource;
    // After the ids (its Default style draws one) and before the root, whose callouts and notes read its styles.
    CalloutStyleManager m_calloutStyleManager;
    std::set<ISkeleton*> m_skeletons;
    // Before the root and the camera: their nodes move it while they are destroyed.
    std::uint64_t m_treeRevision = 0;
    // nodeChanged's connections, never fewer than there are (a disconnection of several lowers it by one):
    // posing notifies every posed node a frame, and with no receiver Qt's own test of the signal reads the
    // scene's private data for each.
    std::atomic<int> m_nodeChangedConnections{0};
    // After the ids (its node draws one) and the floor parameters its transform reads; destroyed after the
    // root and the undo stack, whose camera commands point at it.
    Camera m_camera;
    Node m_root;
    std::set<ISceneElement*> m_selection;
    // Guarded by their own mutex: a load's worker detaches them while the document's thread may make or end one.
    std::mutex m_toolsMutex;
    std::vector<SceneToolLink*> m_tools;
    // After the tree and the shadow level its task reads; the destructor stops its task first.
    GroundShadowState m_groundShadow;
    std::shared_ptr<IImage> m_pBakedLightmap;
    std::shared_ptr<IImage> m_pDisplayedLightmap;
    std::atomic<bool> m_bFrameUpdateGuard{false};
    std::chrono::steady_clock::time_point m_lastFrameTime{};
    // Playing (26) for other threads' AdvanceAnimation, and whether a step is queued for the scene's thread.
    std::atomic<bool> m_bPlaying{false};
    std::atomic<bool> m_bAdvanceQueued{false};
    std::atomic<bool> m_bShowWireframe{false};
    sKeyframeClipboard m_keyframeClipboard;
    // Last, so that it is destroyed first: its commands point into the tree and the parameters.
    QUndoStack m_undoStack;
};
