// The scene pass of a frame: collection of the visible nodes into the draw lists, the screen pictures, the floor,
// the grid and the opaque meshes. Transparent objects are drawn by TransparentPass.cpp.

#include "render/viewport/CoreRenderer.h"

#include "geometry/BoxMinDepth.h"
#include "materials/MaterialRenderState.h"
#include "render/DrawCalls.h"
#include "render/GeometricTests.h"
#include "render/GLMesh.h"
#include "render/MaterialProgram.h"
#include "render/RenderContext.h"
#include "render/viewport/ViewportInteraction.h"
#include "scene/annotations/ImageNode.h"
#include "scene/callouts/CalloutNode.h"
#include "scene/callouts/NoteNode.h"
#include "scene/Geometry.h"
#include "scene/MeshNode.h"
#include "scene/Scene.h"

#include "IBooleanParameter.h"
#include "IIntegerParameter.h"

#include <QOpenGLExtraFunctions>

#include <algorithm>

// Runs one scene pass in a fixed order: back pictures, floor, opaque meshes, transparent objects,
// front pictures. The lists are members reused from pass to pass, so all are emptied before
// Collect fills them. DrawOpaqueMeshes must come before DrawTransparentObjects because it adds the
// transparent meshes to m_transparent.
void CoreRenderer::ScenePass(sRenderState& state, const sCameraBlock& camera)
{
    QOpenGLExtraFunctions* gl = m_pGL;
    gl->glEnable(GL_BLEND);
    m_meshes.clear();
    m_transparent.clear();
    m_overlayCallouts.clear();
    m_frontPictures.clear();
    m_backPictures.clear();
    m_refractionRects.clear();
    Collect(m_pScene->GetRoot(), state);

    DrawScreenPictures(m_backPictures, camera);
    // A mirrored pass draws no floor. Its picture lists are empty too, as Collect gathers only
    // meshes then.
    if (!state.mirrored) {
        DrawFloor(state, camera);
        if (m_pInteraction->IsDragged() && !m_pInteraction->HasSingleManipulatedElement() && !m_bOffscreen.load() &&
            m_mode == int(eRendererMode::DocumentViewport)) {
            // The grid comes with the overlay toolbox's DrawGrid.
        }
    }
    DrawOpaqueMeshes(state);
    DrawTransparentObjects(state);
    DrawScreenPictures(m_frontPictures, camera);
    // A mirrored pass leaves GL_CCW behind, so the unmirrored winding is set again here.
    gl->glFrontFace(GL_CW);
}

void CoreRenderer::Collect(Node& node, const sRenderState& state)
{
    // Hiding a node hides its whole subtree, because the return comes before the children are
    // visited.
    if (!node.GetVisibilityParameter()->GetValue())
        return;
    if (auto* mesh = dynamic_cast<MeshNode*>(&node)) {
        const glm::mat4 mvp = state.viewProjection * mesh->GetWorldMatrix();
        // The box test drops only this mesh: its children are still visited below. The depth stays
        // 0 here, and DrawOpaqueMeshes works one out if the mesh turns out to have transparent
        // geometry.
        if (IsBoxVisible(mesh->GetGeometryBoundingBox(), mvp))
            m_meshes.push_back({mesh, mvp, mesh->GetRenderingPriorityParameter()->GetValue(), 0.0f});
    } else if (!state.mirrored) {
        if (auto* callout = dynamic_cast<CalloutNode*>(&node)) {
            if (callout->UpdateScreenRect(state, state.viewProjection)) {
                // The depth comes from the rectangle that UpdateScreenRect has just refreshed.
                // Fixed-size callouts go to the overlay list, the others are sorted by depth among
                // the transparent meshes.
                const sDrawEntry entry{callout, glm::mat4(1.0f), callout->GetRenderingPriorityParameter()->GetValue(),
                                       callout->GetScreenRect().depth};
                (callout->GetFixedSizeParameter()->GetValue() ? m_overlayCallouts : m_transparent).push_back(entry);
            }
        } else if (auto* picture = dynamic_cast<ImageNode*>(&node)) {
            const sDrawEntry entry{picture, glm::mat4(1.0f), picture->GetRenderingPriorityParameter()->GetValue(),
                                   0.0f};
            (picture->GetSendToBackParameter()->GetValue() ? m_backPictures : m_frontPictures).push_back(entry);
        } else if (auto* note = dynamic_cast<NoteNode*>(&node)) {
            m_frontPictures.push_back({note, glm::mat4(1.0f), note->GetRenderingPriorityParameter()->GetValue(), 0.0f});
        }
    }
    for (Node* child : node.GetChildren())
        Collect(*child, state);
}

