#pragma once

#include "render/GlObject.h"

#include <cstddef>

class QOpenGLFunctions;

// A vertex buffer name (see GlObject).
class GlBuffer : public GlObject
{
public:
    GlBuffer() : GlObject(KindBuffer) {}

    // GL thread, context current. Makes the buffer under the context when there is none, sized by this first
    // write for dynamic drawing, then replaces its contents from byte 0; GL_ARRAY_BUFFER ends unbound.
    void WriteVertices(RenderContext* context, const void* data, size_t bytes);
    // Binds the buffer to GL_ARRAY_BUFFER; 0 there unbinds.
    void BindVertices(QOpenGLFunctions* gl) const;
    static void UnbindVertices(QOpenGLFunctions* gl);
};
