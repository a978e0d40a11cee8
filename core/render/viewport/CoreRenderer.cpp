/*
 * Draws a scene into a Qt Quick item's framebuffer, passes mouse input to the interaction and
 * serves off-screen pictures. Scene signals set flags and restart the accumulation instead of
 * drawing; RequestFrame() asks the item to update, and Render() then takes the scene shared, works
 * off the flags and draws. Item renderers reach this object through m_pLink, whose pointer is
 * nulled under its mutex at destruction. Locks are taken in the order link, scene use, scene
 * mutex. Detach() cuts the scene off, after which drawing and input return early.
 */
#include "render/viewport/CoreRenderer.h"

#include "render/GLProgram.h"
#include "render/MaterialProgramCache.h"
#include "render/RenderContext.h"
#include "render/viewport/ViewportInteraction.h"
#include "render/viewport/ViewportItemRenderer.h"
#include "scene/Geometry.h"
#include "scene/callouts/CalloutNode.h"
#include "scene/callouts/NoteNode.h"
#include "scene/camera/Camera.h"
#include "scene/Scene.h"
#include "scene/SceneMutex.h"

#include "CatchExceptions.h"
#include "Exceptions.h"
#include "IApplicationContext.h"
#include "ICoreInstance.h"
#include "IImage.h"
#include "IMaterialManager.h"
#include "IScalarParameter.h"
#include "ISettings.h"
#include "Loggers.h"
#include "ThreadCalls.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QThread>
#include <QWheelEvent>

#include <QTimer>

#include <cmath>
#include <shared_mutex>

namespace {

// Serves twice: as the timer's period and as the longest wait for the scene's shared hold in
// Render() and DrawRequestedPicture().
constexpr int FrameInterval = 20; // ms
// A still view is finished after this many counted frames, at best 16 * 20 = 320 ms on the timer.
// Setting the count to 0 starts it over.
constexpr uint32_t AccumulationFrames = 16;

QString Address(const void* object)
{
    return QString::asprintf("%p", object);
}

// Exceptions end at the Qt Quick and slot boundaries: the frame stays undrawn and the text is logged.
template <typename Call>
bool CatchAll(Call&& call)
{
    return CatchExceptions(call, [](const QString& text) { LogError() << text; });
}

} // namespace

// A ratio of zero or less, or NaN, becomes 1, because framebuffer sizes are divided by it. No GL
// work happens here; that waits for createFramebufferObject(), where Qt Quick's context is
// current.
CoreRenderer::CoreRenderer(ICoreInstance* instance, Scene* scene, float devicePixelRatio, int mode)
    : m_pInstance(instance), m_fRatio(devicePixelRatio > 0.0f ? devicePixelRatio : 1.0f), m_mode(mode), m_pScene(scene),
      m_pInteraction(std::make_unique<ViewportInteraction>(this, instance)),
      m_pMaterialPrograms(std::make_shared<MaterialProgramCache>()),
      m_pKeyboardFilter(std::make_unique<KeyboardGlobalFilter>(m_pInteraction.get())),
      m_pLink(std::make_shared<sViewportLink>())
{
    // The link is shared with item renderers and posted calls, so it can outlive this object; they
    // have to test this pointer under its mutex.
    m_pLink->renderer = this;
    LogInformation() << QStringLiteral("new") << Address(this);

    m_timer.setSingleShot(false);
    m_timer.setInterval(FrameInterval);
    m_connections.push_back(connect(&m_timer, &QTimer::timeout, this, &CoreRenderer::onTimer));
    if (m_pScene) {
        m_connections.push_back(connect(m_pScene, &Scene::selectionChanged, this, &CoreRenderer::onSelectionChanged));
        m_connections.push_back(connect(m_pScene, &Scene::nodeChanged, this, &CoreRenderer::onNodeChanged));
        m_connections.push_back(connect(m_pScene, &Scene::cameraChanged, this, &CoreRenderer::onCameraChanged));
        m_connections.push_back(connect(m_pScene, &Scene::shadowChanged, this, &CoreRenderer::onShadowChanged));
        m_connections.push_back(connect(m_pScene, &Scene::lightmapChanged, this, &CoreRenderer::onLightmapChanged));
        m_connections.push_back(connect(m_pScene, &Scene::sceneLock, this, &CoreRenderer::onSceneLock));
        m_connections.push_back(connect(m_pScene, &Scene::sceneUnlock, this, &CoreRenderer::onSceneUnlock));
        if (IMaterialManager* materials = m_pScene->GetMaterialManager())
            m_connections.push_back(connect(materials, &IMaterialManager::materialChanged, this,
                                            &CoreRenderer::onMaterialChanged));
        // No signal reports what the camera was before the connections above, so the first block
        // is read directly.
        UpdateCamera();
    }
}

