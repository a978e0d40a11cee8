#pragma once

#include <QObject>
#include <QQuickFramebufferObject>
#include <QSize>

#include <memory>

class IGeometry;
class IImage;
class QHoverEvent;
class QMouseEvent;
class QOpenGLFramebufferObject;
class QWheelEvent;

// A document's viewport renderer, made once by ICoreInstance::GetRenderer. The viewport item hands it to Qt Quick
// from its renderer factory, and Qt Quick deletes it with the item's scene-graph node: the core instance never
// deletes it. The implementation is a QObject with this interface as its second base and answers the interface id.
//
// Qt Quick's base operations come first and run on Qt Quick's render thread: render() draws one frame into the
// current framebuffer; createFramebufferObject(size) makes the framebuffer for the item's size, the first call also
// setting up the renderer's OpenGL state; synchronize(item) keeps the base behaviour and runs while the GUI thread
// is blocked. Every operation below is called from the GUI thread.
class ICoreRenderer : public QQuickFramebufferObject::Renderer
{
public:
    ~ICoreRenderer() override = default;

    // Disconnects from the document's scene and material notifications, stops the frame timer and forgets the scene.
    virtual void Detach() = 0;
    // A picture of the view at that size, rendered off-screen. Blocks its thread, checking every 50 ms without
    // processing events, until the render thread has delivered it; the scene must not be locked meanwhile. Gives up
    // after 10 seconds with a logged warning and returns null: callers take null as "no picture". Never call it on
    // the thread Qt Quick renders on (a QQuickWidget renders on the GUI thread): no picture can arrive there, and the
    // call only ends by the time-out.
    virtual std::shared_ptr<IImage> RenderImage(int width, int height) = 0;
    // The five event operations do nothing when the renderer has no scene or is the material preview.
    // Pointer movement without a button, for hover feedback.
    virtual void HoverMoveEvent(QHoverEvent* event) = 0;
    // Start of a camera, selection or gizmo interaction.
    virtual void MousePressEvent(QMouseEvent* event) = 0;
    virtual void MouseMoveEvent(QMouseEvent* event) = 0;
    virtual void MouseReleaseEvent(QMouseEvent* event) = 0;
    // Zooms the camera.
    virtual void WheelEvent(QWheelEvent* event) = 0;
    // In pixels; operations that place things at a point of the view cast their rays with it.
    virtual const QSize& GetViewportSize() = 0;
    // Marks the renderer as the current document's; only the active renderer keeps requesting frames.
    virtual void SetActive(bool active) = 0;
    // The transform-gizmo mode; its values belong to the renderer.
    virtual int GetGizmoMode() = 0;
    // Sets it and requests a frame.
    virtual void SetGizmoMode(int mode) = 0;
    virtual bool IsWireframeShown() = 0;
    // Restarts frame accumulation and requests a frame.
    virtual void SetWireframeShown(bool shown) = 0;
    virtual bool AreNormalsShown() = 0;
    // Requests a frame.
    virtual void SetNormalsShown(bool shown) = 0;
    // Restarts frame accumulation and requests a new frame, after a change the renderer is not notified of.
    virtual void Invalidate() = 0;
    // The framebuffer currently rendered into (read for screenshots).
    virtual QOpenGLFramebufferObject* GetFramebufferObject() = 0;
    // The geometry under that viewport pixel, by a ray cast against the scene. Null when nothing is hit or while the
    // scene is locked for a change.
    virtual IGeometry* PickGeometry(int x, int y) = 0;
};

Q_DECLARE_INTERFACE(ICoreRenderer, "com.mivo3.ICoreRenderer")
