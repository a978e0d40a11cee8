// The glow of bright pixels: the chain of blurred levels made from the scene target on the first frame of an
// accumulation, and their sum added over the composite of every frame.

#include "render/viewport/CoreRenderer.h"

#include "render/GLProgram.h"
#include "render/RenderContext.h"
#include "scene/parameters/ScalarParameterImpl.h"
#include "scene/Scene.h"

#include <QOpenGLExtraFunctions>

namespace {

constexpr int GlowLevels = 4;
constexpr int GlowSteps = 5;
// Each blur stage reaches further than the last by the square root of two.
constexpr float StageGrowth = 1.4142f;

eRenderTarget GlowStage(int level, bool second)
{
    return eRenderTarget(int(eRenderTarget::Glow1First) + 2 * level + (second ? 1 : 0));
}

} // namespace

void CoreRenderer::DrawBlur(const GLProgram& program, GLuint source, const RenderTarget& into, const glm::vec2& offset,
                            float value)
{
    QOpenGLExtraFunctions* gl = m_pGL;
    const std::vector<int>& at = program.GetUniformLocations();
    into.Bind();
    gl->glUseProgram(program.GetProgram());
    m_pRenderContext->BindTexture(GL_TEXTURE0, GL_TEXTURE_2D, source, GL_LINEAR);
    gl->glUniform1i(at[0], 0);
    // Taps along x, then along y, each both ways.
    gl->glUniform4f(at[1], offset.x, 0.0f, 0.0f, offset.y);
    gl->glUniform1f(at[2], value);
    DrawUnitQuad();
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    gl->glUseProgram(0);
}

void CoreRenderer::GlowChain()
{
    const GLProgram* threshold = Program(eRendererProgram::BlurThreshold);
    const GLProgram* level = Program(eRendererProgram::BlurLevel);
    if (!threshold || !level)
        return;
    const float cut = static_cast<ScalarParameterImpl*>(m_pScene->GetGlowThresholdParameter())->GetInternalValue();
    glm::vec2 offset = m_inverseSize;
    GLuint source = GetRenderTarget(eRenderTarget::Scene).GetTexture();
    for (int step = 0; step < GlowSteps; ++step) {
        // Steps 0 and 1 both work on the first level, at logical-pixel size.
        const int onLevel = step < 2 ? 0 : step - 1;
        const RenderTarget& first = GetRenderTarget(GlowStage(onLevel, false));
        const RenderTarget& second = GetRenderTarget(GlowStage(onLevel, true));
        if (step == 0)
            DrawBlur(*threshold, source, first, offset, cut);
        else
            DrawBlur(*level, source, first, offset, 1.0f);
        DrawBlur(*level, first.GetTexture(), second, offset * StageGrowth, 1.0f);
        source = second.GetTexture();
        offset *= StageGrowth * StageGrowth;
    }
}

void CoreRenderer::AddGlow(float glowLevel)
{
    const GLProgram* program = Program(eRendererProgram::Glow);
    if (!program)
        return;
    QOpenGLExtraFunctions* gl = m_pGL;
    const std::vector<int>& at = program->GetUniformLocations();
    // Light is added; the picture's coverage stays as the composite left it.
    gl->glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
    gl->glUseProgram(program->GetProgram());
    for (int level = 0; level < GlowLevels; ++level) {
        m_pRenderContext->BindTexture(GLenum(GL_TEXTURE0 + level), GL_TEXTURE_2D,
                                      GetRenderTarget(GlowStage(level, true)).GetTexture(), GL_LINEAR);
        gl->glUniform1i(at[size_t(level)], level);
    }
    gl->glUniform1f(at[GlowLevels], glowLevel);
    DrawUnitQuad();
    for (int level = GlowLevels; level-- > 0;) {
        gl->glActiveTexture(GLenum(GL_TEXTURE0 + level));
        gl->glBindTexture(GL_TEXTURE_2D, 0);
    }
    gl->glUseProgram(0);
    gl->glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}
