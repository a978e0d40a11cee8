#pragma once

// The document's viewport renderer: the object with its interface, change bookkeeping, camera block and frame
// loop (CoreRenderer.cpp), its GL set-up and release (CoreRendererGL.cpp) and the passes of one frame
// (FramePasses.cpp, SceneDrawing.cpp, with the floor reflection in ReflectionPass.cpp and transparency in
// TransparentPass.cpp). Its off-screen pictures are brokered by OffscreenRequests.

#include "render/RenderState.h"
#include "render/viewport/CameraBlock.h"
#include "render/viewport/KeyboardGlobalFilter.h"
#include "render/viewport/OffscreenRequests.h"
#include "render/viewport/RenderTarget.h"
#include "scene/parameters/SceneInternalModification.h"

#include "ICoreRenderer.h"
#include "IScene.h"

#include <QObject>
#include <QOpenGLContext>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QTimer>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CalloutNode;
class GLProgram;
class ICoreInstance;
class IImage;
class IMaterial;
class MaterialProgramCache;
class MeshNode;
class Node;
class NoteNode;
class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLExtraFunctions;
class RenderContext;
class Scene;
class ViewportInteraction;
struct sViewportLink;

// The two kinds of renderer a core instance makes.
enum class eRendererMode : int
{
    DocumentViewport = 0, // the editor's view: a timer paces the accumulation, overlays are drawn
    MaterialPreview = 1,  // a finished picture in every frame, no input
};

// The fixed programs, in the order they are built.
enum class eRendererProgram : int
{
    Subtract,
    Clip,
    Copy,
    AreaCopy,
    BlurLevel,
    BlurThreshold,
    Glow,
    Colour,
    SkinnedColour,
    Background,
};
constexpr int RendererProgramCount = int(eRendererProgram::Background) + 1;

// The render targets by role, made by resizeGL but for the refraction copy.
enum class eRenderTarget : int
{
    SelectionMask,
    SelectionBlurA,
    SelectionBlurB,
    Scene,
    Accumulation,
    Glow1First, // also the reflection's copy
    Glow1Second,
    Glow2First,
    Glow2Second,
    Glow3First,
    Glow3Second,
    Glow4First,
    Glow4Second,
    Refraction, // the copy refractive materials read, the size of the target being drawn; made on demand
};
constexpr int RenderTargetCount = int(eRenderTarget::Refraction) + 1;

// Made once by its core instance, which owns and deletes it. Qt Quick reaches it through the item renderers of
// CreateItemRenderer; everything GL runs on the thread of the GL context it met first, every other operation on
// the application's thread.
class CoreRenderer : public QObject, public ICoreRenderer
{
    Q_OBJECT
    Q_INTERFACES(ICoreRenderer)

public:
    // The scene is the instance's document; settings and the image manager come through its application context.
    CoreRenderer(ICoreInstance* instance, Scene* scene, float devicePixelRatio, int mode);
    // On the GL context's thread the context is made current on the renderer's own surface and everything is
    // released as destroyGL does; elsewhere the GL objects are left to their context.
    ~CoreRenderer() override;

    // Qt Quick's operations, forwarded by the item renderers. Qt Quick renders every item of the window, shown or not:
    // a hidden tab's viewport only serves a pending off-screen picture.
    void render() override { Render(true); }
    void RenderHidden() { Render(false); }
    QOpenGLFramebufferObject* createFramebufferObject(const QSize& size) override;

    // ICoreRenderer.
    void Detach() override;
    std::shared_ptr<IImage> RenderImage(int width, int height) override;
    void HoverMoveEvent(QHoverEvent* event) override;
    void MousePressEvent(QMouseEvent* event) override;
    void MouseMoveEvent(QMouseEvent* event) override;
    void MouseReleaseEvent(QMouseEvent* event) override;
    void WheelEvent(QWheelEvent* event) override;
    const QSize& GetViewportSize() override;
    void SetActive(bool active) override;
    int GetGizmoMode() override;
    void SetGizmoMode(int mode) override;
    bool IsWireframeShown() override;
    void SetWireframeShown(bool shown) override;
    bool AreNormalsShown() override;
    void SetNormalsShown(bool shown) override;
    void Invalidate() override;
    QOpenGLFramebufferObject* GetFramebufferObject() override;
    IGeometry* PickGeometry(int x, int y) override;
    QQuickFramebufferObject::Renderer* CreateItemRenderer() override;
    QImage GrabFramebufferImage() override;

