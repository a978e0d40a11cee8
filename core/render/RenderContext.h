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
struct sBoundingBox;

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

// The frame of an overlay shape along the unit direction d at position: column 0 = scale d, column 1 = scale e with
// e = GetPerpendicular(d), column 2 = (scale d) x e, column 3 = (position, 1).
glm::mat4 MakeFrameMatrix(const glm::vec3& position, const glm::vec3& direction, float scale);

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

    // Overlay drawing (RenderContextOverlays.cpp), GL thread only. World-space calls draw through the matrices of
    // SetMatrices, screen-space ones use the viewport size. None changes blending, depth or culling unless said;
    // each leaves no program and no buffer bound. Colours are RGBA; directions and axes are unit vectors.

    // Solid shapes lit by the object program.
    void DrawArrow(const glm::vec3& position, const glm::vec3& direction, float length, const glm::vec4& colour);
    void DrawCylinder(const glm::vec3& position, const glm::vec3& direction, float length, float radius,
                      const glm::vec4& colour);
    void DrawSphere(const glm::vec3& centre, float radius, const glm::vec4& colour);
    // The box under model; an empty box collapses to a point and shows nothing.
    void DrawBox(const sBoundingBox& box, const glm::mat4& model, const glm::vec4& colour);
    // The double pyramid from one point to the other, 0.5 wide at its base; nothing when the points coincide.
    void DrawDiamond(const glm::vec3& from, const glm::vec3& to, const glm::vec4& colour);
    // The two ring tori about axis, then the flat fill between them with the plain program; face culling is left
    // enabled.
    void DrawRotationRing(const glm::vec3& position, const glm::vec3& axis, float scale, const glm::vec4& ringColour,
                          const glm::vec4& fillColour);

    // Flat quads. The unit quad (-1 to 1) through mvp in a plain colour.
    void DrawQuad(const glm::mat4& mvp, const glm::vec4& colour);
    // The rectangle between two NDC corners, at NDC depth -1.
    void DrawRect2D(const glm::vec2& a, const glm::vec2& b, const glm::vec4& colour);
    // The world-space parallelogram with corners origin, origin + u, origin + u + v, origin + v.
    void DrawParallelogram(const glm::vec3& origin, const glm::vec3& u, const glm::vec3& v, const glm::vec4& colour);
    // The unit quad (-1 to 1) through mvp with the texture, texture coordinates from (0, 0) at the top left to
    // extent at the bottom right, times colour; variant 0 plain, 1 sRGB. The texture is bound on unit 0 for the
    // draw only; unit 0 is left active.
    void DrawTexturedQuad(const glm::mat4& mvp, GLuint texture, const glm::vec4& colour, const glm::vec2& extent,
                          uint8_t variant);
    // The whole texture on a quad of size pixels about the NDC position, turned anticlockwise by angle degrees,
    // at NDC depth 1.
    void DrawSprite(const glm::vec2& position, const glm::vec2& size, float angle, GLuint texture,
                    const glm::vec4& colour);

    // Lines width pixels wide, dashes and gaps dash pixels long (0: solid), the pattern shifted by offset dashes.
    // Between NDC points with depth; nothing when both ends fall on one screen point.
    void DrawScreenLine(const glm::vec3& a, const glm::vec3& b, const glm::vec4& colour, float width, float dash,
                        float offset);
    // Between 2-D NDC points at depth -1.
    void DrawLine2D(const glm::vec2& a, const glm::vec2& b, const glm::vec4& colour, float width, float dash,
                    float offset);
    // Between world points, cut at the near plane; nothing when no part lies in front of it.
    void DrawLine(const glm::vec3& p, const glm::vec3& q, const glm::vec4& colour, float width, float dash,
                  float offset);
    // The twelve edges of the box, its corners carried by matrix.
    void DrawBoxLines(const sBoundingBox& box, const glm::mat4& matrix, const glm::vec4& colour, float width,
                      float dash, float offset);
    // The ground grid in z = 0 (minor lines every unit to 10, major every 10 to 100) and the three axes in red,
    // green and blue.
    void DrawGrid();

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
    // Off the GL thread, before destruction: the context's programs, meshes and queued names stay with the GL
    // context and no GL call is made. Holders of the old deletion queue find it gone and forget their names.
    void ForgetGL();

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
