#include "render/MaterialProgram.h"

#include "render/CompileShaderProgram.h"
#include "render/DrawCalls.h"
#include "render/DrawChunk.h"
#include "render/RenderContext.h"

#include "Loggers.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

#include <glm/gtc/type_ptr.hpp>

#include <cstdint>

namespace {

// In eAttribute order.
const char* const AttributeNames[MaterialProgram::AttributeCount] = {"aP",   "aN",   "aT",  "aB", "aTC0",
                                                                     "aTC1", "aTC3", "aJI", "aJW"};

// In eUniform order.
const char* const UniformNames[MaterialProgram::UniformCount] = {
    "uMVPM", "uMM",  "uNM",  "uCP",   "uFN",  "uISS", "uEnC",  "uEnT",  "uDEnT", "uNoT",  "uMT",  "uMTM", "uEC",
    "uET",   "uETM", "uDC",  "uDT",   "uDTM", "uRC",  "uRT",   "uRTM",  "uTC",   "uTT",   "uTTM", "uRoL", "uRoT",
    "uRoTM", "uBL",  "uNmT", "uNmTM", "uAL",  "uAA",  "uAT",   "uATM",  "uAAT",  "uAATM", "uRfT", "uThT", "uThTM",
    "uClP",  "uFRT", "uFRM", "uFST",  "uFSM", "uEta", "uRfrT", "uRfrM", "uLMT",  "uGBT",  "uSM"};

} // namespace

MaterialProgram::MaterialProgram(RenderContext* context, GLuint program) : m_pContext(context), m_program(program)
{
    QOpenGLExtraFunctions* gl = context && program ? context->GetFunctions() : nullptr;
    // A name the variant does not use is -1 without an error; only a GL error is worth a line.
    for (int uniform = 0; uniform < UniformCount; ++uniform) {
        m_uniforms[uniform] = gl ? gl->glGetUniformLocation(program, UniformNames[uniform]) : -1;
        if (gl && gl->glGetError() != GL_NO_ERROR)
            LogError() << QStringLiteral("Could not get uniform location for %1").arg(UniformNames[uniform]);
    }
    for (int attribute = 0; attribute < AttributeCount; ++attribute) {
        m_attributes[attribute] = gl ? gl->glGetAttribLocation(program, AttributeNames[attribute]) : -1;
        if (gl && gl->glGetError() != GL_NO_ERROR)
            LogError() << QStringLiteral("Could not get attribute location for %1").arg(AttributeNames[attribute]);
    }
}

std::unique_ptr<MaterialProgram> MaterialProgram::Build(RenderContext* context, uint64_t mask)
{
    QOpenGLExtraFunctions* gl = context->GetFunctions();
    const QOpenGLContext* current = QOpenGLContext::currentContext();
    const QString defines = MakeMaterialDefines(mask, current && current->isOpenGLES());
    GLuint program = CompileShaderProgram(gl, QStringLiteral("material"), defines);
    if (program && !gl->glIsProgram(program))
        program = 0;
    const QString names = GetProgramFeatureNames(mask);
    if (program)
        LogInformation() << QStringLiteral("Compile shader program[%1] %2 successfully done").arg(program).arg(names);
    else
        LogError() << QStringLiteral("Failed to compile shader program %1").arg(names);
    std::unique_ptr<MaterialProgram> variant(new MaterialProgram(context, program));
    variant->m_mask = mask;
    return variant;
}

MaterialProgram::~MaterialProgram()
{
    if (m_pContext)
        m_pContext->DeleteProgramLater(m_program);
}

GLuint MaterialProgram::GetProgram() const
{
    return m_program;
}

bool MaterialProgram::Begin(const sRenderState&, const sLayerProgramInputs&)
{
    QOpenGLExtraFunctions* gl = m_pContext ? m_pContext->GetFunctions() : nullptr;
    if (!gl || !gl->glIsProgram(m_program))
        return false;
    gl->glUseProgram(m_program);
    return true;
}

