#pragma once

#include <qopengl.h>

#include <glm/glm.hpp>

#include <array>
#include <cstdint>
#include <memory>

class GLMesh;
class GLProgram;
class GlDeletionQueue;
class JointMatrixWarnings;
class MaterialProgramCache;
class QOpenGLContext;
class QOpenGLExtraFunctions;

// The overlay programs, in the order the context builds them. Each lists its attributes and uniforms in the order
// given; the first attribute is aP and the first two uniforms are uMVPM and uColor.
enum class eOverlayProgram
{
    Gizmo,             // "gizmo": aP; uMVPM, uColor
    TexturedGizmo,     // "gizmo" with TEXTURE: aP; uMVPM, uColor, uTM, uT
    TexturedGizmoSRGB, // "gizmo" with TEXTURE and sRGB: aP; uMVPM, uColor, uTM, uT
    Object,            // "object": aP, aN; uMVPM, uColor, uNM
    Line,              // "line": aP; uMVPM, uColor, uDash
};
constexpr int OverlayProgramCount = int(eOverlayProgram::Line) + 1;

// The overlay meshes, in the order the context builds them.
enum class eOverlayMesh
{
    Arrow,          // along +X from 0 to 1: a thin cylinder to 0.7, then a cone
    Cylinder,       // radius 1 along +X from 0 to 1
    Cube,           // -1 to 1
    Sphere,         // the unit icosphere
    Dome,           // the background dome; its normals are never read
    RingTorus,      // ring radius 1 about X
    InnerRingTorus, // ring radius 0.9 about X
    RingFill,       // the flat ring between them, in x = 0
    LineQuad,       // x 0 to 1, y -1 to 1: a line widened in the vertex shader
    Quad,           // the full-screen quad at z = 1, drawn as a 4-vertex fan
    Diamond,        // two square cones back to back along +X from 0 to 1
};
constexpr int OverlayMeshCount = int(eOverlayMesh::Diamond) + 1;

// The renderer's GL toolbox, handed to everything that draws or owns GL objects. Owners that may die where the
// GL context is not current queue their names here; the renderer deletes them on the GL thread.
class RenderContext
{
public:
    // The context must be current. Builds the programs, then the meshes, each in enumeration order.
    explicit RenderContext(QOpenGLContext* context);
    // Deletes what is pending, then the meshes, then the programs, each last first; needs the context current.
    ~RenderContext();
    RenderContext(const RenderContext&) = delete;
    RenderContext& operator=(const RenderContext&) = delete;

    QOpenGLExtraFunctions* GetFunctions() const;

    void SetViewportSize(int width, int height);
    float GetViewportWidth() const;
    float GetViewportHeight() const;
    // 1 / width and 1 / height: turn half-pixel units into clip space.
    float GetInverseViewportWidth() const;
    float GetInverseViewportHeight() const;

    // The camera for overlay drawing: view, projection, their product projection x view, the near distance.
    void SetMatrices(const glm::mat4& view, const glm::mat4& projection, float nearDistance);
    const glm::mat4& GetViewMatrix() const { return m_view; }
    const glm::mat4& GetProjectionMatrix() const { return m_projection; }
    const glm::mat4& GetViewProjectionMatrix() const { return m_viewProjection; }
    float GetNearDistance() const { return m_nearDistance; }

    const GLProgram& GetProgram(eOverlayProgram program) const;
    const GLMesh& GetMesh(eOverlayMesh mesh) const;

    // GL thread: makes unit (GL_TEXTURE0 + n) active, binds the texture to target there and sets both its
    // filters; the unit stays active.
    void BindTexture(GLenum unit, GLenum target, GLuint id, GLint filter);

    // The unit quad (-1 to 1) through mvp with the texture, texture coordinates from (0, 0) at the top left to
    // extent at the bottom right, times colour; variant 0 plain, 1 sRGB. GL thread only.
    // TODO: draws nothing until the renderer brings its textured overlay program.
    void DrawTexturedQuad(const glm::mat4& mvp, GLuint texture, const glm::vec4& colour, const glm::vec2& extent,
                          uint8_t variant);

    // The material variants of the renderer that made the context, held weakly: the renderer owns the cache and
    // clears it before its context goes. Null until set (a context no renderer made).
    void SetMaterialProgramCache(std::weak_ptr<MaterialProgramCache> cache) { m_pMaterialPrograms = std::move(cache); }
    std::shared_ptr<MaterialProgramCache> GetMaterialProgramCache() const { return m_pMaterialPrograms.lock(); }

    // The queue behind the three calls below. Holders that may outlive the context keep it weakly: it dies with
    // the context, and names queued on nothing are dropped (their GL context is gone).
    std::weak_ptr<GlDeletionQueue> GetDeletionQueue() const;

    // The skeletons its renderer's programs have warned about (UploadJointMatrices), held weakly by programs that
    // may outlive the context.
    std::weak_ptr<JointMatrixWarnings> GetJointMatrixWarnings() const;

    // Queue a name for deletion and set the caller's variable to 0; nothing for 0. Any thread.
    void DeleteBufferLater(GLuint& id);
    void DeleteTextureLater(GLuint& id);
    void DeleteProgramLater(GLuint& id);
    // GL thread only: programs, then textures, then buffers, each list last first, deleting only names that
    // still name such an object. Every list ends empty.
    void DeletePending();

private:
    std::array<std::unique_ptr<GLProgram>, OverlayProgramCount> m_programs;
    std::array<std::unique_ptr<GLMesh>, OverlayMeshCount> m_meshes;
    QOpenGLExtraFunctions* m_pFunctions;
    float m_viewportSize[2] = {0.0f, 0.0f};
    float m_inverseViewportSize[2] = {0.0f, 0.0f};
    glm::mat4 m_view = glm::mat4(1.0f);
    glm::mat4 m_projection = glm::mat4(1.0f);
    glm::mat4 m_viewProjection = glm::mat4(1.0f);
    float m_nearDistance = 0.0f;
    std::shared_ptr<GlDeletionQueue> m_pDeletionQueue;
    std::shared_ptr<JointMatrixWarnings> m_pJointMatrixWarnings;
    std::weak_ptr<MaterialProgramCache> m_pMaterialPrograms;
};
