/*
 * Creates GL buffers and fills them, leaving the target unbound afterwards. Static vertex and
 * index buffers get their data at creation; a GlBuffer is created empty on its first write and
 * then refilled in place.
 */
#include "render/GlBuffer.h"

#include "render/MeshBuilders.h"
#include "render/RenderContext.h"

#include <QOpenGLExtraFunctions>

namespace {

GLuint CreateBuffer(QOpenGLFunctions* gl, GLenum target, size_t bytes, const void* data, GLenum usage)
{
    GLuint name = 0;
    gl->glGenBuffers(1, &name);
    gl->glBindBuffer(target, name);
    gl->glBufferData(target, GLsizeiptr(bytes), data, usage);
    // The index buffer binding belongs to the vertex array object bound at the time, so creating
    // an index buffer also clears that object's binding.
    gl->glBindBuffer(target, 0);
    return name;
}

} // namespace

GLuint CreateVertexBuffer(QOpenGLFunctions* functions, int count, const sOverlayVertex* vertices)
{
    static_assert(sizeof(sOverlayVertex) == 24, "the overlay programs read 24-byte vertices");
    return CreateBuffer(functions, GL_ARRAY_BUFFER, size_t(count) * sizeof(sOverlayVertex), vertices, GL_STATIC_DRAW);
}

GLuint CreateIndexBuffer(QOpenGLFunctions* functions, int count, const uint16_t* indices)
{
    return CreateBuffer(functions, GL_ELEMENT_ARRAY_BUFFER, size_t(count) * sizeof(uint16_t), indices, GL_STATIC_DRAW);
}

void GlBuffer::WriteVertices(RenderContext* context, const void* data, size_t bytes)
{
    QOpenGLExtraFunctions* gl = context->GetFunctions();
    const auto size = GLsizeiptr(bytes);
    // The first write fixes the size. glBufferSubData cannot grow a buffer: after a first write of
    // 240 bytes, one of 480 raises a GL error and changes nothing.
    if (!m_name)
        SetName(CreateBuffer(gl, GL_ARRAY_BUFFER, bytes, nullptr, GL_DYNAMIC_DRAW), context);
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