    // Implementation only API.
    // Restarts the accumulation (after a load).
    void ResetAccumulation();
    // Asks Qt Quick for a frame of the item that shows this renderer, on the application's thread.
    void RequestFrame();
    uint32_t GetAccumulatedFrames() const { return m_accumulatedFrames.load(); }
    bool IsSceneLocked() const { return m_bSceneLocked.load(); }
    int GetMode() const { return m_mode; }
    Scene* GetScene() const { return m_pScene; }
    ViewportInteraction& GetInteraction() const { return *m_pInteraction; }
    RenderContext* GetRenderContext() const { return m_pRenderContext.get(); }
    QOpenGLContext* GetGLContext() const { return m_pGLContext; }
    sCameraBlock GetCameraBlock() const;
    // The camera block's fit scale alone, for the many unprojections of picking.
    glm::vec2 GetFitScale() const;
    const RenderTarget& GetRenderTarget(eRenderTarget role) const { return m_targets[size_t(role)]; }
    const QTimer& GetTimer() const { return m_timer; }
    // The largest side of an off-screen picture whatever the GL limits.
    static constexpr int MaxPictureSide = OffscreenRequests::MaxPictureSide;
    // How long RenderImage waits for the GL thread to start its picture (10 s); tests shorten it.
    void SetOffscreenTimeout(std::chrono::milliseconds timeout) { m_offscreenRequests.SetTimeout(timeout); }
    // Test hook: called by a RenderImage caller each time it polls its pending request. Set before any call.
    void SetOffscreenPollHook(std::function<void()> hook) { m_offscreenRequests.SetPollHook(std::move(hook)); }
    // Test hook: called on the GL thread as it starts drawing a requested picture. Set before any call.
    void SetOffscreenDrawHook(std::function<void()> hook) { m_offscreenRequests.SetDrawHook(std::move(hook)); }
    // The lock render and the off-screen requests hold while they use the scene.
    std::recursive_mutex& GetSceneUseMutex() { return m_sceneUseMutex; }

    // GL set-up (CoreRendererGL.cpp). initializeGL returns at once for the context already bound.
    void initializeGL(QOpenGLContext* context);
    // Logical pixels.
    void resizeGL(int width, int height);
    void destroyGL();

    // One frame (FramePasses.cpp); false when it drew and counted nothing (the scene is locked).
    bool DrawFrame();
    // The pending uploads of render's step 9; needs the shared hold.
    void UploadPendingPictures();
    void UpdateShadowTexture();
    void UpdateLightmapTexture();
    // Draws the view at width x height into an off-screen target and reads it back top-down; null when it
    // drew nothing. GL thread with the context current and the shared hold taken.
    std::shared_ptr<IImage> RenderOffscreen(int width, int height);
    // RenderOffscreen for a pending off-screen request, on the GL context's thread with the renderer's own surface
    // current when no other context is: the picture, or null and the failure ("detached", "no GL context", "no
    // image manager", "failed"); null and no failure while the scene is locked. The caller holds the scene-use lock.
    std::shared_ptr<IImage> DrawRequestedPicture(int width, int height, QString& failure);
    // The wireframe of one geometry in white, for the selection overlays.
    void DrawGeometryWireframe(const IGeometry* geometry);
    // The first fixed-size callout of the last frame, in drawing order, whose label holds the viewport point
    // (NDC); null when none does. Resolved by id under the root, so a node deleted since is skipped. The caller
    // holds the scene, shared at least.
    CalloutNode* CalloutAtPoint(const glm::vec2& viewportNdc);
    // The same for the notes drawn in front of the scene.
    NoteNode* NoteAtPoint(const glm::vec2& viewportNdc);

public slots:
    void onTimer();
    void onNodeChanged(const INode* node, eNodeChanged what);
    void onCameraChanged();
    void onShadowChanged();
    void onLightmapChanged();
    void onMaterialChanged();
    void onSceneLock(eSceneInternalModification kind, int count);
    void onSceneUnlock(eSceneInternalModification kind, int count);
    void onSelectionChanged();

private:
    void Render(bool drawFrame);
    // On the application's thread.
    bool IsItemShown() const;
    // One collected node of the scene pass with its sort keys.
    struct sDrawEntry
    {
        Node* node = nullptr;
        glm::mat4 mvp{1.0f};
        int priority = 0;
        float depth = 0.0f;
    };

    void UpdateCamera();
    // Keeps the ids of the draw lists that the look-ups at a point read (after a scene pass).
    void KeepFrameElementIds();
    // The GL objects of the current context, released with that context current.
    void ReleaseGL();
    void BuildPrograms();
    const GLProgram* Program(eRendererProgram program) const { return m_programs[size_t(program)].get(); }
    RenderTarget& Target(eRenderTarget role) { return m_targets[size_t(role)]; }

