/*
 * Turns pictures, panoramas and tables into GL textures and sets how they are sampled.
 * UploadPictureTexture creates and binds a texture, sets its sampling, looks up an upload format
 * for the picture, lets UploadLevelZero send level 0 whole or resampled, and then builds the
 * mip-maps. Cube maps and tables share a clamped, linear setup without mip-maps. Internal formats
 * pass through GetTextureInternalFormat, which swaps them for unsized ones on OpenGL ES. The calls
 * work on the bound texture of the current context, so binding comes before parameters and data.
 */
#include "render/TextureGl.h"

#include "render/EnvironmentMap.h"
#include "render/GlTexture.h"
#include "render/PowerOfTwo.h"
#include "render/RenderContext.h"

#include "IImage.h"
#include "Loggers.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

#include <algorithm>
#include <mutex>
#include <vector>

#ifndef GL_LUMINANCE8
// Fallbacks with GL's own values, for headers that leave these names out.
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
#ifndef GL_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_TEXTURE_MAX_ANISOTROPY_EXT 0x84FE
#endif
#ifndef GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT 0x84FF
#endif

namespace {

// Values other than 1 and 2, unknown ones included, repeat.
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

// How one layout of picture goes up, with its messages ("%1x%2" is the GL size).
struct sUploadFormat
{
    eTexelLayout layout;
    // The sized desktop format, which is converted for OpenGL ES at upload; format and type
    // describe the picture's data in memory instead.
    GLenum internalFormat;
    GLenum format;
    GLenum type;
    int channels;
    const char* allocating;
    const char* wholeFailed;
    const char* resampledAllocating;
    const char* resampledFailed;
};

// UploadLevelZero recognises this format and RgbByteFormat by address, so pass pointers or
// references to these objects, not copies.
const sUploadFormat GrayFormat = {eTexelLayout::Gray8,
                                  GL_LUMINANCE8,
                                  GL_LUMINANCE,
                                  GL_UNSIGNED_BYTE,
                                  1,
                                  "Allocating LUMINANCE8 texture %1x%2",
                                  "Can't create mask texture %1x%2 LUMINANCE8",
                                  "Allocating LUMINANCE8 texture %1x%2",
                                  "Can't create grayscale texture %1x%2 LUMINANCE8"};
const sUploadFormat RgbByteFormat = {eTexelLayout::Rgb8,
                                     GL_RGB8,
                                     GL_RGB,
                                     GL_UNSIGNED_BYTE,
                                     3,
                                     "Allocating RGB8 texture(2) %1x%2",
                                     "Can't create texture(2) %1x%2 RGB8",
                                     "Allocating RGB8 texture(1) %1x%2",
                                     "Can't create texture(1) %1x%2 RGB8"};
// The picture's data are full floats, while the texture stores half floats; GL converts during the
// upload.
const sUploadFormat RgbFloatFormat = {eTexelLayout::RgbFloat,
                                      GL_RGB16F,
                                      GL_RGB,
                                      GL_FLOAT,
                                      3,
                                      "Allocating RGB16F texture(2) %1x%2",
                                      "Can't create texture(2) %1x%2 RGB16F",
                                      "Allocating RGB16F texture(1) %1x%2",
                                      "Can't create texture %1x%2 RGB16F"};
const sUploadFormat RgbaByteFormat = {eTexelLayout::Rgba8,
                                      GL_RGBA8,
                                      GL_RGBA,
                                      GL_UNSIGNED_BYTE,
                                      4,
                                      "Allocating RGBA8 texture(2) %1x%2",
                                      "Can't create texture(2) %1x%2 RGBA8",
                                      "Allocating RGBA8 texture(1) %1x%2",
                                      "Can't create texture(1) %1x%2 RGBA8"};
const sUploadFormat RgbaFloatFormat = {eTexelLayout::RgbaFloat,
                                       GL_RGBA16F,
                                       GL_RGBA,
                                       GL_FLOAT,
                                       4,
                                       "Allocating RGBA16F texture(2) %1x%2",
                                       "Can't create texture(2) %1x%2 RGBA16F",
                                       "Allocating RGBA16F texture(1) %1x%2",
                                       "Can't create texture %1x%2 RGBA16F"};

// Null means that the picture cannot be uploaded, as with gray floats or a data type other than
// bytes and floats. The caller then skips level 0.
const sUploadFormat* UploadFormatOf(const IImage& picture)
{
    const bool bytes = picture.GetDataType() == IImage::Byte;
    const bool floats = picture.GetDataType() == IImage::Float;
    switch (picture.GetFormat()) {
    case IImage::Gray:
        return bytes ? &GrayFormat : nullptr;
    case IImage::RGB:
        return bytes ? &RgbByteFormat : floats ? &RgbFloatFormat : nullptr;
    case IImage::RGBA:
        return bytes ? &RgbaByteFormat : floats ? &RgbaFloatFormat : nullptr;
    }
    return nullptr;
}

QString SizeText(const char* text, int width, int height)
{
    return QString::fromLatin1(text).arg(width).arg(height);
}

// Clears errors left by earlier calls, so that the checks after an allocation report that
// allocation and nothing older.
void DrainErrors(QOpenGLExtraFunctions* gl)
{
    // A bounded drain: a lost context may report errors for ever.
    for (int round = 0; round < 16 && gl->glGetError() != GL_NO_ERROR; ++round) {
    }
}

// The bound 2-D texture's level 0 from the picture, which has the format's layout.
eTextureUploadPath UploadLevelZero(QOpenGLExtraFunctions* gl, const sUploadFormat& format, IImage& picture, int maxSide,
                                   const TextureRowResampler& resample)
{
    GLint driverSide = 0;
    gl->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &driverSide);
    const int limit = std::min(int(driverSide), maxSide);
    const int width = picture.GetWidth();
    const int height = picture.GetHeight();
    // The picture goes up whole only if neither side changes here. With a limit of 1024, 1024 x
    // 512 stays as it is, while 2048 x 512 becomes 1024 x 512 and is resampled.
    const int texelWidth = NearestPowerOfTwo(std::min(limit, width));
    const int texelHeight = NearestPowerOfTwo(std::min(limit, height));
    const GLint internalFormat = GLint(GetTextureInternalFormat(format.internalFormat));
    DrainErrors(gl);
    if (texelWidth == width && texelHeight == height) {
        LogInformation() << SizeText(format.allocating, texelWidth, texelHeight);
        eTextureUploadPath path = TextureUploadWhole;
        // Gray rows go one at a time at any width. RGB byte rows do so when the width is not a
        // multiple of 4, as 3 * width is then not one either: at width 2 a row has 6 bytes, but GL
        // would step 8. RGBA and float texels fill multiples of 4 bytes by themselves.
        const bool byRows = &format == &GrayFormat || (&format == &RgbByteFormat && width % 4 != 0);
        if (byRows) {
            // GL reads rows on 4-byte boundaries; these rows are packed.
            gl->glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, texelWidth, texelHeight, 0, format.format, format.type,
                             nullptr);
            const uint8_t* rows = static_cast<const uint8_t*>(picture.GetData());
            const size_t rowBytes = size_t(width) * size_t(format.channels);
            // Alignment only matters for the step from one row to the next, so uploads one row
            // high read packed data correctly without changing the unpack state.
            for (int row = 0; row < height; ++row)
                gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, row, width, 1, format.format, format.type,
                                    rows + size_t(row) * rowBytes);
            path = TextureUploadWholeByRows;
        } else {
            gl->glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, texelWidth, texelHeight, 0, format.format, format.type,
                             picture.GetData());
        }
        // A failure is only logged; the returned path tells which route was taken, not whether it
        // succeeded.
        if (gl->glGetError() != GL_NO_ERROR)
            LogWarning() << SizeText(format.wholeFailed, texelWidth, texelHeight);
        return path;
    }
    LogInformation() << SizeText(format.resampledAllocating, texelWidth, texelHeight);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, texelWidth, texelHeight, 0, format.format, format.type, nullptr);
    // Without storage the row uploads below would fail too, so this leaves early, before the
    // unpack alignment is changed.
    if (gl->glGetError() != GL_NO_ERROR) {
        LogWarning() << SizeText(format.resampledFailed, texelWidth, texelHeight);
        return TextureUploadResampled;
    }
    const size_t componentBytes = format.type == GL_FLOAT ? sizeof(float) : 1;
    // One row, reused for each line: 256 RGB float texels take 256 * 3 * 4 = 3072 bytes.
    std::vector<uint8_t> row(size_t(texelWidth) * size_t(format.channels) * componentBytes, 0);
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int line = 0; line < texelHeight; ++line) {
        // The picture itself is not passed, so the callback must know its source; it fills the row
        // in the format's layout, scaled to the new width and height.
        resample(format.layout, row.data(), texelWidth, line, texelHeight);
        gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, line, texelWidth, 1, format.format, format.type, row.data());
    }
    // Back to GL's default of 4, which the whole-picture route above counts on.
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    return TextureUploadResampled;
}

