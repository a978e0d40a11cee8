#pragma once

#include <qopengl.h>

#include <QByteArray>
#include <QString>

class QOpenGLExtraFunctions;

// The two texts handed to the GL for one program.
struct sShaderSources
{
    QByteArray vertex;
    QByteArray fragment;
};

// The vertex text is the defines followed by the resource ":/<name>.vs"; the fragment text is the defines
// (after "precision mediump float;\n" on OpenGL ES) followed by ":/<name>.fs". A resource that cannot be opened
// adds nothing, so the compile fails and says so.
sShaderSources AssembleShaderSources(const QString& sourceName, const QString& defines, bool openGLES);

// Compiles and links the pair of sourceName with the defines in front, for the current context (its ES flag
// picks the fragment prologue). Returns 0 after logging the driver's message when a stage fails to compile or
// the program fails to link. GL thread only.
GLuint CompileShaderProgram(QOpenGLExtraFunctions* f, const QString& sourceName, const QString& defines);
