// The selection overlays drawn over the composite: the mask of the selected shapes, its blur and the green outline
// made from them, and the white wireframe of one geometry.

#include "render/viewport/CoreRenderer.h"

#include "render/DrawCalls.h"
#include "render/GLProgram.h"
#include "render/JointMatrices.h"
#include "render/RenderContext.h"
#include "render/viewport/ViewportInteraction.h"
#include "scene/annotations/ImageNode.h"
#include "scene/callouts/CalloutNode.h"
#include "scene/callouts/NoteNode.h"
#include "scene/Geometry.h"
#include "scene/Scene.h"

#include "ISkeleton.h"

#include <QOpenGLExtraFunctions>

#include <glm/gtc/type_ptr.hpp>

namespace {

const glm::vec4 White(1.0f);
const glm::vec4 OutlineColour(0.3f, 1.0f, 0.0f, 1.0f);
// Bytes per callout vertex: position and texture coordinate.
constexpr int CalloutVertexStride = 20;
constexpr int CalloutLabelVertices = 4;
constexpr int CalloutLeaderVertices = 6;
constexpr int MaskBlurs = 3;
// Each blur reaches further than the last by the square root of two.
constexpr float BlurGrowth = 1.4142f;
// The blurs double the mask's mean, so a thin rim around the shapes saturates.
constexpr float BlurLevel = 2.0f;

// A geometry in one flat colour through the renderer's colour program, or its skinned form for a geometry posed by
// a live skeleton: triangles, or each triangle's edges. GL thread, the geometry's chunks uploaded in this frame.
void DrawFlatGeometry(QOpenGLExtraFunctions* gl, RenderContext& context, const GLProgram* plain,
                      const GLProgram* skinned, Geometry& geometry, const glm::mat4& viewProjection,
                      const glm::vec4& colour, bool edges)
{
    // Held for the draw: the skeleton's node may replace it meanwhile only on the scene's thread, under its lock.
    const std::shared_ptr<ISkeleton> skeleton = geometry.IsSkinned() ? geometry.GetSkeletonHandle().lock() : nullptr;
    const GLProgram* program = skeleton ? skinned : plain;
    if (!program || !program->GetProgram())
        return;
    const std::vector<int>& at = program->GetUniformLocations();
    const std::vector<int>& attributes = program->GetAttributeLocations();
    const glm::mat4 mvp = viewProjection * geometry.GetWorldMatrix();
    gl->glUseProgram(program->GetProgram());
    gl->glUniformMatrix4fv(at[0], 1, GL_FALSE, glm::value_ptr(mvp));
    gl->glUniform4fv(at[1], 1, glm::value_ptr(colour));
    int joints = -1;
    int weights = -1;
    if (skeleton) {
        gl->glUniformMatrix4fv(at[2], 1, GL_FALSE, glm::value_ptr(geometry.BindMatrix()));
        UploadJointMatrices(gl, at[3], skeleton.get(), context.GetJointMatrixWarnings());
        joints = attributes[1];
        weights = attributes[2];
    }
    if (edges)
        geometry.DrawWireframe(attributes[0], joints, weights);
    else
        geometry.DrawPositionsOnly(attributes[0], joints, weights);
    gl->glUseProgram(0);
}

// The first count vertices of a callout buffer as a fan through the colour program, which is in use.
void DrawCalloutFan(QOpenGLExtraFunctions* gl, GLuint buffer, int count)
{
    gl->glBindBuffer(GL_ARRAY_BUFFER, buffer);
    gl->glEnableVertexAttribArray(0);
    gl->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, CalloutVertexStride, nullptr);
    DrawTriangleFan(gl, count);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
}

} // namespace

void CoreRenderer::DrawSelectionOutline(const sCameraBlock& camera)
{
    if (m_pScene->GetSelection().empty())
        return;
    QOpenGLExtraFunctions* gl = m_pGL;
    if (m_bTransformChanged.exchange(false))
        m_pInteraction->PlaceGizmo();
    if (m_bSelectionDirty.load())
        BuildSelectionMask(camera);
    m_pInteraction->DrawSelectionOverlays();
    gl->glEnable(GL_BLEND);
    gl->glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const RenderTarget& mask = GetRenderTarget(eRenderTarget::SelectionMask);
    const GLProgram* subtract = Program(eRendererProgram::Subtract);
    if (!mask.Exists() || !subtract)
        return;
    // The blurred mask less the mask: a rim around the selected shapes that leaves their inside free.
    gl->glDisable(GL_DEPTH_TEST);
    const std::vector<int>& at = subtract->GetUniformLocations();
    gl->glUseProgram(subtract->GetProgram());
    m_pRenderContext->BindTexture(GL_TEXTURE1, GL_TEXTURE_2D, mask.GetTexture(), GL_NEAREST);
    gl->glUniform1i(at[1], 1);
    m_pRenderContext->BindTexture(GL_TEXTURE0, GL_TEXTURE_2D,
                                  GetRenderTarget(eRenderTarget::SelectionBlurB).GetTexture(), GL_NEAREST);
    gl->glUniform1i(at[0], 0);
    gl->glUniform4fv(at[2], 1, glm::value_ptr(OutlineColour));
    DrawUnitQuad();
    gl->glActiveTexture(GL_TEXTURE1);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    gl->glUseProgram(0);
}

