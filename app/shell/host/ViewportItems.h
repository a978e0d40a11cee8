#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickFramebufferObject>
#include <QString>

#include <utility>

class ICoreRenderer;
class QQmlEngine;

// The Qt Quick items that show a core instance's renderer. QML makes them, so they take their renderer from the
// ViewportRenderers of the engine that makes them, which the view fills just before the QML that makes one runs.
// Neither item owns its renderer: Qt Quick gets a fresh item renderer from it (ICoreRenderer::CreateItemRenderer),
// which may outlive both. GUI thread.

// "FbItem" 1.0 and "MaterialPreviewItem" 1.0, each module named after its type.
void RegisterViewportItemTypes();

// An item's renderer, null once the renderer is gone: its document may close before QML deletes the item. Renderers
// are QObjects with ICoreRenderer as their second base.
class ViewportRendererHandle
{
public:
    explicit ViewportRendererHandle(ICoreRenderer* renderer = nullptr);
    ICoreRenderer* Get() const { return m_pObject ? m_pRenderer : nullptr; }

private:
    ICoreRenderer* m_pRenderer;
    QPointer<QObject> m_pObject;
};

// The renderers for the viewport items one QML engine makes, a child of that engine. An item reads it only as QML
// begins the item and keeps just a handle of its renderer, so nothing depends on it afterwards.
class ViewportRenderers : public QObject
{
    Q_OBJECT

public:
    // Owned by the engine, whose items find it.
    explicit ViewportRenderers(QQmlEngine* engine);
    // The engine's; null without an engine or without one attached.
    static ViewportRenderers* Of(const QQmlEngine* engine);

    // Taken by the next FbItem begun, which leaves both empty for any item after it.
    void SetNextDocumentItem(const QString& uuid, ICoreRenderer* renderer);
    std::pair<QString, ViewportRendererHandle> TakeNextDocumentItem();
    // Read by every MaterialPreviewItem begun from now on.
    void SetMaterialPreviewRenderer(ICoreRenderer* renderer);
    const ViewportRendererHandle& GetMaterialPreviewRenderer() const { return m_materialPreviewRenderer; }

private:
    QString m_sNextDocumentUuid;
    ViewportRendererHandle m_nextDocumentRenderer;
    ViewportRendererHandle m_materialPreviewRenderer;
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
    // Takes the uuid and renderer from the engine's ViewportRenderers.
    void classBegin() override;

private:
    QString m_sUuid;
    ViewportRendererHandle m_renderer;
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
    // Takes the renderer from the engine's ViewportRenderers.
    void classBegin() override;

private:
    ViewportRendererHandle m_renderer;
};
