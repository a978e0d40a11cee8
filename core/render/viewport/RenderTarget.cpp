/*
 * Builds and frees the framebuffers the renderer draws into. Create makes the texture, framebuffer
 * and optional depth buffer and keeps the function table, which Release and Bind then use. The
 * class has no destructor, so the GL objects live until Release or the next Create.
 */
#include "render/viewport/RenderTarget.h"

#include "render/TextureGl.h"

#include "Loggers.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <mutex>

GLenum GetRenderTargetDepthFormat()
{
    static std::once_flag decided;
    static GLenum format = GL_DEPTH_COMPONENT16;
    std::call_once(decided, [] {
        QOpenGLContext* context = QOpenGLContext::currentContext();
        // Without a current context the desktop format is chosen, and call_once keeps that choice
        // for later calls.
        if (!context || !context->isOpenGLES()) {
            format = GL_DEPTH_COMPONENT24;
            return;
        }
        // On OpenGL ES, 24 bits are preferred to 32, and 16 is used when neither extension is
        // present.
        if (context->hasExtension(QByteArrayLiteral("GL_OES_depth24")))
            format = GL_DEPTH_COMPONENT24;
        else if (context->hasExtension(QByteArrayLiteral("GL_OES_depth32")))
            format = GL_DEPTH_COMPONENT32;
        else
            format = GL_DEPTH_COMPONENT16;
    });
    return format;
}

void RenderTarget::Create(QOpenGLFunctions* functions, int width, int height, GLenum type, bool depth)
{
    // Must come before the members are overwritten: it deletes the old objects through the old
    // function table.
    Release();
    m_pFunctions = functions;
    m_width = width;
    m_height = height;
    m_texture = CreateTexture2D(functions, width, height, nullptr, GL_CLAMP_TO_EDGE, GL_NEAREST, type);

    // The caller's binding is put back at the end; it need not be 0.
    GLint previous = 0;
    functions->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    functions->glGenFramebuffers(1, &m_framebuffer);
    functions->glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    functions->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);
    if (depth) {
        functions->glGenRenderbuffers(1, &m_depth);
        functions->glBindRenderbuffer(GL_RENDERBUFFER, m_depth);
        functions->glRenderbufferStorage(GL_RENDERBUFFER, GetRenderTargetDepthFormat(), width, height);
        functions->glBindRenderbuffer(GL_RENDERBUFFER, 0);
        functions->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depth);
    }
    // The check looks at the bound framebuffer, so it precedes the restore.
    const GLenum status = functions->glCheckFramebufferStatus(GL_FRAMEBUFFER);
    functions->glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        LogWarning()
            << QStringLiteral("Unable to create frame buffer %1x%2, status: %3").arg(width).arg(height).arg(status);
        Release();
    }
}

void RenderTarget::Release()
{
    if (m_pFunctions) {
        if (m_texture && m_pFunctions->glIsTexture(m_texture))
            m_pFunctions->glDeleteTextures(1, &m_texture);
        if (m_depth && m_pFunctions->glIsRenderbuffer(m_depth))
            m_pFunctions->glDeleteRenderbuffers(1, &m_depth);
        if (m_framebuffer && m_pFunctions->glIsFramebuffer(m_framebuffer))
            m_pFunctions->glDeleteFramebuffers(1, &m_framebuffer);
    }
    // Clearing the table and names makes a second Release do nothing.
    m_pFunctions = nullptr;
    m_framebuffer = 0;
    m_texture = 0;
    m_depth = 0;
    m_width = 0;
    m_height = 0;
}

void RenderTarget::Bind() const
{
    // Needs a target that Create completed: on an empty one the function table is null.
    m_pFunctions->glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    m_pFunctions->glViewport(0, 0, m_width, m_height);
}