CoreRenderer::~CoreRenderer()
{
    LogInformation() << QStringLiteral("delete") << Address(this);
    {
        // Taking the mutex lets a call that came in through the link finish first; later ones find
        // null.
        std::lock_guard<std::recursive_mutex> lock(m_pLink->mutex);
        m_pLink->renderer = nullptr;
    }
    Detach();
    // Follows Detach(), which ends the pending requests: waiting first could mean waiting for
    // callers nobody answers any more.
    m_offscreenRequests.WaitForCallers();
    if (m_pGLContext) {
        QOpenGLContext* context = m_pGLContext.data();
        // From here on the context's end must not call into a renderer that is half destroyed.
        disconnect(context, &QOpenGLContext::aboutToBeDestroyed, this, nullptr);
        // A context can be made current only on its own thread, and the surface is what lets that
        // work outside a Qt Quick frame.
        if (QThread::currentThread() == context->thread() && m_pSurface) {
            QOpenGLContext* previous = QOpenGLContext::currentContext();
            QSurface* previousSurface = previous ? previous->surface() : nullptr;
            if (context->makeCurrent(m_pSurface.get()))
                ReleaseGL();
            // Puts back what was current: another context on its surface, this context on the
            // surface it had before, or none at all.
            if (previous && previous != context)
                previous->makeCurrent(previousSurface);
            else if (previous)
                context->makeCurrent(previousSurface);
            else
                context->doneCurrent();
        }
    }
    // Something is still held when the release above did not run: the context is gone, this is
    // another thread, there is no surface, or makeCurrent() failed.
    if (m_pRenderContext || m_programs[0]) {
        // Off the GL thread no GL call may be made: the names stay with their context, the holders go.
        LogWarning() << QStringLiteral("Renderer deleted off its GL thread");
        m_pMaterialPrograms->Clear();
        if (m_pRenderContext)
            m_pRenderContext->ForgetGL();
        m_pRenderContext.reset();
        for (std::unique_ptr<GLProgram>& program : m_programs) {
            // Forget() goes before the reset, so that the program's destructor has no GL name left
            // to delete.
            if (program)
                program->Forget();
            program.reset();
        }
        // The surface belongs to the thread that made it.
        if (m_pSurface)
            m_pSurface.release()->deleteLater();
    }
    m_pMaterialPrograms.reset();
}

QQuickFramebufferObject::Renderer* CoreRenderer::CreateItemRenderer()
{
    // Qt Quick owns the returned renderer and deletes it in its own time, possibly after this
    // object. It therefore gets the link and not a pointer to this.
    return new ViewportItemRenderer(m_pLink);
}

// May be called from any thread, but an item's update() belongs on the GUI thread, so other
// threads post the call. The lambda holds the link instead of this, as it may run after the
// renderer has been deleted.
void CoreRenderer::RequestFrame()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    std::shared_ptr<sViewportLink> link = m_pLink;
    auto ask = [link] {
        // Copied under the lock and used after it, so update() does not run with the link held.
        // The pointer turns null by itself if the item is destroyed.
        QPointer<QQuickFramebufferObject> item;
        {
            std::lock_guard<std::recursive_mutex> lock(link->mutex);
            item = link->item;
        }
        if (item)
            item->update();
    };
    if (QThread::currentThread() == application->thread())
        ask();
    else
        PostToThreadOf(application, ask);
}

void CoreRenderer::ResetAccumulation()
{
    m_accumulatedFrames.store(0);
}

sCameraBlock CoreRenderer::GetCameraBlock() const
{
    // Returns a copy made under the lock, so the matrices and the fit scale come from the same
    // update.
    std::lock_guard<std::mutex> lock(m_cameraMutex);
    return m_camera;
}

glm::vec2 CoreRenderer::GetFitScale() const
{
    std::lock_guard<std::mutex> lock(m_cameraMutex);
    return m_camera.fitScale;
}

