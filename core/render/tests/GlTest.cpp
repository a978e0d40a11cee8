/*
 * Makes an offscreen GL context with a render context over it for each test, and helps to build
 * GLSL programs and read buffer objects back. The platform is chosen during static initialization,
 * ahead of main. SetUp skips where GL is lacking and leaves m_renderContext null, which TearDown
 * takes as a sign that there is nothing to undo. The helpers go through Gl() and so need a SetUp
 * that ran to its end. A GL error still pending at TearDown fails the test.
 */
#include "GlTest.h"

#include <QOpenGLExtraFunctions>
#include <QOpenGLFunctions_1_5>

#include <cstring>
#include <string>
#include <vector>

#ifdef __SANITIZE_ADDRESS__
#include <dlfcn.h>
#include <link.h>
#endif

namespace {

// Runs before the common test main, which picks the offscreen platform only when none is chosen: with a
// display (Xvfb) the context comes through X; without one the platform falls back to offscreen.
const bool PlatformChosen = [] {
    // A variable that is set but empty counts as not chosen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb;offscreen");
    return true;
}();

// The leak check runs after the GL driver library is unloaded at exit; its caches, then reachable from
// nowhere, would count as leaks. Opening the loaded driver once more keeps it mapped to the end.
void KeepGlDriverLoaded()
{
#ifdef __SANITIZE_ADDRESS__
    // The names are collected first and opened after the walk, so the loader's list is not changed
    // while it is being walked.
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* names) {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "_dri.so"))
                static_cast<std::vector<std::string>*>(names)->push_back(info->dlpi_name);
            // Zero lets the walk go on to the next library.
            return 0;
        },
        &drivers);
    // RTLD_NOLOAD takes only a library that is already in memory, and RTLD_NODELETE keeps it
    // mapped whatever is closed later, so the handle need not be kept.
    for (const std::string& driver : drivers)
        dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}

std::string InfoLog(QOpenGLExtraFunctions* gl, GLuint object, bool program)
{
    // GL cuts a longer log to fit and ends it with a zero; an empty log gives an empty string.
    char text[2048] = {};
    if (program)
        gl->glGetProgramInfoLog(object, sizeof text, nullptr, text);
    else
        gl->glGetShaderInfoLog(object, sizeof text, nullptr, text);
    return text;
}

GLuint CompileShader(QOpenGLExtraFunctions* gl, GLenum type, const std::string& source)
{
    const GLuint shader = gl->glCreateShader(type);
    const char* text = source.c_str();
    gl->glShaderSource(shader, 1, &text, nullptr);
    gl->glCompileShader(shader);
    GLint compiled = 0;
    gl->glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (!compiled)
        ADD_FAILURE() << "shader: " << InfoLog(gl, shader, false) << "\n" << source;
    // Returned even when compiling failed: the caller attaches and deletes it as usual, and the
    // link then fails.
    return shader;
}

} // namespace

void GlTest::SetUp()
{
    m_surface.create();
    if (!m_context.create() || !m_context.makeCurrent(&m_surface))
        GTEST_SKIP() << "no OpenGL context";
    // ReadBuffer needs glGetBufferSubData, which QOpenGLExtraFunctions does not offer.
    m_desktop = m_context.versionFunctions<QOpenGLFunctions_1_5>();
    if (!m_desktop || !m_desktop->initializeOpenGLFunctions())
        GTEST_SKIP() << "no desktop OpenGL 1.5 functions to read buffers back";
    // Comes after makeCurrent, when the driver library is loaded and can be found by its name.
    KeepGlDriverLoaded();
    m_renderContext = std::make_unique<RenderContext>(&m_context);
    // Drains errors raised while the contexts were made, one a call, so the check in TearDown
    // speaks for the test alone.
    while (Gl()->glGetError() != GL_NO_ERROR) {
    }
}

void GlTest::TearDown()
{
    if (!m_renderContext)
        return;
    EXPECT_EQ(Gl()->glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Goes while the GL context is still current, as its clean-up may make GL calls.
    m_renderContext.reset();
    m_context.doneCurrent();
}

QOpenGLExtraFunctions* GlTest::Gl() const
{
    return m_renderContext->GetFunctions();
}

// Leaves the target unbound instead of restoring the earlier binding, as ReadBuffer does; a caller
// that needs its buffer bound must bind it again.
GLint GlTest::BufferSize(GLenum target, GLuint buffer) const
{
    GLint size = -1;
    Gl()->glBindBuffer(target, buffer);
    Gl()->glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
    Gl()->glBindBuffer(target, 0);
    return size;
}

// The range must lie within the buffer. Otherwise GL writes nothing, the bytes stay 0 and an error
// is left for the next glGetError.
std::vector<uint8_t> GlTest::ReadBuffer(GLenum target, GLuint buffer, uint64_t offset, uint64_t size) const
{
    std::vector<uint8_t> bytes(size);
    Gl()->glBindBuffer(target, buffer);
    m_desktop->glGetBufferSubData(target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size), bytes.data());
    Gl()->glBindBuffer(target, 0);
    return bytes;
}

GLuint GlTest::LinkProgram(const std::string& vertexShader, const std::string& fragmentShader) const
{
    QOpenGLExtraFunctions* gl = Gl();
    const GLuint vertex = CompileShader(gl, GL_VERTEX_SHADER, vertexShader);
    const GLuint fragment = CompileShader(gl, GL_FRAGMENT_SHADER, fragmentShader);
    const GLuint program = gl->glCreateProgram();
    gl->glAttachShader(program, vertex);
    gl->glAttachShader(program, fragment);
    // Compatibility contexts draw nothing unless attribute 0 is an enabled array.
    gl->glBindAttribLocation(program, 0, "aP");
    // Linking fixes the attribute locations, so the binding has to come before it.
    gl->glLinkProgram(program);
    // Only marks the shaders: they live on until the program they are attached to is deleted.
    gl->glDeleteShader(vertex);
    gl->glDeleteShader(fragment);
    GLint linked = 0;
    gl->glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        ADD_FAILURE() << "program: " << InfoLog(gl, program, true);
        gl->glDeleteProgram(program);
        return 0;
    }
    return program;
}

GLuint GlTest::LinkSimpleProgram() const
{
    // Each row of uDTM makes one texture coordinate, with x and y as weights for aTC0 and z added.
    // The row (2, 0, 0.5) turns u = 0.25 into 2 * 0.25 + 0.5 = 1.
    return LinkProgram("attribute vec3 aP;\n"
                       "attribute vec2 aTC0;\n"
                       "uniform mat4 uMVPM;\n"
                       "uniform vec3 uDTM[2];\n"
                       "varying vec2 vTC;\n"
                       "void main() {\n"
                       "    vTC = vec2(dot(aTC0, uDTM[0].xy) + uDTM[0].z, dot(aTC0, uDTM[1].xy) + uDTM[1].z);\n"
                       "    gl_Position = uMVPM * vec4(aP, 1.0);\n"
                       "}\n",
                       "uniform sampler2D uDT;\n"
                       "uniform vec4 uDC;\n"
                       "varying vec2 vTC;\n"
                       "void main() { gl_FragColor = texture2D(uDT, vTC) * uDC; }\n");
}
