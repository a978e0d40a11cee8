#pragma once

#include <qopengl.h>

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

class GLProgram;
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

    // Off the GL thread: drops the names without deleting them, which stay with their context.
    void Forget()
    {
        m_vertexBuffer = 0;
        m_indexBuffer = 0;
    }
    GLuint GetVertexBuffer() const { return m_vertexBuffer; }
    GLuint GetIndexBuffer() const { return m_indexBuffer; }
    int GetIndexCount() const { return m_indexCount; }

    // Draws the triangles with the program, which lists at least one attribute and two uniforms: its attribute 0 takes
    // the positions and attribute 1, when it lists two, the normals; its uniform 0 takes viewProjection x model,
    // uniform 1 the colour and uniform 2, when it lists three, the inverse model matrix. Leaves no program and no
    // buffer bound; the attribute arrays stay enabled. GL thread.
    void Draw(const glm::mat4& model, const glm::mat4& viewProjection, const GLProgram& program,
              const glm::vec4& colour) const;

private:
    QOpenGLFunctions* m_pFunctions;
    GLuint m_vertexBuffer = 0;
    GLuint m_indexBuffer = 0;
    int m_indexCount = 0;
};
