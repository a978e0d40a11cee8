/*
 * Copies the strings that identify the driver out of the current GL context.
 */
#include "render/OpenGLDriver.h"

#include <QOpenGLFunctions>

namespace {

QString GlString(QOpenGLFunctions& gl, GLenum name)
{
    const GLubyte* text = gl.glGetString(name);
    // glGetString returns null on an error, which becomes an empty string here.
    return text ? QString::fromLatin1(reinterpret_cast<const char*>(text)) : QString();
}

} // namespace

sOpenGLDriver ReadOpenGLDriver(QOpenGLFunctions& gl)
{
    sOpenGLDriver driver;
    driver.version = GlString(gl, GL_VERSION);
    driver.vendor = GlString(gl, GL_VENDOR);
    driver.renderer = GlString(gl, GL_RENDERER);
    return driver;
}
