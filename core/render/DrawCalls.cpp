/*
 * Forwards each request straight to the GL and stores nothing itself, so what is set here stays in
 * the context until changed.
 */
#include "render/DrawCalls.h"

#include <QOpenGLFunctions>

void SetFaceCullingEnabled(QOpenGLFunctions* gl, bool enabled)
{
    if (enabled)
        gl->glEnable(GL_CULL_FACE);
    else
        gl->glDisable(GL_CULL_FACE);
}

void SetCulledFaces(QOpenGLFunctions* gl, eCulledFaces faces)
{
    gl->glCullFace(faces == eCulledFaces::Front ? GL_FRONT : GL_BACK);
}

void DrawTriangleFan(QOpenGLFunctions* gl, int count)
{
    gl->glDrawArrays(GL_TRIANGLE_FAN, 0, count);
}

void PointVertexAttribute(QOpenGLFunctions* gl, int location, int size, int stride, uint64_t offset, bool present)
{
    // The GL reports an attribute the program lacks as -1, which the cast below would turn into a
    // huge, invalid index.
    if (location < 0)
        return;
    if (!present) {
        gl->glDisableVertexAttribArray(static_cast<GLuint>(location));
        return;
    }
    // The GL records the buffer bound at this call, so the vertex buffer must be bound before it;
    // the pointer is then a byte offset into that buffer.
    gl->glVertexAttribPointer(static_cast<GLuint>(location), size, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)));
    gl->glEnableVertexAttribArray(static_cast<GLuint>(location));
}