// Binds a new texture of the target in texture, linear and clamped.
void CreateClampedTexture(RenderContext* context, GlTexture& texture, GLenum target)
{
    QOpenGLExtraFunctions* gl = context->GetFunctions();
    texture.Create(context);
    gl->glBindTexture(target, texture.GetName());
    // GL's default minifying filter needs mip-maps, and without them the texture would be
    // incomplete; plain linear works with level 0 alone. The texture stays bound for the caller's
    // upload.
    SetTextureFilters(gl, target, GL_LINEAR, GL_LINEAR);
    gl->glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

} // namespace

// On OpenGL ES the sized formats become the unsized ones that match the data's format, so byte and
// float variants fall together and the type argument sets the precision. Other formats pass
// unchanged.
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

// With no current context the format is kept, as on desktop GL.
GLenum GetTextureInternalFormat(GLenum internalFormat)
{
    const QOpenGLContext* context = QOpenGLContext::currentContext();
    return GetTextureInternalFormat(internalFormat, context && context->isOpenGLES());
}

// Leaves the texture bound. Filtering 0 means nearest; other values mean trilinear, which needs
// mip-maps to exist.
void ApplyTextureSampling(QOpenGLFunctions* functions, const sTextureSampling& sampling)
{
    functions->glBindTexture(GL_TEXTURE_2D, sampling.texture);
    functions->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, WrapMode(sampling.wrapX));
    functions->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, WrapMode(sampling.wrapY));
    const bool nearest = sampling.filtering == 0;
    SetTextureFilters(functions, GL_TEXTURE_2D, nearest ? GL_NEAREST : GL_LINEAR_MIPMAP_LINEAR,
                      nearest ? GL_NEAREST : GL_LINEAR);
}