void CoreRenderer::UpdateCamera()
{
    if (!m_pScene)
        return;
    // A load on a worker changes the camera under its hold: the frame that gets the scene next reads it then.
    std::shared_lock<SceneMutex> hold(m_pScene->GetSceneMutex(), std::try_to_lock);
    // Not waiting keeps the calling thread free during a load. Render() takes the flag back once
    // it holds the scene itself.
    if (!hold.owns_lock()) {
        m_bCameraChanged.store(true);
        return;
    }
    Camera& camera = m_pScene->GetCameraImpl();
    // An empty viewport counts as 1x1 and has aspect 1, instead of dividing by zero.
    const float width = float(std::max(m_viewportSize.width(), 1));
    const float height = float(std::max(m_viewportSize.height(), 1));
    const sCameraBlock block =
        MakeCameraBlock(width / height, camera.GetAspectParameter()->GetValue(), camera.GetViewMatrix(),
                        camera.GetProjectionMatrix(), camera.GetWorldMatrix(), camera.GetNearZParameter()->GetValue(),
                        camera.GetFarZParameter()->GetValue());
    {
        // The block is built before the lock is taken, so readers wait for no more than one
        // assignment.
        std::lock_guard<std::mutex> lock(m_cameraMutex);
        m_camera = block;
    }
    // Called with m_cameraMutex free again: the mutex is not recursive, and a GetCameraBlock()
    // from inside this call would otherwise deadlock.
    m_pInteraction->OnCameraChanged();
}

// Input and flags.

void CoreRenderer::Detach()
{
    // Waits until a running Render(), framebuffer creation or grab has ended, as they hold this
    // mutex while they use the scene. The destructor calls Detach() again, which then finds no
    // connections left.
    std::lock_guard<std::recursive_mutex> use(m_sceneUseMutex);
    for (const QMetaObject::Connection& connection : m_connections)
        disconnect(connection);
    m_connections.clear();
    m_timer.stop();
    m_pScene = nullptr;
    // A picture asked for after this fails with the same text in DrawRequestedPicture().
    m_offscreenRequests.EndPending(QStringLiteral("detached"));
}

void CoreRenderer::HoverMoveEvent(QHoverEvent* event)
{
    // Hovering and moving with a button down share one path. Input counts in the document viewport
    // alone; the other modes ignore it.
    if (m_pScene && m_mode == int(eRendererMode::DocumentViewport))
        CatchAll([&] { m_pInteraction->MouseMove(event->pos(), event->modifiers()); });
}

void CoreRenderer::MousePressEvent(QMouseEvent* event)
{
    if (m_pScene && m_mode == int(eRendererMode::DocumentViewport))
        CatchAll([&] { m_pInteraction->MousePress(event->pos(), event->button(), event->modifiers()); });
}

void CoreRenderer::MouseMoveEvent(QMouseEvent* event)
{
    if (m_pScene && m_mode == int(eRendererMode::DocumentViewport))
        CatchAll([&] { m_pInteraction->MouseMove(event->pos(), event->modifiers()); });
}

void CoreRenderer::MouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pScene || m_mode != int(eRendererMode::DocumentViewport))
        return;
    CatchAll([&] {
        // Asked before MouseRelease(), which may end the very drag in question.
        if (m_pInteraction->IsDragged() && !m_pInteraction->HasSingleManipulatedElement())
            m_accumulatedFrames.store(0);
        m_pInteraction->MouseRelease(event->pos(), event->button(), event->modifiers());
    });
}

void CoreRenderer::WheelEvent(QWheelEvent* event)
{
    // A load or import may hold the scene on a worker: the camera waits for it.
    if (!m_pScene || m_mode != int(eRendererMode::DocumentViewport) || m_bSceneLocked.load())
        return;
    CatchAll([&] {
        // Qt reports 120 for one notch of a common wheel, so that is one step; a finer device's
        // -60 gives -0.5.
        float steps = float(event->angleDelta().y()) / 120.0f;
        IApplicationContext* context = m_pScene->GetApplicationContext();
        ISettings* settings = context ? context->GetSettings() : nullptr;
        // Without a context or settings the wheel keeps its direction, as it does when the value
        // is not set.
        if (settings && settings->GetValue(QStringLiteral("invertMouseWheel"), false).toBool())
            steps = -steps;
        m_pScene->GetCameraImpl().Zoom(steps);
    });
}

