#pragma once

#include <QString>

class QOpenGLFunctions;

// What glGetString reports for GL_VERSION, GL_VENDOR and GL_RENDERER.
struct sOpenGLDriver
{
    QString version;
    QString vendor;
    QString renderer;
};

// The strings of the context the functions belong to, each empty where the driver reports none. Context current.
sOpenGLDriver ReadOpenGLDriver(QOpenGLFunctions& gl);
