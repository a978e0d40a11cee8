#include "render/GLMesh.h"

#include "render/GlBuffer.h"
#include "render/GlDeletionQueue.h"
#include "render/MeshBuilders.h"

GLMesh::GLMesh(QOpenGLFunctions* functions, const std::vector<sOverlayVertex>& vertices,
               const std::vector<uint16_t>& indices)
    : m_pFunctions(functions), m_vertexBuffer(CreateVertexBuffer(functions, int(vertices.size()), vertices.data())),
      m_indexBuffer(CreateIndexBuffer(functions, int(indices.size()), indices.data())),
      m_indexCount(int(indices.size()))
{
}

GLMesh::~GLMesh()
{
    std::vector<GLuint> buffers = {m_vertexBuffer, m_indexBuffer};
    DeleteBuffersNow(m_pFunctions, buffers);
    m_vertexBuffer = 0;
    m_indexBuffer = 0;
}
