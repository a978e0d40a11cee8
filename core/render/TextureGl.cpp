#include "render/TextureGl.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <mutex>

#ifndef GL_LUMINANCE8
#define GL_LUMINANCE8 0x8040
#endif
#ifndef GL_RGB16F
#define GL_RGB16F 0x881B
#endif
#ifndef GL_RGBA16F
#define GL_RGBA16F 0x881A
#endif
#ifndef GL_RGB32F
#define GL_RGB32F 0x8815
#endif
#ifndef GL_RGBA32F
#define GL_RGBA32F 0x8814
#endif

namespace {

GLint WrapMode(int wrap)
{
    switch (wrap) {
    case 1:
        return GL_CLAMP_TO_EDGE;
    case 2:
        return GL_MIRRORED_REPEAT;
    default:
        return GL_REPEAT;
    }
}

} // namespace

GLenum GetTextureInternalFormat(GLenum internalFormat, bool openGlEs)
{
    if (!openGlEs)
        return internalFormat;
    switch (internalFormat) {
    case GL_LUMINANCE8:
        return GL_LUMINANCE;
    case GL_RGB8:
    case GL_RGB32F:
    case GL_RGB16F:
        return GL_RGB;
    case GL_RGBA8:
    case GL_RGBA32F:
    case GL_RGBA16F:
        return GL_RGBA;
    default:
        return internalFormat;
    }
}

GLenum GetTextureInternalFormat(GLenum internalFormat)
{
    const QOpenGLContext* context = QOpenGLContext::currentContext();
    return GetTextureInternalFormat(internalFormat, context && context->isOpenGLES());
}

void ApplyTextureSampling(QOpenGLFunctions* functions, const sTextureSampling& sampling)
{
    functions->glBindTexture(GL_TEXTURE_2D, sampling.texture);
    functions->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, WrapMode(sampling.wrapX));
    functions->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, WrapMode(sampling.wrapY));
    const bool nearest = sampling.filtering == 0;
    functions->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, nearest ? GL_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
    functions->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, nearest ? GL_NEAREST : GL_LINEAR);
}

bool HasAnisotropicFiltering()
{
    static std::once_flag asked;
    static bool available = false;
    // hasExtension reads the context's own list, never a null glGetString(GL_EXTENSIONS) of a core profile.
    std::call_once(asked, []() {
        const QOpenGLContext* context = QOpenGLContext::currentContext();
        available = context && context->hasExtension(QByteArrayLiteral("GL_EXT_texture_filter_anisotropic"));
    });
    return available;
}
