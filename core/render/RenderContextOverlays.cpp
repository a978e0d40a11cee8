// The overlay drawing members of RenderContext: gizmo shapes, flat quads, sprites, lines and the ground grid.
#include "render/RenderContext.h"

#include "render/DrawCalls.h"
#include "render/GLMesh.h"
#include "render/GLProgram.h"
#include "render/MeshBuilders.h"

#include "geometry/BoundingBox.h"

#include <QOpenGLExtraFunctions>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cmath>
#include <cstddef>

namespace {

// The uniforms every overlay program lists first.
constexpr size_t MvpUniform = 0;
// Indices into GetUniformLocations(), valid only while the overlay programs list their uniforms in
// this order.
constexpr size_t ColourUniform = 1;
// The textured gizmo's and the line program's own.
constexpr size_t TextureTransformUniform = 2;
constexpr size_t TextureUniform = 3;
// Shares index 2 with the texture transform because they belong to different programs; BeginFlat
// sets only 0 and 1.
constexpr size_t DashUniform = 2;

constexpr int QuadVertexCount = 4;
constexpr int LineQuadIndexCount = 6;

const glm::vec4 MinorGridColour(0.75f, 0.75f, 0.75f, 1.0f);
const glm::vec4 MajorGridColour(0.5f, 0.5f, 0.5f, 1.0f);

// Uses the program and points its position attribute at the mesh's vertices; false, with nothing bound, for a
// program that failed to build (a compatibility context would otherwise draw through the fixed pipeline).
bool BeginFlat(QOpenGLFunctions* gl, const GLProgram& program, const GLMesh& mesh, const glm::mat4& mvp,
               const glm::vec4& colour)
{
    if (!program.GetProgram())
        return false;
    const std::vector<int>& uniforms = program.GetUniformLocations();
    // glUniform calls act on the program in use, so this comes before the uniforms below and those
    // the callers add.
    gl->glUseProgram(program.GetProgram());
    gl->glBindBuffer(GL_ARRAY_BUFFER, mesh.GetVertexBuffer());
    PointVertexAttribute(gl, program.GetAttributeLocations()[0], 3, int(sizeof(sOverlayVertex)), 0, true);
    gl->glUniformMatrix4fv(uniforms[MvpUniform], 1, GL_FALSE, glm::value_ptr(mvp));
    gl->glUniform4fv(uniforms[ColourUniform], 1, glm::value_ptr(colour));
    return true;
}

// Undoes BeginFlat, and also the index buffer that DrawScreenLine binds on top of it. Needed only
// after BeginFlat returned true.
void EndFlat(QOpenGLFunctions* gl)
{
    gl->glUseProgram(0);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

} // namespace

// Builds a frame with x along direction and the other two columns across it. With a unit direction
// and a unit perpendicular, each column has length scale: direction (1, 0, 0), e (0, 1, 0) and
// scale 2 give (2, 0, 0), (0, 2, 0) and (0, 0, 2). The cross product takes its scale from axis and
// is not scaled again.
glm::mat4 MakeFrameMatrix(const glm::vec3& position, const glm::vec3& direction, float scale)
{
    const glm::vec3 axis = scale * direction;
    const glm::vec3 e = GetPerpendicular(direction);
    return glm::mat4(glm::vec4(axis, 0.0f), glm::vec4(scale * e, 0.0f), glm::vec4(glm::cross(axis, e), 0.0f),
                     glm::vec4(position, 1.0f));
}

void RenderContext::DrawArrow(const glm::vec3& position, const glm::vec3& direction, float length,
                              const glm::vec4& colour)
{
    GetMesh(eOverlayMesh::Arrow)
        .Draw(MakeFrameMatrix(position, direction, length), m_viewProjection, GetProgram(eOverlayProgram::Object),
              colour);
}

void RenderContext::DrawCylinder(const glm::vec3& position, const glm::vec3& direction, float length, float radius,
                                 const glm::vec4& colour)
{
    glm::mat4 model = MakeFrameMatrix(position, direction, length);
    // The cross columns still carry length from the frame; the ratio swaps it for radius. Length 4
    // and radius 1 give 0.25, so columns 4 long become 1 long and x stays 4. length divides here,
    // so it must not be 0.
    model[1] *= radius / length;
    model[2] *= radius / length;
    GetMesh(eOverlayMesh::Cylinder).Draw(model, m_viewProjection, GetProgram(eOverlayProgram::Object), colour);
}

void RenderContext::DrawSphere(const glm::vec3& centre, float radius, const glm::vec4& colour)
{
    const glm::mat4 model = glm::scale(glm::translate(glm::mat4(1.0f), centre), glm::vec3(radius));
    GetMesh(eOverlayMesh::Sphere).Draw(model, m_viewProjection, GetProgram(eOverlayProgram::Object), colour);
}

void RenderContext::DrawBox(const sBoundingBox& box, const glm::mat4& model, const glm::vec4& colour)
{
    // Subtracting an empty box's corners would overflow at the float limits, so its size is set to
    // 0 and the cube collapses to a point.
    const glm::vec3 size = IsEmpty(box) ? glm::vec3(0.0f) : box.max - box.min;
    // Halved before adding: the empty box's corners are at the float limits.
    const glm::vec3 centre = box.min * 0.5f + box.max * 0.5f;
    // Half sizes suit a cube reaching from -1 to 1: a box from (0, 0, 0) to (4, 2, 2) gets centre
    // (2, 1, 1) and scale (2, 1, 1), still in the model's axes.
    const glm::mat4 boxModel = glm::scale(glm::translate(model, centre), size * 0.5f);
    GetMesh(eOverlayMesh::Cube).Draw(boxModel, m_viewProjection, GetProgram(eOverlayProgram::Object), colour);
}

void RenderContext::DrawDiamond(const glm::vec3& from, const glm::vec3& to, const glm::vec4& colour)
{
    const glm::vec3 axis = to - from;
    const float length = glm::length(axis);
    // No direction to lay the pyramids along.
    if (!(length > 0.0f))
        return;
    const glm::vec3 e = GetPerpendicular(axis);
    // The x column is the whole span, so x = 0 lands on from and x = 1 on to. The cross product is
    // length times as long as e, and the division makes both cross columns equal: axis (5, 0, 0)
    // and e (0, 1, 0) give (0, 0, 5), then (0, 0, 1).
    const glm::mat4 model(glm::vec4(axis, 0.0f), glm::vec4(e, 0.0f), glm::vec4(glm::cross(axis, e) / length, 0.0f),
                          glm::vec4(from, 1.0f));
    GetMesh(eOverlayMesh::Diamond).Draw(model, m_viewProjection, GetProgram(eOverlayProgram::Object), colour);
}

// The three meshes share one frame so that they stay aligned. Culling is on at the end whatever it
// was before, so a caller that had it off must turn it off again.
void RenderContext::DrawRotationRing(const glm::vec3& position, const glm::vec3& axis, float scale,
                                     const glm::vec4& ringColour, const glm::vec4& fillColour)
{
    const glm::mat4 model = MakeFrameMatrix(position, axis, scale);
    const GLProgram& object = GetProgram(eOverlayProgram::Object);
    GetMesh(eOverlayMesh::RingTorus).Draw(model, m_viewProjection, object, ringColour);
    GetMesh(eOverlayMesh::InnerRingTorus).Draw(model, m_viewProjection, object, ringColour);
    // The fill is seen from both sides.
    SetFaceCullingEnabled(m_pFunctions, false);
    GetMesh(eOverlayMesh::RingFill).Draw(model, m_viewProjection, GetProgram(eOverlayProgram::Gizmo), fillColour);
    SetFaceCullingEnabled(m_pFunctions, true);
}

void RenderContext::DrawQuad(const glm::mat4& mvp, const glm::vec4& colour)
{
    if (!BeginFlat(m_pFunctions, GetProgram(eOverlayProgram::Gizmo), GetMesh(eOverlayMesh::Quad), mvp, colour))
        return;
    DrawTriangleFan(m_pFunctions, QuadVertexCount);
    EndFlat(m_pFunctions);
}

void RenderContext::DrawRect2D(const glm::vec2& a, const glm::vec2& b, const glm::vec4& colour)
{
    // Maps the quad's -1 to 1 onto a to b in normalised device coordinates: a (0, 0) and b (1,
    // 0.5) give half sizes 0.5 and 0.25 round centre (0.5, 0.25), so corner (1, 1) lands on b. The
    // zero third column drops the mesh's own z.
    const glm::mat4 mvp(glm::vec4((b.x - a.x) * 0.5f, 0.0f, 0.0f, 0.0f),
                        glm::vec4(0.0f, (b.y - a.y) * 0.5f, 0.0f, 0.0f), glm::vec4(0.0f),
                        glm::vec4((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, -1.0f, 1.0f));
    DrawQuad(mvp, colour);
}

void RenderContext::DrawParallelogram(const glm::vec3& origin, const glm::vec3& u, const glm::vec3& v,
                                      const glm::vec4& colour)
{
    // Corner (-1, -1) lands on origin and (1, 1) on origin + u + v; u and v need not be at right
    // angles.
    const glm::mat4 model(glm::vec4(u * 0.5f, 0.0f), glm::vec4(v * 0.5f, 0.0f), glm::vec4(0.0f),
                          glm::vec4(origin + u * 0.5f + v * 0.5f, 1.0f));
    DrawQuad(m_viewProjection * model, colour);
}

void RenderContext::DrawTexturedQuad(const glm::mat4& mvp, GLuint texture, const glm::vec4& colour,
                                     const glm::vec2& extent, uint8_t variant)
{
    const GLProgram& program =
        GetProgram(variant == 1 ? eOverlayProgram::TexturedGizmoSRGB : eOverlayProgram::TexturedGizmo);
    if (!BeginFlat(m_pFunctions, program, GetMesh(eOverlayMesh::Quad), mvp, colour))
        return;
    const std::vector<int>& uniforms = program.GetUniformLocations();
    // Corner (-1, 1) samples (0, 0) and (1, -1) samples extent: the texture's first row is at the top.
    const glm::vec4 transform(extent.x * 0.5f, -extent.y * 0.5f, extent.x * 0.5f, extent.y * 0.5f);
    m_pFunctions->glUniform4fv(uniforms[TextureTransformUniform], 1, glm::value_ptr(transform));
    // The sampler takes a texture unit, not a texture name; unit 0 is then made active so that the
    // bind reaches it.
    m_pFunctions->glUniform1i(uniforms[TextureUniform], 0);
    m_pFunctions->glActiveTexture(GL_TEXTURE0);
    m_pFunctions->glBindTexture(GL_TEXTURE_2D, texture);
    DrawTriangleFan(m_pFunctions, QuadVertexCount);
    m_pFunctions->glBindTexture(GL_TEXTURE_2D, 0);
    EndFlat(m_pFunctions);
}

void RenderContext::DrawSprite(const glm::vec2& position, const glm::vec2& size, float angle, GLuint texture,
                               const glm::vec4& colour)
{
    const float alpha = angle * 0.017453292f;
    const float c = std::cos(alpha);
    const float s = std::sin(alpha);
    // The quad and the viewport both span 2 device units, so the factors of 2 cancel. With an
    // inverse size of 1/800, a width of 100 gives 0.125; the quad covers 0.25 of 2 units, which is
    // 100 pixels.
    const float x = size.x * m_inverseViewportSize[0];
    const float y = size.y * m_inverseViewportSize[1];
    const glm::mat4 mvp(glm::vec4(x * c, y * s, 0.0f, 0.0f), glm::vec4(-x * s, y * c, 0.0f, 0.0f),
                        glm::vec4(0.0f, 0.0f, 1.0f, 0.0f), glm::vec4(position, 0.0f, 1.0f));
    DrawTexturedQuad(mvp, texture, colour, glm::vec2(1.0f), 0);
}

void RenderContext::DrawScreenLine(const glm::vec3& a, const glm::vec3& b, const glm::vec4& colour, float width,
                                   float dash, float offset)
{
    const float w = m_viewportSize[0];
    const float h = m_viewportSize[1];
    // Twice the pixel offsets of b from a, turned a quarter: (m, l) runs across the line.
    const float l = -(b.x - a.x) * w;
    const float m = (b.y - a.y) * h;
    const float r = std::sqrt(l * l + m * m);
    // Ends on one screen point have no direction to widen across; an empty viewport shows nothing.
    if (!(r > 0.0f) || !(w > 0.0f) || !(h > 0.0f))
        return;
    // The x column runs from a to b, depth included; the y column is half the width across the
    // line, in device units. In an 800 by 600 viewport, a (0, 0), b (1, 0) and width 2 give l
    // -800, m 0, r 800 and a y column of (0, -2/600), which is one pixel.
    const glm::mat4 mvp(glm::vec4(b - a, 0.0f), glm::vec4(width * m / (w * r), width * l / (h * r), 0.0f, 0.0f),
                        glm::vec4(0.0f), glm::vec4(a, 1.0f));
    const GLProgram& program = GetProgram(eOverlayProgram::Line);
    const GLMesh& quad = GetMesh(eOverlayMesh::LineQuad);
    if (!BeginFlat(m_pFunctions, program, quad, mvp, colour))
        return;
    // r is twice the length in pixels: r / 4 / dash periods of two dash lengths each.
    const glm::vec2 pattern(dash > 0.0f ? r * 0.25f / dash : 0.0f, offset * 0.5f);
    // For r 800 and dash 10 the line is 400 pixels long and holds 20 periods of 20 pixels. A dash
    // of 0 or less gives 0 periods and skips the division.
    m_pFunctions->glUniform2fv(program.GetUniformLocations()[DashUniform], 1, glm::value_ptr(pattern));
    m_pFunctions->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quad.GetIndexBuffer());
    m_pFunctions->glDrawElements(GL_TRIANGLES, LineQuadIndexCount, GL_UNSIGNED_SHORT, nullptr);
    EndFlat(m_pFunctions);
}

void RenderContext::DrawLine2D(const glm::vec2& a, const glm::vec2& b, const glm::vec4& colour, float width, float dash,
                               float offset)
{
    DrawScreenLine(glm::vec3(a, -1.0f), glm::vec3(b, -1.0f), colour, width, dash, offset);
}

void RenderContext::DrawLine(const glm::vec3& p, const glm::vec3& q, const glm::vec4& colour, float width, float dash,
                             float offset)
{
    // Eye-space depth offset by the near distance: below 0 in front of the near plane.
    const glm::vec4 depthRow(m_view[0][2], m_view[1][2], m_view[2][2], m_view[3][2]);
    // glm indexes columns first, so depthRow is the view matrix's third row and the dot product is
    // the eye-space z, negative ahead of the camera. With a near distance of 0.1, z -5 gives -4.9
    // and z 2 gives 2.1.
    const float fp = glm::dot(depthRow, glm::vec4(p, 1.0f)) + m_nearDistance;
    const float fq = glm::dot(depthRow, glm::vec4(q, 1.0f)) + m_nearDistance;
    const bool pInFront = fp < 0.0f;
    const bool qInFront = fq < 0.0f;
    // Behind the camera, projection would turn the line inside out.
    if (!pInFront && !qInFront)
        return;
    glm::vec3 start = p;
    glm::vec3 end = q;
    if (pInFront != qInFront) {
        // The signs differ here, so the divisor is not 0. From -4.9 and 2.1, t is -4.9 / -7 = 0.7,
        // and z becomes -5 * 0.3 + 2 * 0.7 = -0.1, right on the near plane.
        const float t = fp / (fp - fq);
        (pInFront ? end : start) = p * (1.0f - t) + q * t;
    }
    const glm::vec4 a = m_viewProjection * glm::vec4(start, 1.0f);
    const glm::vec4 b = m_viewProjection * glm::vec4(end, 1.0f);
    // The division by w waits until after the clipping, since in a perspective view w is 0 or
    // negative at or behind the eye.
    DrawScreenLine(glm::vec3(a) / a.w, glm::vec3(b) / b.w, colour, width, dash, offset);
}

void RenderContext::DrawBoxLines(const sBoundingBox& box, const glm::mat4& matrix, const glm::vec4& colour, float width,
                                 float dash, float offset)
{
    glm::vec3 corners[8];
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i pick max over min for x, y and z: corner 5, binary 101, is max x,
        // min y, max z.
        const glm::vec3 corner((i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                               (i & 4) ? box.max.z : box.min.z);
        corners[i] = glm::vec3(matrix * glm::vec4(corner, 1.0f));
    }
    // The two corners of a pair differ in one bit, so they lie along one axis; each axis has four
    // pairs.
    static const int Edges[12][2] = {{0, 1}, {2, 3}, {0, 2}, {1, 3}, {4, 5}, {6, 7},
                                     {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const auto& edge : Edges)
        DrawLine(corners[edge[0]], corners[edge[1]], colour, width, dash, offset);
}

void RenderContext::DrawGrid()
{
    const auto line = [this](const glm::vec3& from, const glm::vec3& to, const glm::vec4& colour) {
        DrawLine(from, to, colour, 1.0f, 0.0f, 0.0f);
    };
    // Each step draws four lines: for 3, minor ones at x = 3 and y = 3 reaching 10 either way, and
    // major ones at 30 reaching 100. 0 is left to the axes drawn below.
    for (int i = -9; i <= 9; ++i) {
        if (i == 0)
            continue;
        const float minor = float(i);
        const float major = 10.0f * minor;
        line({minor, -10.0f, 0.0f}, {minor, 10.0f, 0.0f}, MinorGridColour);
        line({-10.0f, minor, 0.0f}, {10.0f, minor, 0.0f}, MinorGridColour);
        line({major, -100.0f, 0.0f}, {major, 100.0f, 0.0f}, MajorGridColour);
        line({-100.0f, major, 0.0f}, {100.0f, major, 0.0f}, MajorGridColour);
    }
    // The loop's major lines stop at 90, so the border at 100 is drawn apart.
    line({100.0f, 100.0f, 0.0f}, {100.0f, -100.0f, 0.0f}, MajorGridColour);
    line({100.0f, 100.0f, 0.0f}, {-100.0f, 100.0f, 0.0f}, MajorGridColour);
    line({-100.0f, -100.0f, 0.0f}, {100.0f, -100.0f, 0.0f}, MajorGridColour);
    line({-100.0f, -100.0f, 0.0f}, {-100.0f, 100.0f, 0.0f}, MajorGridColour);
    const glm::vec3 origin(0.0f);
    line(origin, {100.0f, 0.0f, 0.0f}, glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
    line(origin, {0.0f, 100.0f, 0.0f}, glm::vec4(0.0f, 1.0f, 0.0f, 1.0f));
    line(origin, {0.0f, 0.0f, 100.0f}, glm::vec4(0.0f, 0.0f, 1.0f, 1.0f));
    line(origin, {-100.0f, 0.0f, 0.0f}, MajorGridColour);
    line(origin, {0.0f, -100.0f, 0.0f}, MajorGridColour);
    line(origin, {0.0f, 0.0f, -100.0f}, MajorGridColour);
}