const QSize& CoreRenderer::GetViewportSize()
{
    return m_viewportSize;
}

void CoreRenderer::SetActive(bool active)
{
    // onTimer() tests this flag; RequestFrame() and Render() do not, so a frame asked for directly
    // is still drawn.
    m_bActive.store(active);
}

int CoreRenderer::GetGizmoMode()
{
    return m_pInteraction->GetGizmoMode();
}

void CoreRenderer::SetGizmoMode(int mode)
{
    m_pInteraction->SetGizmoMode(mode);
    RequestFrame();
}

bool CoreRenderer::IsWireframeShown()
{
    return m_bWireframeShown;
}

void CoreRenderer::SetWireframeShown(bool shown)
{
    m_bWireframeShown = shown;
    // The accumulated frames lack the change and have to start over. The gizmo mode and the
    // normals leave the count alone and ask for a single frame.
    m_accumulatedFrames.store(0);
    RequestFrame();
}

bool CoreRenderer::AreNormalsShown()
{
    return m_bNormalsShown;
}

void CoreRenderer::SetNormalsShown(bool shown)
{
    m_bNormalsShown = shown;
    m_pInteraction->UpdateNormalProbe();
    RequestFrame();
}

void CoreRenderer::Invalidate()
{
    m_accumulatedFrames.store(0);
    RequestFrame();
}

QOpenGLFramebufferObject* CoreRenderer::GetFramebufferObject()
{
    // The framebuffer belongs to the item's renderer and the lock ends with this call. A caller
    // that uses the pointer holds the link's mutex itself, as GrabFramebufferImage() does; the
    // mutex is recursive for that.
    std::lock_guard<std::recursive_mutex> lock(m_pLink->mutex);
    return m_pLink->itemRenderer ? m_pLink->itemRenderer->GetFramebuffer() : nullptr;
}

QImage CoreRenderer::GrabFramebufferImage()
{
    // The item's renderer takes its link first and then the scene (createFramebufferObject); keep that order.
    std::lock_guard<std::recursive_mutex> link(m_pLink->mutex);
    std::lock_guard<std::recursive_mutex> use(m_sceneUseMutex);
    QString failure;
    QImage picture;
    QOpenGLContext* context = m_pGLContext.data();
    QOpenGLContext* previous = QOpenGLContext::currentContext();
    QSurface* previousSurface = previous ? previous->surface() : nullptr;
    // The reasons are tested in order, so makeCurrent() is tried only on the context's own thread,
    // and only if the context is not current already. Any failure is logged and gives a null
    // image.
    if (!m_pScene) {
        failure = QStringLiteral("detached");
    } else if (!context || QThread::currentThread() != context->thread() ||
               (previous != context && (!m_pSurface || !context->makeCurrent(m_pSurface.get())))) {
        failure = QStringLiteral("no GL context");
    } else {
        // toImage() needs the framebuffer's own context current; the GUI thread may hold another or none.
        QOpenGLFramebufferObject* framebuffer = GetFramebufferObject();
        if (!framebuffer)
            failure = QStringLiteral("no framebuffer");
        else
            // The shell's items mirror the frame vertically, so the view shows GL's orientation, as toImage's flip.
            picture = framebuffer->toImage();
        if (previous != context) {
            if (previous)
                previous->makeCurrent(previousSurface);
            else
                context->doneCurrent();
        }
        if (failure.isEmpty() && picture.isNull())
            failure = QStringLiteral("no picture");
    }
    if (!failure.isEmpty())
        LogWarning() << QStringLiteral("Viewport picture not read: %1").arg(failure);
    return picture;
}

IGeometry* CoreRenderer::PickGeometry(int x, int y)
{
    // A locked scene counts as a miss, so the caller never waits for a load.
    if (!m_pScene || m_bSceneLocked.load())
        return nullptr;
    return m_pInteraction->PickAtPoint(x, y).geometry;
}

