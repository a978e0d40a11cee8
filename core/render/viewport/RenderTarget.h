#pragma once

#include <qopengl.h>

class QOpenGLFunctions;

// One framebuffer of the renderer with its colour texture and, when asked for, a depth renderbuffer. GL thread,
// the owning renderer's context current.
class RenderTarget
{
public:
    RenderTarget() = default;
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    // Releases what it held, then makes a width x height target whose colour is 16-bit floats (type GL_FLOAT) or
    // bytes. A framebuffer that cannot be completed is reported and released: the target stays empty.
    void Create(QOpenGLFunctions* functions, int width, int height, GLenum type, bool depth);
    // Deletes the names that still name their objects and forgets them; nothing when empty.
    void Release();

    bool Exists() const { return m_framebuffer != 0; }
    GLuint GetFramebuffer() const { return m_framebuffer; }
    GLuint GetTexture() const { return m_texture; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // Binds the framebuffer and sets the viewport to the whole target.
    void Bind() const;

private:
    QOpenGLFunctions* m_pFunctions = nullptr;
    GLuint m_framebuffer = 0;
    GLuint m_texture = 0;
    GLuint m_depth = 0;
    int m_width = 0;
    int m_height = 0;
};

// The depth renderbuffer format, decided once per process from the context current at the first call.
GLenum GetRenderTargetDepthFormat();
