#pragma once

#include <qopengl.h>

#include <glm/glm.hpp>

#include <functional>

class GlTexture;
class IImage;
class QOpenGLFunctions;
class RenderContext;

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

// The minification and magnification filters of the texture bound to target on the active unit.
void SetTextureFilters(QOpenGLFunctions* functions, GLenum target, GLint minFilter, GLint magFilter);

// GL thread, context current. A new 2-D texture of RGBA pixels of type (GL_FLOAT: 16-bit float texels, else
// bytes), wrap on both axes, minified by filter and magnified by it too, or linearly when filter is trilinear;
// level 0 only, no mip-maps. Left bound on the active unit; the caller owns the name.
GLuint CreateTexture2D(QOpenGLFunctions* functions, int width, int height, const void* data, GLint wrap, GLint filter,
                       GLenum type);

// Whether the current context offers anisotropic filtering; asked once per process, with a context current.
bool HasAnisotropicFiltering();

// How UploadPictureTexture sent its picture.
enum eTextureUploadPath : int
{
    TextureUploadNone,        // no picture, or none of a layout below
    TextureUploadWhole,       // at its own size, in one piece
    TextureUploadWholeByRows, // at its own size, row by row: its packed rows are not 4-byte aligned
    TextureUploadResampled,   // resized row by row to powers of two within the size limits
};

// The layouts pictures go up in: gray bytes, RGB and RGBA of bytes or floats, packed.
enum class eTexelLayout
{
    Gray8,
    Rgb8,
    RgbFloat,
    Rgba8,
    RgbaFloat,
};

// Fills row, width texels of the layout, with line `line` of `lines` of a picture resized on its way up.
using TextureRowResampler = std::function<void(eTexelLayout layout, void* row, int width, int line, int lines)>;

// GL thread, context current. The picture as a new mip-mapped 2-D texture in texture: wrap from the sampling,
// filters trilinear whatever its filtering (binds apply that), the greatest anisotropy offered. Sides go up at
// the nearest power of two within maxSide and the driver's limit; a picture already of that size goes up whole,
// any other through resample row by row. A null picture, or one of no layout above (gray is taken as bytes
// only), leaves the texture without contents. A failed allocation is logged as a warning.
eTextureUploadPath UploadPictureTexture(RenderContext* context, GlTexture& texture, const sTextureSampling& sampling,
                                        IImage* picture, int maxSide, const TextureRowResampler& resample);

// The texels of a cube map's faces: half floats (the environment) or bytes (its irradiance).
enum class eCubeTexels
{
    HalfFloat,
    Byte,
};

// GL thread, context current. A new cube map in texture, linear and clamped, its faces 0-5 made from the
// panorama through the orientation into face (square, RGB), each uploaded as it is made.
void UploadCubeMapTexture(RenderContext* context, GlTexture& texture, IImage* face, const IImage* panorama,
                          const glm::mat4& orientation, eCubeTexels texels);

// GL thread, context current. The RGBA byte picture as a new 2-D texture in texture, linear and clamped,
// without mip-maps: a lookup table.
void UploadTableTexture(RenderContext* context, GlTexture& texture, IImage& table);