    // Passes (FramePasses.cpp).
    void FillRenderState(sRenderState& state, const sCameraBlock& camera, uint32_t frame);
    void BackgroundPass(sRenderState& state, const sCameraBlock& camera);
    void DrawCheckerboard();
    void Composite(float glowLevel);
    void DrawLetterbox(const sCameraBlock& camera);
    // Draws the unit quad with the bound program; its attribute 0 takes the positions.
    void DrawUnitQuad();
    // A blend program over the unit quad reading texture on unit 0.
    void DrawTextureWith(const GLProgram& program, GLuint texture, const glm::vec4& colour);
    // Scene drawing (SceneDrawing.cpp).
    void ScenePass(sRenderState& state, const sCameraBlock& camera);
    void Collect(Node& node, const sRenderState& state);
    void DrawScreenPictures(std::vector<sDrawEntry>& list, const sCameraBlock& camera);
    void DrawFloor(sRenderState& state, const sCameraBlock& camera);
    void DrawOpaqueMeshes(sRenderState& state);
    // Front faces counter-clockwise exactly when the model mirrors or the pass is mirrored, not both.
    void SetFrontFace(const glm::mat4& model, bool mirrored);
    // Floor reflection (ReflectionPass.cpp): the eye above the floor, whose material has a specular layer.
    bool IsFloorReflected(const sCameraBlock& camera) const;
    // The scene mirrored in the floor, drawn into the scene target and copied into the reflection target.
    void ReflectionPass(const sRenderState& state, const sCameraBlock& camera);
    // Transparency (TransparentPass.cpp): transparent meshes and callouts with their refraction copies, then the
    // fixed-size callouts.
    void DrawTransparentObjects(sRenderState& state);
    // Brings the refraction copy up to date with the current target: whole on the pass's first call, else the
    // rectangles remembered since the previous one. Returns whether the copy target exists.
    bool RefreshRefractionCopy(sRenderState& state, bool whole);
    // Remembers where the transparent geometries of the mesh lie on screen, for the next refresh.
    void RememberRefractionRects(MeshNode& mesh, const glm::mat4& viewProjection);
    // The glow levels from the scene target (GlowChain.cpp).
    void GlowChain();
    // Adds the glow onto the composite.
    void AddGlow(float glowLevel);
    // The blend program's four-tap blur of source into the target, scaled (uLevel) or cut (uThreshold) by value.
    void DrawBlur(const GLProgram& program, GLuint source, const RenderTarget& into, const glm::vec2& offset,
                  float value);
    // The selection mask, its blur and the outline drawn from it (SelectionOutline.cpp).
    void DrawSelectionOutline(const sCameraBlock& camera);
    void BuildSelectionMask(const sCameraBlock& camera);

    ICoreInstance* m_pInstance;
    float m_fRatio;
    int m_mode;
    Scene* m_pScene;
    // Held by render and RenderImage while they use the scene; Detach takes it, so it waits for their end.
    std::recursive_mutex m_sceneUseMutex;
    QPointer<QOpenGLContext> m_pGLContext;
    QOpenGLExtraFunctions* m_pGL = nullptr;
    std::unique_ptr<RenderContext> m_pRenderContext;
    // Made on the application's thread for a context living there: the destructor releases on it.
    std::unique_ptr<QOffscreenSurface> m_pSurface;
    std::unique_ptr<ViewportInteraction> m_pInteraction;
    std::shared_ptr<MaterialProgramCache> m_pMaterialPrograms;
    std::unique_ptr<KeyboardGlobalFilter> m_pKeyboardFilter;
    std::shared_ptr<sViewportLink> m_pLink;
    // RenderImage's pending picture and its waiting callers.
    OffscreenRequests m_offscreenRequests{*this};
    bool m_bWireframeShown = true;
    bool m_bNormalsShown = true;
    std::atomic<bool> m_bActive{true};
    std::atomic<bool> m_bSceneLocked{false};
    std::atomic<uint32_t> m_accumulatedFrames{0};
    QSize m_viewportSize{0, 0};
    glm::vec2 m_inverseSize{1.0f};
    mutable std::mutex m_cameraMutex;
    sCameraBlock m_camera;
    GLint m_targetFramebuffer = 0;
    GLint m_targetViewport[4] = {0, 0, 0, 0};
    int m_backgroundKey = -1;
    GLuint m_checkerTexture = 0;
    GLuint m_noiseTexture = 0;
    GLuint m_shadowTexture = 0;
    GLuint m_lightmapTexture = 0;
    std::array<std::unique_ptr<GLProgram>, RendererProgramCount> m_programs;
    std::array<RenderTarget, RenderTargetCount> m_targets;
    RenderTarget m_offscreenTarget;
    RenderTarget* m_pCurrentTarget = nullptr;
    std::atomic<bool> m_bSelectionDirty{false};
    // The camera changed while another thread held the scene: the next frame reads it.
    std::atomic<bool> m_bCameraChanged{false};
    std::atomic<bool> m_bTransformChanged{false};
    std::atomic<bool> m_bShadowChanged{false};
    std::atomic<bool> m_bLightmapChanged{false};
    std::atomic<bool> m_bOffscreen{false};
    float m_shadowBox[6] = {-10.0f, -10.0f, -10.0f, 10.0f, 10.0f, 10.0f};
    QTimer m_timer;
    std::vector<QMetaObject::Connection> m_connections;
    // The draw lists of the scene pass, emptied per pass and never shrunk.
    std::vector<sDrawEntry> m_meshes;
    std::vector<sDrawEntry> m_transparent;
    std::vector<sDrawEntry> m_overlayCallouts;
    std::vector<sDrawEntry> m_frontPictures;
    std::vector<sDrawEntry> m_backPictures;
    std::vector<glm::vec4> m_refractionRects;
    // The element ids of the last frame's fixed-size callouts and front notes in drawing order: the lists above
    // hold pointers that a load or a cleared undo stack leaves dangling.
    std::mutex m_frameIdsMutex;
    QStringList m_overlayCalloutIds;
    QStringList m_frontNoteIds;
};
