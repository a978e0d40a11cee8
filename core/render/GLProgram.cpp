/*
 * Compiles a program once and resolves its attribute and uniform locations up front, so that
 * drawing code can address them by their position in the name lists given here.
 */
#include "render/GLProgram.h"

#include "render/CompileShaderProgram.h"

#include <QOpenGLExtraFunctions>

GLProgram::GLProgram(QOpenGLExtraFunctions* functions, const QString& sourceName, const QString& defines,
                     const std::vector<const char*>& attributeNames, const std::vector<const char*>& uniformNames)
    : m_pFunctions(functions), m_program(CompileShaderProgram(functions, sourceName, defines))
{
    // Asking program 0 would only raise a GL error; its locations are -1 anyway.
    m_attributes.reserve(attributeNames.size());
    for (const char* name : attributeNames)
        m_attributes.push_back(m_program ? functions->glGetAttribLocation(m_program, name) : -1);
    m_uniforms.reserve(uniformNames.size());
    for (const char* name : uniformNames)
        m_uniforms.push_back(m_program ? functions->glGetUniformLocation(m_program, name) : -1);
}

GLProgram::~GLProgram()
{
    // The test for 0 comes first, so after Forget or a failed build no GL call is made.
    if (m_program && m_pFunctions->glIsProgram(m_program))
        m_pFunctions->glDeleteProgram(m_program);
}
