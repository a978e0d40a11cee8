#include "render/MaterialProgram.h"

#include "render/RenderContext.h"
#include "render/DrawChunk.h"

#include <QOpenGLExtraFunctions>

#include <cstdint>

namespace {

// In eAttribute order.
const char* const AttributeNames[MaterialProgram::AttributeCount] = {"aP",   "aN",   "aT",  "aB", "aTC0",
                                                                     "aTC1", "aTC3", "aJI", "aJW"};

const void* ByteOffset(uint64_t offset)
{
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(offset));
}

} // namespace

MaterialProgram::MaterialProgram(RenderContext* context, GLuint program) : m_pContext(context), m_program(program)
{
    QOpenGLExtraFunctions* gl = context && program ? context->GetFunctions() : nullptr;
    for (int attribute = 0; attribute < AttributeCount; ++attribute)
        m_attributes[attribute] = gl ? gl->glGetAttribLocation(program, AttributeNames[attribute]) : -1;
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

bool MaterialProgram::Begin(const sRenderState&, const MaterialLayerImpl*)
{
    QOpenGLExtraFunctions* gl = m_pContext ? m_pContext->GetFunctions() : nullptr;
    if (!gl || !gl->glIsProgram(m_program))
        return false;
    gl->glUseProgram(m_program);
    return true;
}

void MaterialProgram::SetGeometryAttributes(const sDrawChunk& chunk)
{
    QOpenGLExtraFunctions* gl = m_pContext->GetFunctions();
    const uint64_t count = chunk.vertices.size();
    // A stream the chunk lacks is not read: its attribute keeps a constant value instead of reading whatever
    // lies at its offset, possibly past the end of the buffer.
    const auto point = [gl, this](eAttribute attribute, int size, int stride, uint64_t offset, bool present) {
        const GLint location = m_attributes[attribute];
        if (location < 0)
            return;
        if (!present) {
            gl->glDisableVertexAttribArray(static_cast<GLuint>(location));
            return;
        }
        gl->glVertexAttribPointer(static_cast<GLuint>(location), size, GL_FLOAT, GL_FALSE, stride, ByteOffset(offset));
        gl->glEnableVertexAttribArray(static_cast<GLuint>(location));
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

void MaterialProgram::End()
{
    QOpenGLExtraFunctions* gl = m_pContext->GetFunctions();
    for (GLint location : m_attributes) {
        if (location >= 0)
            gl->glDisableVertexAttribArray(static_cast<GLuint>(location));
    }
    gl->glUseProgram(0);
}
