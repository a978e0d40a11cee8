/*
 * Uploads an overlay mesh once into two static GL buffers and draws it from them. Draw makes the
 * program current, binds both buffers, points the attributes, sets the uniforms, issues one
 * indexed draw and unbinds again. The lengths of the program's two location lists decide whether
 * normals and the inverse model matrix are sent.
 */
#include "render/GLMesh.h"

#include "render/DrawCalls.h"
#include "render/GLProgram.h"
#include "render/GlBuffer.h"
#include "render/GlDeletionQueue.h"
#include "render/MeshBuilders.h"

#include <QOpenGLFunctions>

#include <glm/gtc/type_ptr.hpp>

#include <cstddef>

GLMesh::GLMesh(QOpenGLFunctions* functions, const std::vector<sOverlayVertex>& vertices,
               const std::vector<uint16_t>& indices)
    : m_pFunctions(functions), m_vertexBuffer(CreateVertexBuffer(functions, int(vertices.size()), vertices.data())),
      m_indexBuffer(CreateIndexBuffer(functions, int(indices.size()), indices.data())),
      m_indexCount(int(indices.size()))
{
}

GLMesh::~GLMesh()
{
    // After Forget both names are 0, which DeleteBuffersNow skips before asking GL, so the
    // destructor then makes no GL call.
    std::vector<GLuint> buffers = {m_vertexBuffer, m_indexBuffer};
    DeleteBuffersNow(m_pFunctions, buffers);
    m_vertexBuffer = 0;
    m_indexBuffer = 0;
}

void GLMesh::Draw(const glm::mat4& model, const glm::mat4& viewProjection, const GLProgram& program,
                  const glm::vec4& colour) const
{
    // A program that failed to build draws nothing: without one, a compatibility context would draw through
    // the fixed pipeline.
    if (!program.GetProgram())
        return;
    QOpenGLFunctions* gl = m_pFunctions;
    const std::vector<int>& attributes = program.GetAttributeLocations();
    const std::vector<int>& uniforms = program.GetUniformLocations();
    gl->glUseProgram(program.GetProgram());
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
    gl->glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    constexpr int Stride = sizeof(sOverlayVertex);
    // An attribute pointer refers to the buffer bound to GL_ARRAY_BUFFER when it is set, so the
    // vertex buffer has to be bound first.
    PointVertexAttribute(gl, attributes[0], 3, Stride, 0, true);
    if (attributes.size() >= 2)
        PointVertexAttribute(gl, attributes[1], 3, Stride, offsetof(sOverlayVertex, normal), true);
    gl->glUniformMatrix4fv(uniforms[0], 1, GL_FALSE, glm::value_ptr(viewProjection * model));
    gl->glUniform4fv(uniforms[1], 1, glm::value_ptr(colour));
    if (uniforms.size() >= 3)
        gl->glUniformMatrix4fv(uniforms[2], 1, GL_FALSE, glm::value_ptr(glm::inverse(model)));
    // With an index buffer bound, the null pointer means byte offset 0 in it. The count is of
    // indices: 36 for 12 triangles.
    gl->glDrawElements(GL_TRIANGLES, m_indexCount, GL_UNSIGNED_SHORT, nullptr);
    gl->glUseProgram(0);
    GlBuffer::UnbindVertices(gl);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}
