#pragma once

#include <QPointer>
#include <QQuickFramebufferObject>
#include <QString>

class ICoreRenderer;

// The Qt Quick items that show a core instance's renderer. QML makes them, so they take their renderer from
// process-wide slots that the main view fills just before the QML that makes one runs. Neither item owns its
// renderer: Qt Quick gets a fresh item renderer from it (ICoreRenderer::CreateItemRenderer), which may outlive
// both. GUI thread.

// Taken by the next FbItem constructed, which leaves both empty for any item after it.
void SetNextDocumentItem(const QString& uuid, ICoreRenderer* renderer);
// Read by every MaterialPreviewItem constructed from now on.
void SetMaterialPreviewRenderer(ICoreRenderer* renderer);
// "FbItem" 1.0 and "MaterialPreviewItem" 1.0, each module named after its type.
void RegisterViewportItemTypes();

// An item's renderer, null once the renderer is gone: its document may close before QML deletes the item. Renderers
// are QObjects with ICoreRenderer as their second base.
class ViewportRendererHandle
{
public:
    explicit ViewportRendererHandle(ICoreRenderer* renderer);
    ICoreRenderer* Get() const { return m_pObject ? m_pRenderer : nullptr; }

private:
    ICoreRenderer* m_pRenderer;
    QPointer<QObject> m_pObject;
};

// The viewport of one document tab: forwards the pointer and wheel input to its renderer.
class FbItem : public QQuickFramebufferObject
{
    Q_OBJECT
    Q_PROPERTY(QString uuid READ GetUuid CONSTANT)

public:
    explicit FbItem(QQuickItem* parent = nullptr);
    ~FbItem() override;

    const QString& GetUuid() const { return m_sUuid; }
    Renderer* createRenderer() const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    const QString m_sUuid;
    const ViewportRendererHandle m_renderer;
};

// The material panel's preview ball. It has no meta-object of its own, so QML sees only the base type.
class MaterialPreviewItem : public QQuickFramebufferObject
{
public:
    explicit MaterialPreviewItem(QQuickItem* parent = nullptr);
    ~MaterialPreviewItem() override;

    Renderer* createRenderer() const override;

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    const ViewportRendererHandle m_renderer;
};
