#pragma once

#include "render/GlObject.h"

#include <cstddef>
#include <cstdint>

class QOpenGLFunctions;
struct sOverlayVertex;

// GL thread, context current. A new static buffer of count 24-byte vertices (GL_ARRAY_BUFFER) or count 16-bit
// indices (GL_ELEMENT_ARRAY_BUFFER), left unbound. The caller owns the name.
GLuint CreateVertexBuffer(QOpenGLFunctions* functions, int count, const sOverlayVertex* vertices);
GLuint CreateIndexBuffer(QOpenGLFunctions* functions, int count, const uint16_t* indices);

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