void SetTextureFilters(QOpenGLFunctions* functions, GLenum target, GLint minFilter, GLint magFilter)
{
    functions->glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minFilter);
    functions->glTexParameteri(target, GL_TEXTURE_MAG_FILTER, magFilter);
}

// Returns a name that the caller must delete, with the texture still bound. data holds RGBA texels
// of the given type, or is null to reserve storage only. No mip-maps are built here, so a caller
// asking for a mip-map filter has to make them.
GLuint CreateTexture2D(QOpenGLFunctions* functions, int width, int height, const void* data, GLint wrap, GLint filter,
                       GLenum type)
{
    GLuint texture = 0;
    functions->glGenTextures(1, &texture);
    functions->glBindTexture(GL_TEXTURE_2D, texture);
    functions->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    functions->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    // Magnification has no mip-maps to choose between.
    SetTextureFilters(functions, GL_TEXTURE_2D, filter, filter == GL_LINEAR_MIPMAP_LINEAR ? GL_LINEAR : filter);
    const GLenum internalFormat = GetTextureInternalFormat(type == GL_FLOAT ? GL_RGBA16F : GL_RGBA8);
    functions->glTexImage2D(GL_TEXTURE_2D, 0, GLint(internalFormat), width, height, 0, GL_RGBA, type, data);
    return texture;
}

