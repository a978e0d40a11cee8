#pragma once

#include <qopengl.h>

#include <cstdint>
#include <vector>

class QOpenGLFunctions;
struct sOverlayVertex;

// One static indexed triangle mesh of the overlays: 24-byte vertices (position, normal) and 16-bit indices in GPU
// buffers; the lists it was made from are not kept. Made and destroyed on the GL thread with the context current.
class GLMesh
{
public:
    GLMesh(QOpenGLFunctions* functions, const std::vector<sOverlayVertex>& vertices,
           const std::vector<uint16_t>& indices);
    // Deletes the buffers that still name buffers.
    ~GLMesh();
    GLMesh(const GLMesh&) = delete;
    GLMesh& operator=(const GLMesh&) = delete;

    GLuint GetVertexBuffer() const { return m_vertexBuffer; }
    GLuint GetIndexBuffer() const { return m_indexBuffer; }
    int GetIndexCount() const { return m_indexCount; }

private:
    QOpenGLFunctions* m_pFunctions;
    GLuint m_vertexBuffer = 0;
    GLuint m_indexBuffer = 0;
    int m_indexCount = 0;
};