namespace {

// The first listed id under the root whose node the test accepts.
template <typename NodeType, typename Accept>
NodeType* FirstListed(Node& root, const QStringList& ids, Accept&& accept)
{
    if (ids.isEmpty())
        return nullptr;
    // The set is ordered by address, which says nothing about what was drawn first.
    std::set<ISceneElement*> found;
    root.CollectElementsById(found, QSet<QString>(ids.begin(), ids.end()));
    // The outer loop runs over the ids, so the order of the list decides: for "b", "a" the node b
    // is tested first wherever it stands in the set. Several elements may share an id, and each
    // gets its turn.
    for (const QString& id : ids) {
        for (ISceneElement* element : found) {
            auto* node = dynamic_cast<NodeType*>(element);
            if (node && element->GetId() == id && accept(*node))
                return node;
        }
    }
    return nullptr;
}

} // namespace

CalloutNode* CoreRenderer::CalloutAtPoint(const glm::vec2& viewportNdc)
{
    QStringList ids;
    {
        std::lock_guard<std::mutex> lock(m_frameIdsMutex);
        // The ids are copied so that the search runs without the lock. A node removed since that
        // frame is simply not found, where a kept pointer would dangle.
        ids = m_overlayCalloutIds;
    }
    return m_pScene ? FirstListed<CalloutNode>(m_pScene->GetRoot(), ids,
                                               [&](const CalloutNode& node) { return node.HitTest(viewportNdc); })
                    : nullptr;
}

NoteNode* CoreRenderer::NoteAtPoint(const glm::vec2& viewportNdc)
{
    QStringList ids;
    {
        std::lock_guard<std::mutex> lock(m_frameIdsMutex);
        ids = m_frontNoteIds;
    }
    return m_pScene ? FirstListed<NoteNode>(m_pScene->GetRoot(), ids,
                                            [&](const NoteNode& node) { return node.HitTest(viewportNdc); })
                    : nullptr;
}

void CoreRenderer::KeepFrameElementIds()
{
    QStringList callouts;
    QStringList notes;
    // Runs inside Render() while the scene is held shared, so the nodes in the draw lists still
    // exist. Only their ids are kept for hit tests made after the hold has ended.
    for (const sDrawEntry& entry : m_overlayCallouts)
        callouts << entry.node->GetId();
    for (const sDrawEntry& entry : m_frontPictures) {
        // This list can hold nodes other than notes, which NoteAtPoint() has no use for.
        if (dynamic_cast<NoteNode*>(entry.node))
            notes << entry.node->GetId();
    }
    std::lock_guard<std::mutex> lock(m_frameIdsMutex);
    m_overlayCalloutIds = std::move(callouts);
    m_frontNoteIds = std::move(notes);
}

// Slots.

void CoreRenderer::onTimer()
{
    // The flag follows signals, which may arrive late from another thread, so the lock count is
    // read from the scene as well. The check of the item comes last because it takes the link's
    // mutex.
    if (!m_bSceneLocked.load() && m_bActive.load() && m_pScene && m_pScene->GetLockCount() == 0 &&
        m_accumulatedFrames.load() < AccumulationFrames && IsItemShown())
        RequestFrame();
}

bool CoreRenderer::IsItemShown() const
{
    // A hidden item draws no frame, so its accumulation would never end: its item asks again once shown.
    std::lock_guard<std::recursive_mutex> lock(m_pLink->mutex);
    return m_pLink->item && m_pLink->item->isVisible();
}

void CoreRenderer::onNodeChanged(const INode*, eNodeChanged what)
{
    m_accumulatedFrames.store(0);
    // A move sets two more flags; any other change just starts the accumulation over.
    if (what == NodeChangedTransform) {
        m_bTransformChanged.store(true);
        m_bSelectionDirty.store(true);
    }
}

void CoreRenderer::onCameraChanged()
{
    // If the scene is busy, UpdateCamera() leaves its flag for the next frame. The resets stand
    // outside CatchAll(), so they happen even when it throws.
    CatchAll([&] { UpdateCamera(); });
    m_accumulatedFrames.store(0);
    m_bSelectionDirty.store(true);
}

void CoreRenderer::onShadowChanged()
{
    m_accumulatedFrames.store(0);
    // The texture is not uploaded here, since a slot may run without a current GL context.
    // UploadPendingPictures() does it within a frame.
    m_bShadowChanged.store(true);
}

void CoreRenderer::onLightmapChanged()
{
    m_accumulatedFrames.store(0);
    m_bLightmapChanged.store(true);
}

void CoreRenderer::onMaterialChanged()
{
    m_accumulatedFrames.store(0);
}

