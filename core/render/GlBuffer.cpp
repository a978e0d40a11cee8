#include "render/GlBuffer.h"

#include "render/RenderContext.h"

#include <QOpenGLExtraFunctions>

void GlBuffer::WriteVertices(RenderContext* context, const void* data, size_t bytes)
{
    QOpenGLExtraFunctions* gl = context->GetFunctions();
    const auto size = GLsizeiptr(bytes);
    if (!m_name) {
        GLuint name = 0;
        gl->glGenBuffers(1, &name);
        SetName(name, context);
        gl->glBindBuffer(GL_ARRAY_BUFFER, m_name);
        gl->glBufferData(GL_ARRAY_BUFFER, size, nullptr, GL_DYNAMIC_DRAW);
    }
    gl->glBindBuffer(GL_ARRAY_BUFFER, m_name);
    gl->glBufferSubData(GL_ARRAY_BUFFER, 0, size, data);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void GlBuffer::BindVertices(QOpenGLFunctions* gl) const
{
    gl->glBindBuffer(GL_ARRAY_BUFFER, m_name);
}

void GlBuffer::UnbindVertices(QOpenGLFunctions* gl)
{
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
}