bool MaterialProgram::BeginSimple(const glm::mat4& modelViewProjection, const sMaterialTexture& texture,
                                  const glm::vec4& color)
{
    QOpenGLExtraFunctions* gl = m_pContext ? m_pContext->GetFunctions() : nullptr;
    if (!gl || !gl->glIsProgram(m_program))
        return false;
    gl->glUseProgram(m_program);
    m_iTextureUnitCount = 0;
    BindMaterialTexture(UniformDiffuseTexture, texture);
    if (m_uniforms[UniformModelViewProjection] >= 0)
        gl->glUniformMatrix4fv(m_uniforms[UniformModelViewProjection], 1, GL_FALSE,
                               glm::value_ptr(modelViewProjection));
    if (m_uniforms[UniformDiffuseColor] >= 0)
        gl->glUniform4fv(m_uniforms[UniformDiffuseColor], 1, glm::value_ptr(color));
    return true;
}

bool MaterialProgram::BindMaterialTexture(eUniform sampler, const sMaterialTexture& texture)
{
    const GLint location = m_uniforms[sampler];
    if (location < 0 || texture.sampling.texture == 0 || m_iTextureUnitCount >= MaxTextureUnits)
        return false;
    QOpenGLExtraFunctions* gl = m_pContext->GetFunctions();
    const int transformUniform = sampler + 1;
    if (transformUniform < UniformCount && m_uniforms[transformUniform] >= 0) {
        const float* m = texture.transform;
        // The shader takes dot(uv, row.xy) + row.z; the second row flips v, since pictures are uploaded first row
        // first and so lie upside down in GL's texture space.
        const float rows[6] = {m[0], m[1], m[2], -m[3], -m[4], 1.0f - m[5]};
        gl->glUniform3fv(m_uniforms[transformUniform], 2, rows);
    }
    const int unit = m_iTextureUnitCount++;
    gl->glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    ApplyTextureSampling(gl, texture.sampling);
    m_unitTargets[unit] = GL_TEXTURE_2D;
    gl->glUniform1i(location, unit);
    return true;
}

void MaterialProgram::SetGeometryAttributes(const sDrawChunk& chunk)
{
    QOpenGLExtraFunctions* gl = m_pContext->GetFunctions();
    const uint64_t count = chunk.vertices.size();
    // A stream the chunk lacks is not read: its attribute keeps a constant value instead of reading whatever
    // lies at its offset, possibly past the end of the buffer.
    const auto point = [gl, this](eAttribute attribute, int size, int stride, uint64_t offset, bool present) {
        PointVertexAttribute(gl, m_attributes[attribute], size, stride, offset, present);
    };
    const uint64_t skinOffset = chunk.GetSkinStreamOffset();
    const bool skinned = chunk.HasSkinStream();
    point(AttributePosition, 3, 24, 0, true);
    point(AttributeNormal, 3, 24, 12, true);
    point(AttributeTangent, 3, 12, 24 * count, true);
    point(AttributeBitangent, 3, 12, 36 * count, true);
    point(AttributeTexCoord0, 2, 8, chunk.GetUvStreamOffset(0), chunk.HasUvStream(0));
    point(AttributeTexCoord1, 2, 8, chunk.GetUvStreamOffset(1), chunk.HasUvStream(1));
    point(AttributeTexCoord3, 2, 8, chunk.GetUvStreamOffset(3), chunk.HasUvStream(3));
    point(AttributeJoints, 4, 32, skinOffset, skinned);
    point(AttributeWeights, 4, 32, skinOffset + 16, skinned);
}

void MaterialProgram::SetSimpleAttributes(int stride)
{
    QOpenGLExtraFunctions* gl = m_pContext->GetFunctions();
    const auto point = [gl, stride, this](eAttribute attribute, int size, uint64_t offset) {
        PointVertexAttribute(gl, m_attributes[attribute], size, stride, offset, true);
    };
    point(AttributePosition, 3, 0);
    point(AttributeTexCoord0, 2, 12);
}

void MaterialProgram::End()
{
    QOpenGLExtraFunctions* gl = m_pContext->GetFunctions();
    for (GLint location : m_attributes) {
        if (location >= 0)
            gl->glDisableVertexAttribArray(static_cast<GLuint>(location));
    }
    gl->glUseProgram(0);
    while (m_iTextureUnitCount > 0) {
        const int unit = --m_iTextureUnitCount;
        gl->glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        gl->glBindTexture(m_unitTargets[unit], 0);
    }
}
