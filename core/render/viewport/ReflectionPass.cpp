// The floor reflection: the scene seen by the camera mirrored in the floor plane, copied into the reflection
// target that the floor material samples.

#include "render/viewport/CoreRenderer.h"

#include "materials/MaterialRenderState.h"
#include "scene/Scene.h"

#include <QOpenGLExtraFunctions>

bool CoreRenderer::IsFloorReflected(const sCameraBlock& camera) const
{
    return camera.eye.z > 0.0f && HasSpecularLayer(GetFloorMaterial(m_pScene->GetMaterialManager()));
}

void CoreRenderer::ReflectionPass(const sRenderState& state, const sCameraBlock& camera)
{
    QOpenGLExtraFunctions* gl = m_pGL;
    const RenderTarget& sceneTarget = GetRenderTarget(eRenderTarget::Scene);
    sceneTarget.Bind();
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // The view is the inverse of the camera's world matrix, so inverse(S x world) = view x S, S its own inverse.
    const glm::mat4 mirror(glm::vec4(1.0f, 0.0f, 0.0f, 0.0f), glm::vec4(0.0f, 1.0f, 0.0f, 0.0f),
                           glm::vec4(0.0f, 0.0f, -1.0f, 0.0f), glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    sRenderState mirrored = state;
    mirrored.viewProjection = state.projectionMatrix * state.viewMatrix * mirror;
    mirrored.cameraPosition.z = -state.cameraPosition.z;
    mirrored.mirrored = true;
    gl->glFrontFace(GL_CCW);
    BackgroundPass(mirrored, camera);
    ScenePass(mirrored, camera);

    gl->glDisable(GL_DEPTH_TEST);
    // The copy replaces what the target held (the previous frame's reflection or a glow stage).
    gl->glDisable(GL_BLEND);
    GetRenderTarget(eRenderTarget::Glow1First).Bind();
    DrawTextureWith(*Program(eRendererProgram::Copy), sceneTarget.GetTexture(), glm::vec4(1.0f));
    gl->glEnable(GL_BLEND);
    gl->glEnable(GL_DEPTH_TEST);
}
