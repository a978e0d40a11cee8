/*
 * Builds the overlay programs and meshes once, on construction, and serves them by enumerator
 * together with the viewport, the camera and texture binding. Names to be deleted gather in a
 * shared queue until DeletePending hands it the GL functions. A context ends in one of two ways:
 * the destructor deletes everything while GL is current, or ForgetGL first makes the programs and
 * meshes give up their names, so that the destructor has none of them left to delete.
 */
#include "render/RenderContext.h"

#include "render/GLMesh.h"
#include "render/GLProgram.h"
#include "render/GlDeletionQueue.h"
#include "render/JointMatrices.h"
#include "render/MeshBuilders.h"
#include "render/TextureGl.h"

#include "geometry/SafeNormalize.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QString>

#include <vector>

namespace {

// What GLProgram needs to build one program: a source name, preprocessor lines and the names to
// look up.
struct sOverlayProgramSource
{
    const char* sourceName;
    const char* defines;
    std::vector<const char*> attributes;
    std::vector<const char*> uniforms;
};

// In eOverlayProgram's order.
const sOverlayProgramSource& GetOverlayProgramSource(eOverlayProgram program)
{
    // Built on the first call and indexed by the enumerator's value, so a new program needs its
    // row at the same position. The array takes its size from OverlayProgramCount, so a forgotten
    // last row would still compile and leave a null source name.
    static const sOverlayProgramSource Sources[OverlayProgramCount] = {
        {"gizmo", "", {"aP"}, {"uMVPM", "uColor"}},
        {"gizmo", "#define TEXTURE\n", {"aP"}, {"uMVPM", "uColor", "uTM", "uT"}},
        {"gizmo", "#define TEXTURE\n#define sRGB\n", {"aP"}, {"uMVPM", "uColor", "uTM", "uT"}},
        {"object", "", {"aP", "aN"}, {"uMVPM", "uColor", "uNM"}},
        {"line", "", {"aP"}, {"uMVPM", "uColor", "uDash"}},
    };
    return Sources[size_t(program)];
}

// Fills the lists with the mesh's vertices and indices; they arrive empty.
void BuildOverlayMesh(eOverlayMesh mesh, std::vector<sOverlayVertex>& vertices, std::vector<uint16_t>& indices)
{
    const glm::vec3 origin(0.0f);
    const glm::vec3 unitX(1.0f, 0.0f, 0.0f);
    switch (mesh) {
    case eOverlayMesh::Arrow:
        AppendCylinder(vertices, indices, origin, glm::vec3(0.7f, 0.0f, 0.0f), 0.02f, 12);
        // Starts where the cylinder ends, at twice its radius. Its indices begin at 48, after the
        // cylinder's 4 * 12 vertices.
        AppendCone(vertices, indices, glm::vec3(0.7f, 0.0f, 0.0f), unitX, 0.04f, 24);
        break;
    case eOverlayMesh::Cylinder:
        AppendCylinder(vertices, indices, origin, unitX, 1.0f, 12);
        break;
    case eOverlayMesh::Cube:
        AppendCube(vertices, indices);
        break;
    case eOverlayMesh::Sphere:
        // Depth 3 gives 10 * 64 + 2 = 642 vertices and 3840 indices, well within 16 bits.
        AppendIcosphere(vertices, indices, 3);
        break;
    case eOverlayMesh::Dome: {
        std::vector<glm::vec3> positions;
        // The dome builder yields bare positions and replaces its lists instead of appending, so
        // the vertices are assembled from a temporary list while the indices go straight to the
        // output.
        BuildDomeMesh(positions, indices);
        // The first position is the origin: its normal comes out zero, and the background never reads it.
        for (const glm::vec3& position : positions)
            vertices.push_back({position, SafeNormalize(position)});
        break;
    }
    case eOverlayMesh::RingTorus:
        AppendTorus(vertices, indices, 1.0f, 0.01f, 64, 6);
        break;
    case eOverlayMesh::InnerRingTorus:
        AppendTorus(vertices, indices, 0.9f, 0.01f, 64, 6);
        break;
    case eOverlayMesh::RingFill:
        // The radii equal the ring radii of the two tori, so the fill's edges run along the middle
        // of their tubes.
        AppendAnnulus(vertices, indices, 1.0f, 0.9f, 64);
        break;
    case eOverlayMesh::LineQuad:
        // The normals are never read.
        vertices = {{{0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
                    {{0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
                    {{1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 1.0f}},
                    {{1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f}}};
        // The two triangles share the edge between vertices 1 and 2.
        indices = {0, 2, 1, 1, 2, 3};
        break;
    case eOverlayMesh::Quad: {
        const glm::vec3 normal(0.0f, 0.0f, -1.0f);
        vertices = {{{-1.0f, 1.0f, 1.0f}, normal},
                    {{1.0f, 1.0f, 1.0f}, normal},
                    {{1.0f, -1.0f, 1.0f}, normal},
                    {{-1.0f, -1.0f, 1.0f}, normal}};
        // The vertices go round the perimeter, so the same four also work as a fan from vertex 0,
        // where both triangles start.
        indices = {0, 1, 2, 0, 2, 3};
        break;
    }
    case eOverlayMesh::Diamond: {
        const glm::vec3 base(0.2f, 0.0f, 0.0f);
        // Both cones stand on the base at x = 0.2, one reaching back to 0 and the other on to 1;
        // four segments make each a square pyramid.
        AppendCone(vertices, indices, base, origin, 0.5f, 4);
        AppendCone(vertices, indices, base, unitX, 0.5f, 4);
        break;
    }
    }
}

} // namespace

RenderContext::RenderContext(QOpenGLContext* context)
    : m_pFunctions(context->extraFunctions()), m_pDeletionQueue(std::make_shared<GlDeletionQueue>()),
      m_pJointMatrixWarnings(std::make_shared<JointMatrixWarnings>())
{
    for (int program = 0; program < OverlayProgramCount; ++program) {
        const sOverlayProgramSource& source = GetOverlayProgramSource(eOverlayProgram(program));
        m_programs[size_t(program)] =
            std::make_unique<GLProgram>(m_pFunctions, QString::fromLatin1(source.sourceName),
                                        QString::fromLatin1(source.defines), source.attributes, source.uniforms);
    }
    std::vector<sOverlayVertex> vertices;
    std::vector<uint16_t> indices;
    for (int mesh = 0; mesh < OverlayMeshCount; ++mesh) {
        // The lists are reused between meshes and must be emptied each time: the builders offset
        // their indices by the vertices already present, so leftovers would end up in the next
        // mesh.
        vertices.clear();
        indices.clear();
        BuildOverlayMesh(eOverlayMesh(mesh), vertices, indices);
        m_meshes[size_t(mesh)] = std::make_unique<GLMesh>(m_pFunctions, vertices, indices);
    }
}

RenderContext::~RenderContext()
{
    // Everything is released here rather than by member destruction, which would destroy the
    // deletion queue before the meshes and programs.
    DeletePending();
    // The test compares before it decrements, so the unsigned counter visits index 0 and then
    // stops.
    for (size_t mesh = m_meshes.size(); mesh-- > 0;)
        m_meshes[mesh].reset();
    for (size_t program = m_programs.size(); program-- > 0;)
        m_programs[program].reset();
}

QOpenGLExtraFunctions* RenderContext::GetFunctions() const
{
    return m_pFunctions;
}

void RenderContext::SetViewportSize(int width, int height)
{
    // Stored as floats so that the reciprocals below are not integer divisions: a width of 800
    // gives 0.00125, not 0.
    m_viewportSize[0] = static_cast<float>(width);
    m_viewportSize[1] = static_cast<float>(height);
    // An empty viewport gives 0, not infinity, so shaders never see a non-finite scale.
    m_inverseViewportSize[0] = width > 0 ? 1.0f / m_viewportSize[0] : 0.0f;
    m_inverseViewportSize[1] = height > 0 ? 1.0f / m_viewportSize[1] : 0.0f;
}

float RenderContext::GetViewportWidth() const
{
    return m_viewportSize[0];
}

float RenderContext::GetViewportHeight() const
{
    return m_viewportSize[1];
}

float RenderContext::GetInverseViewportWidth() const
{
    return m_inverseViewportSize[0];
}

float RenderContext::GetInverseViewportHeight() const
{
    return m_inverseViewportSize[1];
}

void RenderContext::SetMatrices(const glm::mat4& view, const glm::mat4& projection, float nearDistance)
{
    m_view = view;
    m_projection = projection;
    // With column vectors the view applies first, then the projection. The product is set only
    // here, so it always matches the two matrices beside it.
    m_viewProjection = projection * view;
    m_nearDistance = nearDistance;
}

const GLProgram& RenderContext::GetProgram(eOverlayProgram program) const
{
    return *m_programs[size_t(program)];
}

const GLMesh& RenderContext::GetMesh(eOverlayMesh mesh) const
{
    return *m_meshes[size_t(mesh)];
}

void RenderContext::BindTexture(GLenum unit, GLenum target, GLuint id, GLint filter)
{
    m_pFunctions->glActiveTexture(unit);
    // glBindTexture acts on the active unit, so the unit has to be chosen first; the filters then
    // go to the texture just bound and stay with it after this call.
    m_pFunctions->glBindTexture(target, id);
    SetTextureFilters(m_pFunctions, target, filter, filter);
}

std::weak_ptr<GlDeletionQueue> RenderContext::GetDeletionQueue() const
{
    return m_pDeletionQueue;
}

std::weak_ptr<JointMatrixWarnings> RenderContext::GetJointMatrixWarnings() const
{
    return m_pJointMatrixWarnings;
}

void RenderContext::DeleteBufferLater(GLuint& id)
{
    m_pDeletionQueue->DeleteBufferLater(id);
}

void RenderContext::DeleteTextureLater(GLuint& id)
{
    m_pDeletionQueue->DeleteTextureLater(id);
}

void RenderContext::DeleteProgramLater(GLuint& id)
{
    m_pDeletionQueue->DeleteProgramLater(id);
}

void RenderContext::ForgetGL()
{
    for (std::unique_ptr<GLProgram>& program : m_programs) {
        if (program)
            program->Forget();
    }
    for (std::unique_ptr<GLMesh>& mesh : m_meshes) {
        if (mesh)
            mesh->Forget();
    }
    // Dropping the context's reference lets weak holders see the old queue expire. The new, empty
    // queue keeps the pointer valid, so later Delete...Later calls and the destructor's
    // DeletePending still have a queue to work on.
    m_pDeletionQueue = std::make_shared<GlDeletionQueue>();
}

void RenderContext::DeletePending()
{
    m_pDeletionQueue->DeletePending(m_pFunctions);
}
