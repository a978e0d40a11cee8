#include "render/RenderContext.h"

#include "render/GlDeletionQueue.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

RenderContext::RenderContext(QOpenGLContext* context)
    : m_pFunctions(context->extraFunctions()), m_pDeletionQueue(std::make_shared<GlDeletionQueue>())
{
}

RenderContext::~RenderContext()
{
    DeletePending();
}

QOpenGLExtraFunctions* RenderContext::GetFunctions() const
{
    return m_pFunctions;
}

void RenderContext::SetViewportSize(int width, int height)
{
    m_viewportSize[0] = static_cast<float>(width);
    m_viewportSize[1] = static_cast<float>(height);
    // An empty viewport gives 0, not infinity, so shaders never see a non-finite scale.
    m_inverseViewportSize[0] = width > 0 ? 1.0f / m_viewportSize[0] : 0.0f;
    m_inverseViewportSize[1] = height > 0 ? 1.0f / m_viewportSize[1] : 0.0f;
}

float RenderContext::GetViewportWidth() const
{
    return m_viewportSize[0];
}

float RenderContext::GetViewportHeight() const
{
    return m_viewportSize[1];
}

float RenderContext::GetInverseViewportWidth() const
{
    return m_inverseViewportSize[0];
}

float RenderContext::GetInverseViewportHeight() const
{
    return m_inverseViewportSize[1];
}

void RenderContext::DrawTexturedQuad(const glm::mat4&, GLuint, const glm::vec4&, const glm::vec2&, uint8_t) {}

std::weak_ptr<GlDeletionQueue> RenderContext::GetDeletionQueue() const
{
    return m_pDeletionQueue;
}

void RenderContext::DeleteBufferLater(GLuint& id)
{
    m_pDeletionQueue->DeleteBufferLater(id);
}

void RenderContext::DeleteTextureLater(GLuint& id)
{
    m_pDeletionQueue->DeleteTextureLater(id);
}

void RenderContext::DeleteProgramLater(GLuint& id)
{
    m_pDeletionQueue->DeleteProgramLater(id);
}

void RenderContext::DeletePending()
{
    m_pDeletionQueue->DeletePending(m_pFunctions);
}