// The first call decides for the whole process, so make it with a context current; without one the
// answer stays false.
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

eTextureUploadPath UploadPictureTexture(RenderContext* context, GlTexture& texture, const sTextureSampling& sampling,
                                        IImage* picture, int maxSide, const TextureRowResampler& resample)
{
    QOpenGLExtraFunctions* gl = context->GetFunctions();
    texture.Create(context);
    gl->glBindTexture(GL_TEXTURE_2D, texture.GetName());
    // Wrap as the settings say; the filters start trilinear whatever the filtering setting, which binds apply.
    sTextureSampling initial = sampling;
    initial.texture = texture.GetName();
    initial.filtering = 1;
    ApplyTextureSampling(gl, initial);
    if (HasAnisotropicFiltering()) {
        GLfloat anisotropy = 1.0f;
        gl->glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
        gl->glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
    }
    // A null picture or one without a format skips level 0 and gives TextureUploadNone; the
    // texture object still exists with its sampling set.
    const sUploadFormat* format = picture ? UploadFormatOf(*picture) : nullptr;
    const eTextureUploadPath path =
        format ? UploadLevelZero(gl, *format, *picture, maxSide, resample) : TextureUploadNone;
    // Mip-maps are computed from level 0, so this must follow the upload; the trilinear filter set
    // above reads them.
    gl->glGenerateMipmap(GL_TEXTURE_2D);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    return path;
}

// face is both the size template and a scratch image: its width sets the side, so it must be a
// square RGB picture, and its contents are overwritten for each cube side. texels sets the stored
// precision independently of the face's data type.
void UploadCubeMapTexture(RenderContext* context, GlTexture& texture, IImage* face, const IImage* panorama,
                          const glm::mat4& orientation, eCubeTexels texels)
{
    QOpenGLExtraFunctions* gl = context->GetFunctions();
    CreateClampedTexture(context, texture, GL_TEXTURE_CUBE_MAP);
    const GLint internalFormat =
        GLint(GetTextureInternalFormat(texels == eCubeTexels::HalfFloat ? GL_RGB16F : GL_RGB8));
    const GLenum type = face->GetDataType() == IImage::Byte ? GL_UNSIGNED_BYTE : GL_FLOAT;
    const int side = face->GetWidth();
    // RGB rows of a small face are not 4-byte aligned, so unpacking goes byte by byte meanwhile.
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int index = 0; index < 6; ++index) {
        EquirectangularToCubeFace(face, panorama, index, orientation);
        // GL copies the data before returning, so the next round may reuse face. The six targets
        // are consecutive, in the order +X, -X, +Y, -Y, +Z, -Z: index 3 is -Y.
        gl->glTexImage2D(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + index), 0, internalFormat, side, side, 0, GL_RGB, type,
                         face->GetData());
    }
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl->glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}

// The table must hold RGBA bytes, which is not checked; its 4-byte texels suit the default unpack
// alignment.
void UploadTableTexture(RenderContext* context, GlTexture& texture, IImage& table)
{
    QOpenGLExtraFunctions* gl = context->GetFunctions();
    CreateClampedTexture(context, texture, GL_TEXTURE_2D);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GLint(GetTextureInternalFormat(GL_RGBA8)), table.GetWidth(), table.GetHeight(),
                     0, GL_RGBA, GL_UNSIGNED_BYTE, table.GetData());
    gl->glBindTexture(GL_TEXTURE_2D, 0);
}