void CoreRenderer::BuildSelectionMask(const sCameraBlock& camera)
{
    m_bSelectionDirty.store(false);
    const RenderTarget& mask = GetRenderTarget(eRenderTarget::SelectionMask);
    const GLProgram* colour = Program(eRendererProgram::Colour);
    const GLProgram* level = Program(eRendererProgram::BlurLevel);
    if (!mask.Exists() || !colour || !level)
        return;
    QOpenGLExtraFunctions* gl = m_pGL;
    mask.Bind();
    gl->glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    gl->glDisable(GL_BLEND);
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDisable(GL_CULL_FACE);

    // The view of the composite: the mean of the jittered frames is the unjittered camera.
    sRenderState view;
    view.viewMatrix = camera.view;
    view.projectionMatrix = camera.projection;
    view.viewProjection = camera.viewProjection;
    view.viewportSize = glm::vec2(float(m_viewportSize.width()), float(m_viewportSize.height()));
    const std::vector<int>& at = colour->GetUniformLocations();
    // Selected nodes themselves leave no mask: their geometries, callouts, pictures and notes do.
    for (ISceneElement* element : m_pScene->GetSelection()) {
        if (auto* geometry = dynamic_cast<Geometry*>(element)) {
            DrawFlatGeometry(gl, *m_pRenderContext, colour, Program(eRendererProgram::SkinnedColour), *geometry,
                             camera.viewProjection, White, false);
            continue;
        }
        glm::mat4 screen(1.0f);
        if (auto* callout = dynamic_cast<CalloutNode*>(element)) {
            if (!callout->UpdateScreenRect(view, camera.viewProjection) || !callout->GetLabelBuffer())
                continue;
            screen = callout->GetScreenMatrix();
            gl->glUseProgram(colour->GetProgram());
            gl->glUniformMatrix4fv(at[0], 1, GL_FALSE, glm::value_ptr(screen));
            gl->glUniform4fv(at[1], 1, glm::value_ptr(White));
            DrawCalloutFan(gl, callout->GetLabelBuffer(), CalloutLabelVertices);
            if (!callout->GetLeaderPositions().empty() && callout->GetLeaderBuffer())
                DrawCalloutFan(gl, callout->GetLeaderBuffer(), CalloutLeaderVertices);
            gl->glUseProgram(0);
            continue;
        }
        if (auto* picture = dynamic_cast<ImageNode*>(element)) {
            if (!picture->UpdateScreenRect(m_pRenderContext.get(), camera.cameraAspect))
                continue;
            screen = picture->GetPictureMatrix();
        } else if (auto* note = dynamic_cast<NoteNode*>(element)) {
            if (!note->UpdateScreenRect(m_pRenderContext.get(), camera.cameraAspect))
                continue;
            screen = note->GetScreenMatrix();
        } else {
            continue;
        }
        gl->glUseProgram(colour->GetProgram());
        gl->glUniformMatrix4fv(at[0], 1, GL_FALSE, glm::value_ptr(screen));
        gl->glUniform4fv(at[1], 1, glm::value_ptr(White));
        DrawUnitQuad();
        gl->glUseProgram(0);
    }
    gl->glEnable(GL_CULL_FACE);

    // Mask into B, B into A, A into B: the outline reads B.
    const RenderTarget& blurA = GetRenderTarget(eRenderTarget::SelectionBlurA);
    const RenderTarget& blurB = GetRenderTarget(eRenderTarget::SelectionBlurB);
    glm::vec2 offset(1.0f / float(std::max(blurB.GetWidth(), 1)), 1.0f / float(std::max(blurB.GetHeight(), 1)));
    const RenderTarget* from = &mask;
    for (int blur = 0; blur < MaskBlurs; ++blur) {
        const RenderTarget& into = (blur % 2 == 0) ? blurB : blurA;
        DrawBlur(*level, from->GetTexture(), into, offset, BlurLevel);
        from = &into;
        offset *= BlurGrowth;
    }
    gl->glBindFramebuffer(GL_FRAMEBUFFER, GLuint(m_targetFramebuffer));
    gl->glViewport(m_targetViewport[0], m_targetViewport[1], m_targetViewport[2], m_targetViewport[3]);
}

void CoreRenderer::DrawGeometryWireframe(const IGeometry* geometry)
{
    // Drawing makes the chunks' edge buffers on first use, hence the geometry's mutable side.
    auto* drawn = const_cast<Geometry*>(dynamic_cast<const Geometry*>(geometry));
    if (!drawn || !m_pRenderContext)
        return;
    DrawFlatGeometry(m_pGL, *m_pRenderContext, Program(eRendererProgram::Colour),
                     Program(eRendererProgram::SkinnedColour), *drawn, m_pRenderContext->GetViewProjectionMatrix(),
                     White, true);
}