void CoreRenderer::DrawScreenPictures(std::vector<sDrawEntry>& list, const sCameraBlock& camera)
{
    if (list.empty())
        return;
    // Lower priorities are drawn first and end up beneath. The stable sort keeps tree order among
    // equals: priorities 2, 1, 1 become 1, 1, 2 with the two 1s as collected.
    std::stable_sort(list.begin(), list.end(),
                     [](const sDrawEntry& a, const sDrawEntry& b) { return a.priority < b.priority; });
    m_pGL->glDisable(GL_DEPTH_TEST);
    for (const sDrawEntry& entry : list) {
        if (auto* picture = dynamic_cast<ImageNode*>(entry.node))
            picture->Draw(m_pRenderContext.get(), camera.cameraAspect);
        else if (auto* note = dynamic_cast<NoteNode*>(entry.node))
            note->Draw(m_pRenderContext.get(), camera.cameraAspect);
    }
    m_pGL->glEnable(GL_DEPTH_TEST);
}

void CoreRenderer::DrawFloor(sRenderState& state, const sCameraBlock& camera)
{
    // The floor lies in the plane z = 0 and is skipped when the eye is in or below it.
    if (!m_pScene->GetFloorEnabledParameter()->GetValue() || camera.eye.z <= 0.0f)
        return;
    IMaterial* floor = GetFloorMaterial(m_pScene->GetMaterialManager());
    if (!floor)
        return;
    QOpenGLExtraFunctions* gl = m_pGL;
    // With the depth test off the floor also writes no depth, so the meshes drawn later cover it.
    gl->glDisable(GL_DEPTH_TEST);
    // Scales the quad to the far distance, flattens it and centres it beneath the eye, so the
    // floor moves along with the camera. With the eye at (3, 4, 2) and a far distance of 100, the
    // quad point (1, 1) lands at (103, 104, 0).
    glm::mat4 model(1.0f);
    model[0][0] = camera.farDistance;
    model[1][1] = camera.farDistance;
    model[2][2] = 0.0f;
    model[3] = glm::vec4(camera.eye.x, camera.eye.y, 0.0f, 1.0f);
    state.modelMatrix = model;
    state.modelViewProjection = state.viewProjection * model;
    const GLMesh& quad = m_pRenderContext->GetMesh(eOverlayMesh::Quad);
    // Goes from the last layer to layer 0. The test precedes the decrement, so three layers give
    // 2, 1, 0 and none skips the loop without wrapping the unsigned index.
    for (size_t index = GetRenderingLayerCount(floor); index-- > 0;) {
        MaterialLayerImpl* layer = GetRenderingLayer(floor, index);
        MaterialProgram* program = GetLayerProgram(layer, m_pRenderContext.get());
        gl->glBindBuffer(GL_ARRAY_BUFFER, quad.GetVertexBuffer());
        if (BeginLayerProgram(program, state, layer)) {
            program->SetSimpleAttributes(24);
            DrawTriangleFan(gl, 4);
            program->End();
        }
        gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    gl->glEnable(GL_DEPTH_TEST);
}

void CoreRenderer::DrawOpaqueMeshes(sRenderState& state)
{
    QOpenGLExtraFunctions* gl = m_pGL;
    gl->glEnable(GL_DEPTH_TEST);
    for (const sDrawEntry& entry : m_meshes) {
        auto* mesh = static_cast<MeshNode*>(entry.node);
        const glm::mat4& model = mesh->GetWorldMatrix();
        SetFrontFace(model, state.mirrored);
        bool transparentEntered = false;
        for (size_t index = 0; index < mesh->GetGeometryCount(); ++index) {
            Geometry* geometry = mesh->GetGeometryImpl(index);
            if (!geometry)
                continue;
            // A mesh may mix both kinds. Its other geometries are drawn now, while the mesh enters
            // m_transparent once, however many transparent ones it has; DrawTransparentObjects
            // walks its geometries again and draws just those.
            if (AreAllLayersTransparent(geometry->GetMaterial())) {
                if (!transparentEntered) {
                    const sBoundingBox& box = mesh->GetGeometryBoundingBox();
                    m_transparent.push_back({mesh, entry.mvp, entry.priority,
                                             BoxMinDepth(box.min, box.max, entry.mvp)});
                    transparentEntered = true;
                }
                continue;
            }
            state.modelMatrix = model;
            state.modelViewProjection = entry.mvp;
            geometry->Draw(state);
        }
    }
    gl->glFrontFace(state.mirrored ? GL_CCW : GL_CW);
}

void CoreRenderer::SetFrontFace(const glm::mat4& model, bool mirrored)
{
    // A negative determinant means the matrix mirrors the mesh and reverses its triangles'
    // winding, as a scale of (-1, 1, 1) does.
    const bool mirroring = glm::determinant(glm::mat3(model)) < 0.0f;
    // Two mirrorings cancel out: a mirrored mesh in a mirrored pass gets GL_CW again, and just one
    // of the two gives GL_CCW.
    m_pGL->glFrontFace(mirroring != mirrored ? GL_CCW : GL_CW);
}
