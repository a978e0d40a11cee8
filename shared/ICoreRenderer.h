#pragma once

#include <QImage>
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

// A document's viewport renderer, made once by ICoreInstance::GetRenderer and owned by the core instance, which
// deletes it after its scene. Qt Quick never holds it: a viewport item's renderer factory returns
// CreateItemRenderer(), and that item renderer forwards the framebuffer and the frames here while the renderer
// lives (afterwards it shows a 1 x 1 framebuffer and draws nothing). The implementation is a QObject with this
// interface as its second base and answers the interface id.
//
// Qt Quick's base operations come first and run on the thread that renders the item (the application's thread for a
// QQuickWidget): render() draws one frame into the current framebuffer; createFramebufferObject(size) makes the
// framebuffer for the item's size, the first call also setting up the renderer's OpenGL state. Every operation
// below is called from the application's thread unless it says otherwise.
class ICoreRenderer : public QQuickFramebufferObject::Renderer
{
public:
    ~ICoreRenderer() override = default;

    // Disconnects from the document's scene and material notifications, stops the frame timer and forgets the scene.
    virtual void Detach() = 0;
    // A picture of the view at that size, rendered off-screen: an RGBA byte picture, top-down, without overlays.
    // Any thread. On the GL context's thread it renders at once; from another it waits, polling every 50 ms, for
    // the GL thread to draw it. Null, with a logged warning, without a GL context, after Detach, for a side below
    // 1 or beyond the GL limits (at most 16384) or more than 2^26 pixels, after 10 s without a picture, and at
    // once when a newer call replaces the request still pending.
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
    // The framebuffer of the newest live item renderer (read for screenshots); null without one.
    virtual QOpenGLFramebufferObject* GetFramebufferObject() = 0;
    // The geometry under that viewport pixel, by a ray cast against the scene. Null when nothing is hit or while the
    // scene is locked for a change.
    virtual IGeometry* PickGeometry(int x, int y) = 0;
    // A new item renderer for a viewport item's renderer factory, owned by the caller (Qt Quick deletes it with the
    // item's node). It may outlive this renderer.
    virtual QQuickFramebufferObject::Renderer* CreateItemRenderer() = 0;
    // The last frame drawn into GetFramebufferObject(), upright as the view shows it, read with the renderer's own
    // GL context made current for the read. Null, with a logged warning, after Detach, without a GL context or
    // without a framebuffer.
    virtual QImage GrabFramebufferImage() = 0;
};

Q_DECLARE_INTERFACE(ICoreRenderer, "com.mivo3.ICoreRenderer")
