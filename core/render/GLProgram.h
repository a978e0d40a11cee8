#pragma once

#include <qopengl.h>

#include <QString>

#include <vector>

class QOpenGLExtraFunctions;

// One compiled overlay program with the locations of the names it was asked for, in that order; -1 for a name the
// program lacks. A program that failed to compile or link keeps 0 and every location -1 (the failure is logged);
// drawing with it shows nothing. Made and destroyed on the GL thread with the context current.
class GLProgram
{
public:
    GLProgram(QOpenGLExtraFunctions* functions, const QString& sourceName, const QString& defines,
              const std::vector<const char*>& attributeNames, const std::vector<const char*>& uniformNames);
    // Deletes the program while it still names one.
    ~GLProgram();
    GLProgram(const GLProgram&) = delete;
    GLProgram& operator=(const GLProgram&) = delete;

    // Off the GL thread: drops the name without deleting it, which stays with its context.
    void Forget() { m_program = 0; }

    GLuint GetProgram() const { return m_program; }
    const std::vector<int>& GetAttributeLocations() const { return m_attributes; }
    const std::vector<int>& GetUniformLocations() const { return m_uniforms; }

private:
    QOpenGLExtraFunctions* m_pFunctions;
    GLuint m_program;
    std::vector<int> m_attributes;
    std::vector<int> m_uniforms;
};
