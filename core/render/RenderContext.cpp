#include "render/RenderContext.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

namespace {

// Last queued first, and only names the driver still knows as that kind of object: a name may have been
// deleted and even reused since it was queued.
template <typename IsObject, typename Delete>
void DeleteAll(std::vector<GLuint>& names, IsObject isObject, Delete deleteObject)
{
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        if (*name && isObject(*name))
            deleteObject(*name);
    }
    names.clear();
}

} // namespace

RenderContext::RenderContext(QOpenGLContext* context) : m_pFunctions(context->extraFunctions()) {}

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

void RenderContext::DeleteBufferLater(GLuint& id)
{
    if (!id)
        return;
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    m_pendingBuffers.push_back(id);
    id = 0;
}

void RenderContext::DeleteTextureLater(GLuint& id)
{
    if (!id)
        return;
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    m_pendingTextures.push_back(id);
    id = 0;
}

void RenderContext::DeleteProgramLater(GLuint& id)
{
    if (!id)
        return;
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    m_pendingPrograms.push_back(id);
    id = 0;
}

void RenderContext::DeletePending()
{
    QOpenGLExtraFunctions* gl = m_pFunctions;
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    DeleteAll(
        m_pendingPrograms, [gl](GLuint name) { return gl->glIsProgram(name); },
        [gl](GLuint name) { gl->glDeleteProgram(name); });
    DeleteAll(
        m_pendingTextures, [gl](GLuint name) { return gl->glIsTexture(name); },
        [gl](GLuint name) { gl->glDeleteTextures(1, &name); });
    DeleteAll(
        m_pendingBuffers, [gl](GLuint name) { return gl->glIsBuffer(name); },
        [gl](GLuint name) { gl->glDeleteBuffers(1, &name); });
}
