/*
 * Connects Qt Quick items to renderers that belong to someone else. The view leaves a renderer in
 * the engine's ViewportRenderers, an item picks it up in classBegin, and createRenderer later asks
 * it for the object that draws. The document item takes its entry away, whereas preview items
 * share one that stays. Each access goes through a handle that turns null when the renderer is
 * destroyed, so a leftover item shows an empty picture and ignores input.
 */
#include "ViewportItems.h"

#include "ICoreRenderer.h"
#include "Loggers.h"

#include <QMouseEvent>
#include <QOpenGLFramebufferObject>
#include <QQmlEngine>
#include <QWheelEvent>

#include <tuple>
#include <utility>

namespace {

// What an item without a renderer gives Qt Quick, which cannot take null: an empty picture.
class EmptyItemRenderer : public QQuickFramebufferObject::Renderer
{
protected:
    void render() override {}
};

// Qt Quick owns and deletes what this returns, so each call has to hand over a new object.
QQuickFramebufferObject::Renderer* MakeItemRenderer(ICoreRenderer* renderer)
{
    if (!renderer)
        return new EmptyItemRenderer;
    return renderer->CreateItemRenderer();
}

QString Address(const void* pointer)
{
    return QString::number(reinterpret_cast<quintptr>(pointer), 16);
}

void SetUpItem(QQuickFramebufferObject* item)
{
    // OpenGL puts the framebuffer's origin at the bottom left and Qt Quick at the top left;
    // unmirrored, the picture would be upside down. An item gets no hover events or mouse buttons
    // unless it asks for them, as the next lines do.
    item->setMirrorVertically(true);
    item->setAcceptHoverEvents(true);
    item->setAcceptTouchEvents(true);
    item->setAcceptedMouseButtons(Qt::AllButtons);
}

// A hidden item's renderer draws no frame: an item shown again asks for one.
void DrawAgainWhenShown(QQuickItem* item, QQuickItem::ItemChange change, const QQuickItem::ItemChangeData& value)
{
    if (change == QQuickItem::ItemVisibleHasChanged && value.boolValue)
        item->update();
}

} // namespace

// The cast crosses from the interface to the QObject base so that QPointer can notice the
// destruction. It must run on a live renderer or null; if it yields null, Get() returns null from
// the start.
ViewportRendererHandle::ViewportRendererHandle(ICoreRenderer* renderer)
    : m_pRenderer(renderer), m_pObject(dynamic_cast<QObject*>(renderer))
{
}

ViewportRenderers::ViewportRenderers(QQmlEngine* engine) : QObject(engine) {}

ViewportRenderers* ViewportRenderers::Of(const QQmlEngine* engine)
{
    // Searches by type and only among direct children, which is where the constructor's parent
    // argument puts the object.
    return engine ? engine->findChild<ViewportRenderers*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void ViewportRenderers::SetNextDocumentItem(const QString& uuid, ICoreRenderer* renderer)
{
    // A pair that no item has taken yet is overwritten, so set it right before making the item it
    // is for.
    m_sNextDocumentUuid = uuid;
    m_nextDocumentRenderer = ViewportRendererHandle(renderer);
}

std::pair<QString, ViewportRendererHandle> ViewportRenderers::TakeNextDocumentItem()
{
    // Taken, not copied: an item made later without a new document would show a renderer that may be gone.
    return {std::exchange(m_sNextDocumentUuid, QString()),
            std::exchange(m_nextDocumentRenderer, ViewportRendererHandle())};
}

void ViewportRenderers::SetMaterialPreviewRenderer(ICoreRenderer* renderer)
{
    m_materialPreviewRenderer = ViewportRendererHandle(renderer);
}

void RegisterViewportItemTypes()
{
    qmlRegisterType<FbItem>("FbItem", 1, 0, "FbItem");
    qmlRegisterType<MaterialPreviewItem>("MaterialPreviewItem", 1, 0, "MaterialPreviewItem");
}

FbItem::FbItem(QQuickItem* parent) : QQuickFramebufferObject(parent)
{
    // The renderer is not fetched here, because QML has not yet tied the item to an engine;
    // classBegin is the first place where qmlEngine() can find one.
    SetUpItem(this);
}

void FbItem::classBegin()
{
    QQuickFramebufferObject::classBegin();
    if (ViewportRenderers* renderers = ViewportRenderers::Of(qmlEngine(this)))
        std::tie(m_sUuid, m_renderer) = renderers->TakeNextDocumentItem();
    LogInformation() << "new" << Address(this) << m_sUuid << Address(m_renderer.Get());
}

FbItem::~FbItem()
{
    // Logs 0 for the renderer if that was destroyed before the item.
    LogInformation() << "delete" << Address(this) << Address(m_renderer.Get());
}

QQuickFramebufferObject::Renderer* FbItem::createRenderer() const
{
    return MakeItemRenderer(m_renderer.Get());
}

void FbItem::mousePressEvent(QMouseEvent* event)
{
    // Without this a click in the viewport would leave the keyboard with whichever item had it.
    forceActiveFocus();
    if (ICoreRenderer* renderer = m_renderer.Get())
        renderer->MousePressEvent(event);
    // Accepted even without a renderer: an ignored press would go to the items beneath, and this
    // one would miss the moves and the release that follow.
    event->accept();
}

void FbItem::mouseMoveEvent(QMouseEvent* event)
{
    if (ICoreRenderer* renderer = m_renderer.Get())
        renderer->MouseMoveEvent(event);
    event->accept();
}

void FbItem::mouseReleaseEvent(QMouseEvent* event)
{
    if (ICoreRenderer* renderer = m_renderer.Get())
        renderer->MouseReleaseEvent(event);
    event->accept();
}

void FbItem::wheelEvent(QWheelEvent* event)
{
    if (ICoreRenderer* renderer = m_renderer.Get())
        renderer->WheelEvent(event);
    event->accept();
}

// Moves with no button held arrive here; those during a press go to mouseMoveEvent.
void FbItem::hoverMoveEvent(QHoverEvent* event)
{
    if (ICoreRenderer* renderer = m_renderer.Get())
        renderer->HoverMoveEvent(event);
}

void FbItem::itemChange(ItemChange change, const ItemChangeData& value)
{
    DrawAgainWhenShown(this, change, value);
    QQuickFramebufferObject::itemChange(change, value);
}

MaterialPreviewItem::MaterialPreviewItem(QQuickItem* parent) : QQuickFramebufferObject(parent)
{
    SetUpItem(this);
}

void MaterialPreviewItem::classBegin()
{
    QQuickFramebufferObject::classBegin();
    // Copies the handle and leaves it in place, so any number of preview items can follow. A
    // renderer set later does not reach an item already begun.
    if (ViewportRenderers* renderers = ViewportRenderers::Of(qmlEngine(this)))
        m_renderer = renderers->GetMaterialPreviewRenderer();
    LogInformation() << "new" << Address(this) << Address(m_renderer.Get());
}

MaterialPreviewItem::~MaterialPreviewItem()
{
    LogInformation() << "delete" << Address(this) << Address(m_renderer.Get());
}

QQuickFramebufferObject::Renderer* MaterialPreviewItem::createRenderer() const
{
    return MakeItemRenderer(m_renderer.Get());
}

void MaterialPreviewItem::itemChange(ItemChange change, const ItemChangeData& value)
{
    DrawAgainWhenShown(this, change, value);
    QQuickFramebufferObject::itemChange(change, value);
}