void CoreRenderer::onSceneLock(eSceneInternalModification, int)
{
    m_bSceneLocked.store(true);
}

void CoreRenderer::onSceneUnlock(eSceneInternalModification kind, int count)
{
    CatchAll([&] {
        // A pivot change refreshes the selection without marking it dirty; the kinds above do both
        // through onSelectionChanged().
        if (kind == SceneModificationTransform || kind == SceneModificationAnimationFrame ||
            kind == SceneModificationGeometry)
            onSelectionChanged();
        else if (kind == SceneModificationPivot)
            m_pInteraction->RefreshSelection();
    });
    // The count is what remains of nested locks: with one left the scene stays locked. Set outside
    // CatchAll(), so that an exception above cannot leave the flag standing.
    m_bSceneLocked.store(count > 0);
    m_accumulatedFrames.store(0);
    // Without a timer nothing else asks for the frames a locked scene left out.
    if (count == 0 && m_mode == int(eRendererMode::MaterialPreview))
        RequestFrame();
}

void CoreRenderer::onSelectionChanged()
{
    m_bSelectionDirty.store(true);
    CatchAll([&] { m_pInteraction->RefreshSelection(); });
}

// Qt Quick's operations.

QOpenGLFramebufferObject* CoreRenderer::createFramebufferObject(const QSize& size)
{
    const QString sizeText = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    std::lock_guard<std::recursive_mutex> use(m_sceneUseMutex);
    if (!m_pScene) {
        LogInformation() << QStringLiteral("!ignore") << Address(this) << QStringLiteral("createFramebufferObject()")
                         << sizeText;
        // Qt Quick needs a framebuffer to work with, so a detached renderer gives it the smallest
        // one instead of null.
        return new QOpenGLFramebufferObject(1, 1);
    }
    LogInformation() << Address(this) << QStringLiteral("createFramebufferObject()") << sizeText;
    CatchAll([&] {
        initializeGL(QOpenGLContext::currentContext());
        // The size comes in device pixels while the viewport is kept in logical ones: at ratio 2,
        // 1600x900 becomes 800x450. The framebuffer below keeps the full size.
        resizeGL(int(float(size.width()) / m_fRatio), int(float(size.height()) / m_fRatio));
    });
    LogInformation() << QStringLiteral("Viewport size: %1x%2, ratio %3")
                            .arg(m_viewportSize.width())
                            .arg(m_viewportSize.height())
                            .arg(double(m_fRatio));
    QOpenGLFramebufferObjectFormat format;
    // Such a framebuffer has no depth buffer by default, and the depth test needs one.
    format.setAttachment(QOpenGLFramebufferObject::Depth);
    return new QOpenGLFramebufferObject(size, format);
}

