#pragma once

#include <QPointer>
#include <QQuickFramebufferObject>

#include <memory>
#include <mutex>

class CoreRenderer;
class ViewportItemRenderer;

// What a renderer and the item renderers Qt Quick makes for it share. The renderer's destructor clears renderer
// under the mutex, so an item renderer that outlives it finds null and draws nothing. The mutex is recursive:
// a frame forwarded under it may ask for the next one.
struct sViewportLink
{
    std::recursive_mutex mutex;
    CoreRenderer* renderer = nullptr;
    // The newest item renderer still alive: its framebuffer is the one shown.
    ViewportItemRenderer* itemRenderer = nullptr;
    // The item of the last synchronize; read on the application's thread only.
    QPointer<QQuickFramebufferObject> item;
};

// The renderer Qt Quick owns for a viewport item: made by ICoreRenderer::CreateItemRenderer, deleted by Qt Quick
// with the item's node. It forwards the framebuffer and the frame to the document's renderer while that lives.
class ViewportItemRenderer : public QQuickFramebufferObject::Renderer
{
public:
    explicit ViewportItemRenderer(std::shared_ptr<sViewportLink> link);
    ~ViewportItemRenderer() override;

    QOpenGLFramebufferObject* createFramebufferObject(const QSize& size) override;
    void render() override;
    void synchronize(QQuickFramebufferObject* item) override;

    // The framebuffer Qt Quick gave this item renderer.
    QOpenGLFramebufferObject* GetFramebuffer() const { return framebufferObject(); }

private:
    std::shared_ptr<sViewportLink> m_pLink;
    // As of the last synchronize; read on the render thread.
    bool m_itemShown = true;
};
