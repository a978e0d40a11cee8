/*
 * Creates a texture name tied to a render context, and deletes it directly on the GL thread
 * without going through the deletion queue.
 */
#include "render/GlTexture.h"

#include "render/RenderContext.h"

#include <QOpenGLExtraFunctions>

void GlTexture::Create(RenderContext* context)
{
    Release();
    GLuint name = 0;
    context->GetFunctions()->glGenTextures(1, &name);
    SetName(name, context);
}

void GlTexture::Delete(RenderContext* context)
{
    QOpenGLExtraFunctions* gl = context->GetFunctions();
    if (m_name && gl->glIsTexture(m_name))
        gl->glDeleteTextures(1, &m_name);
    // Clearing the name keeps the destructor from queuing it a second time.
    ForgetName();
}
