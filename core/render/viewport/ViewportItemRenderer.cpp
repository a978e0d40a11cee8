/*
 * Passes Qt Quick's framebuffer and frame requests on to the renderer in the shared link, holding
 * the link's mutex throughout each call so that the renderer cannot be cleared from the link
 * midway.
 */
#include "render/viewport/ViewportItemRenderer.h"

#include "render/viewport/CoreRenderer.h"

#include <QOpenGLFramebufferObject>

ViewportItemRenderer::ViewportItemRenderer(std::shared_ptr<sViewportLink> link) : m_pLink(std::move(link)) {}

ViewportItemRenderer::~ViewportItemRenderer()
{
    std::lock_guard<std::recursive_mutex> lock(m_pLink->mutex);
    // A newer item renderer may already have registered itself; its entry must survive this one's
    // deletion.
    if (m_pLink->itemRenderer == this)
        m_pLink->itemRenderer = nullptr;
}

QOpenGLFramebufferObject* ViewportItemRenderer::createFramebufferObject(const QSize& size)
{
    std::lock_guard<std::recursive_mutex> lock(m_pLink->mutex);
    m_pLink->itemRenderer = this;
    // Qt Quick still needs a framebuffer to own without a renderer, so it gets a one-pixel one.
    if (!m_pLink->renderer)
        return new QOpenGLFramebufferObject(1, 1);
    return m_pLink->renderer->createFramebufferObject(size);
}

void ViewportItemRenderer::render()
{
    std::lock_guard<std::recursive_mutex> lock(m_pLink->mutex);
    if (!m_pLink->renderer)
        return;
    // A hidden item's frame still reaches the renderer, through RenderHidden.
    if (m_itemShown)
        m_pLink->renderer->render();
    else
        m_pLink->renderer->RenderHidden();
}

void ViewportItemRenderer::synchronize(QQuickFramebufferObject* item)
{
    std::lock_guard<std::recursive_mutex> lock(m_pLink->mutex);
    m_pLink->item = item;
    m_pLink->itemRenderer = this;
    // The application's thread waits during a synchronize: the item's visibility is safe to read.
    m_itemShown = item->isVisible();
}
