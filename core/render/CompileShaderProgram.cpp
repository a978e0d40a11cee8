/*
 * Builds a linked GL program from a vertex and a fragment source stored as resources, with the
 * same defines put before both. Assembling comes first, then the two stages, then the link; a
 * failure on the way is logged, what was created is deleted and 0 is returned. The context that f
 * belongs to must be current, and it also decides whether the OpenGL ES form is used. A program
 * that is returned belongs to the caller.
 */
#include "render/CompileShaderProgram.h"

#include "Loggers.h"

#include <QFile>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

namespace {

// Enough for any driver's message about one of our sources; a longer log is cut.
constexpr GLsizei InfoLogSize = 4096;

// A resource that cannot be opened gives an empty text and no message here.
QByteArray ReadResource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// 0 after logging when the stage does not compile; the shader is then deleted.
GLuint CompileStage(QOpenGLExtraFunctions* f, GLenum type, const QByteArray& source, const QString& sourceName,
                    const char* stageName)
{
    const GLuint shader = f->glCreateShader(type);
    const char* text = source.constData();
    const GLint length = source.size();
    f->glShaderSource(shader, 1, &text, &length);
    f->glCompileShader(shader);
    GLint compiled = GL_FALSE;
    f->glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled)
        return shader;
    // Zeroed, so the log reads as an empty string if the driver writes nothing.
    char log[InfoLogSize] = {};
    f->glGetShaderInfoLog(shader, InfoLogSize, nullptr, log);
    LogError() << "Error in " + sourceName + " " + stageName + " shader compilation:\n" + QString::fromLocal8Bit(log);
    f->glDeleteShader(shader);
    return 0;
}

} // namespace

sShaderSources AssembleShaderSources(const QString& sourceName, const QString& defines, bool openGLES)
{
    const QByteArray defineText = defines.toLocal8Bit();
    sShaderSources sources;
    sources.vertex = defineText + ReadResource(":/" + sourceName + ".vs");
    // OpenGL ES has no default float precision in fragment shaders, so it is declared ahead of the
    // defines and the source that may use floats.
    if (openGLES)
        sources.fragment = "precision mediump float;\n";
    sources.fragment += defineText + ReadResource(":/" + sourceName + ".fs");
    return sources;
}

GLuint CompileShaderProgram(QOpenGLExtraFunctions* f, const QString& sourceName, const QString& defines)
{
    const QOpenGLContext* context = QOpenGLContext::currentContext();
    const sShaderSources sources = AssembleShaderSources(sourceName, defines, context && context->isOpenGLES());

    const GLuint vertexShader = CompileStage(f, GL_VERTEX_SHADER, sources.vertex, sourceName, "vertex");
    if (!vertexShader)
        return 0;
    const GLuint fragmentShader = CompileStage(f, GL_FRAGMENT_SHADER, sources.fragment, sourceName, "fragment");
    if (!fragmentShader) {
        // The failed fragment stage has already deleted its own shader; the vertex shader is not
        // attached to anything yet and would leak.
        f->glDeleteShader(vertexShader);
        return 0;
    }

    // Marked for deletion once attached: they go with the program.
    const GLuint program = f->glCreateProgram();
    f->glAttachShader(program, vertexShader);
    f->glDeleteShader(vertexShader);
    f->glAttachShader(program, fragmentShader);
    f->glDeleteShader(fragmentShader);
    f->glLinkProgram(program);
    GLint linked = GL_FALSE;
    f->glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked)
        return program;
    char log[InfoLogSize] = {};
    f->glGetProgramInfoLog(program, InfoLogSize, nullptr, log);
    LogError() << "Error in " + sourceName + " program link:\n" + QString::fromLocal8Bit(log);
    // Frees the two shaders as well, as they were waiting for their program to go.
    f->glDeleteProgram(program);
    return 0;
}
