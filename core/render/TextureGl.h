#pragma once

#include <qopengl.h>

class QOpenGLFunctions;

// What a bind of a picture texture needs from the texture: its 2-D name and the sampling settings, which the
// renderer applies at every bind so that changing them never rebuilds the texture.
struct sTextureSampling
{
    GLuint texture = 0;
    int wrapX = 0; // 0 Repeat, 1 Clamp, 2 Mirror; any other value repeats
    int wrapY = 0;
    int filtering = 1; // 0 Nearest, otherwise trilinear
};

// The internal format to hand glTexImage2D: unchanged on desktop GL; on OpenGL ES the sized formats become the
// unsized ones ES takes (LUMINANCE8 -> LUMINANCE, RGB8/RGB16F/RGB32F -> RGB, RGBA8/RGBA16F/RGBA32F -> RGBA).
// The one-argument form asks the current context which it is. Every texture upload goes through it.
GLenum GetTextureInternalFormat(GLenum internalFormat, bool openGlEs);
GLenum GetTextureInternalFormat(GLenum internalFormat);

// Binds the texture to GL_TEXTURE_2D on the active unit and sets its wrap and filters from the settings.
void ApplyTextureSampling(QOpenGLFunctions* functions, const sTextureSampling& sampling);

// Whether the current context offers anisotropic filtering; asked once per process, with a context current.
bool HasAnisotropicFiltering();