void CoreRenderer::Render(bool drawFrame)
{
    std::lock_guard<std::recursive_mutex> use(m_sceneUseMutex);
    if (!m_pScene) {
        LogInformation() << QStringLiteral("!ignore") << Address(this) << QStringLiteral("render()");
        return;
    }
    // There is no render context until initializeGL() has succeeded.
    if (!m_pRenderContext)
        return;
    QOpenGLExtraFunctions* gl = m_pGL;
    // An error left over from earlier GL work costs this one frame. Reading it clears it, so the
    // next call can go on.
    const GLenum error = gl->glGetError();
    if (error != GL_NO_ERROR) {
        LogWarning() << QString::asprintf("OpenGL error before paintGL: 0x%X", error);
        return;
    }
    // A pending off-screen picture takes this call's place; the viewport's frame waits for the next one.
    if (m_offscreenRequests.ServePending())
        return;
    // Tested after the requests, so a call that draws no frame can still deliver a picture.
    if (!drawFrame)
        return;
    // A scene locked for a change keeps the frame shown as it was.
    if (m_pScene->GetLockCount() > 0)
        return;
    gl->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_targetFramebuffer);
    gl->glGetIntegerv(GL_VIEWPORT, m_targetViewport);
    // Local copies keep the restore at the end independent of what the passes do to the members.
    const GLint framebuffer = m_targetFramebuffer;
    GLint viewport[4] = {m_targetViewport[0], m_targetViewport[1], m_targetViewport[2], m_targetViewport[3]};
    CatchAll([&] {
        // The context is current here, so the names queued for it can be deleted.
        m_pRenderContext->DeletePending();
        gl->glClearColor(0.12f, 0.12f, 0.14f, 0.0f);
        gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl->glEnable(GL_CULL_FACE);
        gl->glFrontFace(GL_CW);
        gl->glDepthFunc(GL_LEQUAL);
        // Playback edits the scene on its own thread or queues its step there: before the shared hold, so that
        // no thread holding it shared asks for it exclusively.
        m_pScene->AdvanceAnimation();
        std::shared_lock<SceneMutex> hold(m_pScene->GetSceneMutex(), std::defer_lock);
        // The wait is bounded so that a long load on a worker cannot stall this thread.
        if (!hold.try_lock_for(std::chrono::milliseconds(FrameInterval)))
            return;
        // Cleared before the update and not after it, so a change that arrives meanwhile sets the
        // flag again and is not lost.
        if (m_bCameraChanged.exchange(false))
            CatchAll([&] { UpdateCamera(); });
        UploadPendingPictures();
        // The preview has no timer to ask for more frames, so it runs all its passes in this call,
        // while the viewport draws one for each call.
        if (m_mode == int(eRendererMode::MaterialPreview)) {
            // A pass that counts nothing (the scene got locked) ends the loop; the unlock asks again.
            while (m_accumulatedFrames.load() < AccumulationFrames && DrawFrame()) {
            }
        } else {
            // Only a frame below the accumulation's end runs the scene pass that fills the draw lists.
            const bool scenePass = m_accumulatedFrames.load() < AccumulationFrames;
            // scenePass was read before drawing because DrawFrame() moves the count: the last pass
            // starts at 15 and ends at 16, and a test made now would drop its ids.
            if (DrawFrame() && scenePass)
                KeepFrameElementIds();
        }
    });
    // Outside CatchAll(), so the state is also put back after an exception or a scene that was not
    // free. Qt Quick goes on drawing with it.
    gl->glBindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer));
    gl->glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    gl->glDisable(GL_CULL_FACE);
    gl->glDisable(GL_DEPTH_TEST);
}

void CoreRenderer::UploadPendingPictures()
{
    // The flag is read here and not cleared, so a shadow that is not valid yet is tried again at
    // the next frame.
    if (m_bShadowChanged.load() && m_pScene->IsShadowValid())
        UpdateShadowTexture();
    if (m_bLightmapChanged.load())
        UpdateLightmapTexture();
}

std::shared_ptr<IImage> CoreRenderer::RenderImage(int width, int height)
{
    return m_offscreenRequests.RenderImage(width, height);
}

// Gives null with a reason in failure when it cannot draw. Null with an empty failure can mean
// that the scene was busy, either locked or not free within FrameInterval.
std::shared_ptr<IImage> CoreRenderer::DrawRequestedPicture(int width, int height, QString& failure)
{
    if (!m_pScene) {
        failure = QStringLiteral("detached");
        return nullptr;
    }
    QOpenGLContext* context = m_pGLContext.data();
    QOpenGLContext* previous = QOpenGLContext::currentContext();
    QSurface* previousSurface = previous ? previous->surface() : nullptr;
    // The thread is compared before makeCurrent(), which is allowed on the context's own thread
    // only. If the context is current already, no surface is needed.
    if (!context || !m_pRenderContext || QThread::currentThread() != context->thread() ||
        (previous != context && (!m_pSurface || !context->makeCurrent(m_pSurface.get())))) {
        failure = QStringLiteral("no GL context");
        return nullptr;
    }
    IApplicationContext* application = m_pScene->GetApplicationContext();
    std::shared_ptr<IImage> picture;
    if (!application || !application->GetImageManager()) {
        failure = QStringLiteral("no image manager");
    } else if (!CatchAll([&] {
                   std::shared_lock<SceneMutex> hold(m_pScene->GetSceneMutex(), std::defer_lock);
                   if (m_pScene->GetLockCount() == 0 && hold.try_lock_for(std::chrono::milliseconds(FrameInterval)))
                       picture = RenderOffscreen(width, height);
               })) {
        failure = QStringLiteral("failed");
    }
    // Reached after a failed drawing too, so the caller gets back the context it had.
    if (previous != context) {
        if (previous)
            previous->makeCurrent(previousSurface);
        else
            context->doneCurrent();
    }
    return picture;
}
