// Transparent meshes and callouts, far before near within a rendering priority, with the screen copy that
// refractive materials read kept up to date between them; then the fixed-size callouts over everything.

#include "render/viewport/CoreRenderer.h"

#include "materials/MaterialRenderState.h"
#include "render/GLProgram.h"
#include "render/RenderContext.h"
#include "scene/callouts/CalloutNode.h"
#include "scene/Geometry.h"
#include "scene/MeshNode.h"

#include "SceneTypes.h"

#include <QOpenGLExtraFunctions>

#include <algorithm>
#include <cfloat>

namespace {

// Above three quarters of the screen's 4.0 one whole copy is cheaper than the pieces.
constexpr float WholeCopyArea = 3.0f;

// The box's screen rectangle (min x, min y, max x, max y) under the matrix, leaving out corners whose clip w is
// below -1; min above max when none is left.
glm::vec4 ProjectBox(const sBoundingBox& box, const glm::mat4& matrix)
{
    glm::vec2 low(FLT_MAX);
    glm::vec2 high(-FLT_MAX);
    for (int index = 0; index < 8; ++index) {
        const glm::vec3 corner((index & 1) ? box.max.x : box.min.x, (index & 2) ? box.max.y : box.min.y,
                               (index & 4) ? box.max.z : box.min.z);
        const glm::vec4 clip = matrix * glm::vec4(corner, 1.0f);
        // A corner on the camera plane has no screen position.
        if (clip.w < -1.0f || clip.w == 0.0f)
            continue;
        const glm::vec2 point = glm::vec2(clip) / clip.w;
        low = glm::min(low, point);
        high = glm::max(high, point);
    }
    return glm::vec4(low, high);
}

bool RefractsOrTints(MeshNode& mesh)
{
    for (size_t index = 0; index < mesh.GetGeometryCount(); ++index) {
        Geometry* geometry = mesh.GetGeometryImpl(index);
        if (geometry && NeedsRefractionCopy(geometry->GetMaterial()))
            return true;
    }
    return false;
}

} // namespace

void CoreRenderer::DrawTransparentObjects(sRenderState& state)
{
    auto order = [](const sDrawEntry& a, const sDrawEntry& b) {
        return a.priority != b.priority ? a.priority < b.priority : a.depth > b.depth;
    };
    std::stable_sort(m_transparent.begin(), m_transparent.end(), order);
    std::stable_sort(m_overlayCallouts.begin(), m_overlayCallouts.end(), order);
    QOpenGLExtraFunctions* gl = m_pGL;
    // Rectangles are remembered only once a copy exists: until then the next copy is whole anyway.
    bool copied = false;
    for (const sDrawEntry& entry : m_transparent) {
        if (auto* callout = dynamic_cast<CalloutNode*>(entry.node)) {
            callout->Draw(gl);
            if (copied) {
                const sCalloutScreenRect& rect = callout->GetScreenRect();
                m_refractionRects.push_back(glm::vec4(glm::vec2(rect.centre) - rect.halfExtents,
                                                      glm::vec2(rect.centre) + rect.halfExtents));
            }
            continue;
        }
        auto* mesh = static_cast<MeshNode*>(entry.node);
        const glm::mat4& model = mesh->GetWorldMatrix();
        if (m_pCurrentTarget && RefractsOrTints(*mesh))
            copied = RefreshRefractionCopy(state, !copied) || copied;
        SetFrontFace(model, state.mirrored);
        for (size_t index = 0; index < mesh->GetGeometryCount(); ++index) {
            Geometry* geometry = mesh->GetGeometryImpl(index);
            if (!geometry || !AreAllLayersTransparent(geometry->GetMaterial()))
                continue;
            state.modelMatrix = model;
            state.modelViewProjection = state.viewProjection * model;
            geometry->Draw(state);
        }
        if (copied)
            RememberRefractionRects(*mesh, state.viewProjection);
    }
    gl->glFrontFace(state.mirrored ? GL_CCW : GL_CW);
    gl->glDisable(GL_DEPTH_TEST);
    for (const sDrawEntry& entry : m_overlayCallouts)
        static_cast<CalloutNode*>(entry.node)->Draw(gl);
    gl->glEnable(GL_DEPTH_TEST);
}

void CoreRenderer::RememberRefractionRects(MeshNode& mesh, const glm::mat4& viewProjection)
{
    for (size_t index = 0; index < mesh.GetGeometryCount(); ++index) {
        Geometry* geometry = mesh.GetGeometryImpl(index);
        if (geometry && AreAllLayersTransparent(geometry->GetMaterial()))
            m_refractionRects.push_back(ProjectBox(geometry->GetBoundingBox(),
                                                   viewProjection * geometry->GetWorldMatrix()));
    }
}

bool CoreRenderer::RefreshRefractionCopy(sRenderState& state, bool whole)
{
    QOpenGLExtraFunctions* gl = m_pGL;
    const RenderTarget& current = *m_pCurrentTarget;
    RenderTarget& copy = Target(eRenderTarget::Refraction);
    if (copy.GetWidth() != current.GetWidth() || copy.GetHeight() != current.GetHeight())
        copy.Create(gl, current.GetWidth(), current.GetHeight(), GL_FLOAT, false);
    if (!copy.Exists())
        return false;
    state.refractionCopyTexture = copy.GetTexture();
    state.refractionCopySize = glm::vec2(float(copy.GetWidth()), float(copy.GetHeight()));
    copy.Bind();
    gl->glDisable(GL_BLEND);

    float area = 0.0f;
    for (glm::vec4& rect : m_refractionRects) {
        if (whole)
            break;
        rect = glm::clamp(rect, glm::vec4(-1.0f), glm::vec4(1.0f));
        area += std::max(rect.z - rect.x, 0.0f) * std::max(rect.w - rect.y, 0.0f);
        whole = area > WholeCopyArea;
    }
    if (whole) {
        DrawTextureWith(*Program(eRendererProgram::Copy), current.GetTexture(), glm::vec4(1.0f));
    } else {
        const GLProgram& program = *Program(eRendererProgram::AreaCopy);
        const std::vector<GLint>& at = program.GetUniformLocations();
        gl->glUseProgram(program.GetProgram());
        m_pRenderContext->BindTexture(GL_TEXTURE0, GL_TEXTURE_2D, current.GetTexture(), GL_NEAREST);
        gl->glUniform1i(at[2], 0);
        for (const glm::vec4& rect : m_refractionRects) {
            if (!(rect.z > rect.x && rect.w > rect.y))
                continue;
            // Half size and centre: on screen for the quad, halved and moved to [0, 1] for the texture.
            const glm::vec4 placement((rect.z - rect.x) / 2.0f, (rect.w - rect.y) / 2.0f, (rect.x + rect.z) / 2.0f,
                                      (rect.y + rect.w) / 2.0f);
            const glm::vec4 texture = placement / 2.0f + glm::vec4(0.0f, 0.0f, 0.5f, 0.5f);
            gl->glUniform4f(at[0], placement.x, placement.y, placement.z, placement.w);
            gl->glUniform4f(at[1], texture.x, texture.y, texture.z, texture.w);
            DrawUnitQuad();
        }
        gl->glBindTexture(GL_TEXTURE_2D, 0);
        gl->glUseProgram(0);
    }
    m_refractionRects.clear();
    gl->glEnable(GL_BLEND);
    current.Bind();
    return true;
}
