// A texture's GL objects, built on the GL thread from the working picture.
#include "materials/textures/TextureImpl.h"

#include "materials/textures/TextureRowResampling.h"
#include "render/EnvironmentMap.h"
#include "render/GlDeletionQueue.h"
#include "render/PowerOfTwo.h"
#include "render/RenderContext.h"
#include "render/TextureGl.h"

#include "IImageManager.h"
#include "Loggers.h"
#include "ParameterIds.h"

#include <QOpenGLExtraFunctions>

#include <algorithm>
#include <vector>

#ifndef GL_LUMINANCE8
// Fallbacks for GL headers that do not declare these names; a definition from the platform's own
// header wins.
#define GL_LUMINANCE8 0x8040
#endif
#ifndef GL_RGB16F
#define GL_RGB16F 0x881B
#endif
#ifndef GL_RGBA16F
#define GL_RGBA16F 0x881A
#endif
#ifndef GL_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_TEXTURE_MAX_ANISOTROPY_EXT 0x84FE
#endif
#ifndef GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT 0x84FF
#endif

namespace {

// Upper bound for a side of a 2D texture, applied even where the driver allows more.
constexpr int MaxTextureSide = 2048;
// The convolved panorama keeps the 2:1 shape of an equirectangular picture. It can be tiny because
// diffuse light changes slowly with direction.
constexpr int IrradianceWidth = 32;
constexpr int IrradianceHeight = 16;
constexpr int IrradianceFaceSide = 32;
constexpr int IrradianceSamples = 4096;

// How one layout of working picture goes up, with its messages ("%1x%2" is the GL size).
struct sUploadFormat
{
    // internalFormat is how GL stores the texels; format, type and channels describe the rows
    // handed over from memory.
    GLenum internalFormat;
    GLenum format;
    GLenum type;
    int channels;
    const char* allocating;
    // The "whole" messages serve pictures that already have the GL size, the "resampled" ones
    // those that are resized on the way.
    const char* wholeFailed;
    const char* resampledAllocating;
    const char* resampledFailed;
};

// These tables are told apart by address, not by content: the upload code compares against
// &GrayFormat and the like. Each must stay a single object, and a copy of one would not be
// recognised.
const sUploadFormat GrayFormat = {GL_LUMINANCE8,
                                  GL_LUMINANCE,
                                  GL_UNSIGNED_BYTE,
                                  1,
                                  "Allocating LUMINANCE8 texture %1x%2",
                                  "Can't create mask texture %1x%2 LUMINANCE8",
                                  "Allocating LUMINANCE8 texture %1x%2",
                                  "Can't create grayscale texture %1x%2 LUMINANCE8"};
const sUploadFormat RgbByteFormat = {GL_RGB8,
                                     GL_RGB,
                                     GL_UNSIGNED_BYTE,
                                     3,
                                     "Allocating RGB8 texture(2) %1x%2",
                                     "Can't create texture(2) %1x%2 RGB8",
                                     "Allocating RGB8 texture(1) %1x%2",
                                     "Can't create texture(1) %1x%2 RGB8"};
// The rows hold 32-bit floats while the texture stores 16-bit ones; GL converts during the upload.
const sUploadFormat RgbFloatFormat = {GL_RGB16F,
                                      GL_RGB,
                                      GL_FLOAT,
                                      3,
                                      "Allocating RGB16F texture(2) %1x%2",
                                      "Can't create texture(2) %1x%2 RGB16F",
                                      "Allocating RGB16F texture(1) %1x%2",
                                      "Can't create texture %1x%2 RGB16F"};
const sUploadFormat RgbaByteFormat = {GL_RGBA8,
                                      GL_RGBA,
                                      GL_UNSIGNED_BYTE,
                                      4,
                                      "Allocating RGBA8 texture(2) %1x%2",
                                      "Can't create texture(2) %1x%2 RGBA8",
                                      "Allocating RGBA8 texture(1) %1x%2",
                                      "Can't create texture(1) %1x%2 RGBA8"};
const sUploadFormat RgbaFloatFormat = {GL_RGBA16F,
                                       GL_RGBA,
                                       GL_FLOAT,
                                       4,
                                       "Allocating RGBA16F texture(2) %1x%2",
                                       "Can't create texture(2) %1x%2 RGBA16F",
                                       "Allocating RGBA16F texture(1) %1x%2",
                                       "Can't create texture %1x%2 RGBA16F"};

// Gray is answered without looking at the data type, although its table describes bytes, so the
// caller has to convert other gray pictures first. RGB and RGBA give null for data that is neither
// byte nor float.
const sUploadFormat* UploadFormatOf(const IImage& picture)
{
    const bool bytes = picture.GetDataType() == IImage::Byte;
    const bool floats = picture.GetDataType() == IImage::Float;
    switch (picture.GetFormat()) {
    case IImage::Gray:
        return &GrayFormat;
    case IImage::RGB:
        return bytes ? &RgbByteFormat : floats ? &RgbFloatFormat : nullptr;
    case IImage::RGBA:
        return bytes ? &RgbaByteFormat : floats ? &RgbaFloatFormat : nullptr;
    }
    return nullptr;
}

// Chained arg calls fill the lowest-numbered marker first, so 512 and 256 turn "%1x%2" into
// "512x256".
QString SizeText(const char* text, int width, int height)
{
    return QString::fromLatin1(text).arg(width).arg(height);
}

// GL keeps an error flag until it is read. Clearing old flags before an allocation makes the
// glGetError after it speak for that allocation and not for earlier calls.
void DrainErrors(QOpenGLExtraFunctions* gl)
{
    // A bounded drain: a lost context may report errors for ever.
    for (int round = 0; round < 16 && gl->glGetError() != GL_NO_ERROR; ++round) {
    }
}

// Passes the row on to the resampler that matches the table's component type and channel count.
// The last branch takes whatever is left as RGBA floats, so a new table needs its own branch
// before it. The const is cast away just to call GetData; the pixels are only read.
void ResampleRowOf(const sUploadFormat& format, void* row, int width, float sourceRow, const IImage& picture)
{
    IImage& source = const_cast<IImage&>(picture);
    const int sourceWidth = picture.GetWidth();
    const int sourceHeight = picture.GetHeight();
    if (&format == &GrayFormat)
        ResampleRowGray8(static_cast<uint8_t*>(row), width, sourceRow, sourceWidth, sourceHeight,
                         static_cast<const uint8_t*>(source.GetData()));
    else if (&format == &RgbByteFormat)
        ResampleRowRGB8(static_cast<uint8_t*>(row), width, sourceRow, sourceWidth, sourceHeight,
                        static_cast<const uint8_t*>(source.GetData()));
    else if (&format == &RgbFloatFormat)
        ResampleRowRGBFloat(static_cast<float*>(row), width, sourceRow, sourceWidth, sourceHeight,
                            static_cast<const float*>(source.GetData()));
    else if (&format == &RgbaByteFormat)
        ResampleRowRGBA8(static_cast<uint8_t*>(row), width, sourceRow, sourceWidth, sourceHeight,
                         static_cast<const uint8_t*>(source.GetData()));
    else
        ResampleRowRGBAFloat(static_cast<float*>(row), width, sourceRow, sourceWidth, sourceHeight,
                             static_cast<const float*>(source.GetData()));
}

// Works on the cube map bound at the moment. The faces get level 0 only, and GL's default
// minifying filter expects mipmaps, so without the linear filter the texture would count as
// incomplete.
void SetCubeMapSampling(QOpenGLExtraFunctions* gl)
{
    gl->glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Six faces of the panorama through the orientation, each uploaded as it is made. RGB rows of a small face are
// not 4-byte aligned, so unpacking goes byte by byte meanwhile.
void UploadCubeFaces(QOpenGLExtraFunctions* gl, IImage* face, const IImage* panorama, const glm::mat4& orientation,
                     GLenum internalFormat)
{
    // The upload always declares GL_RGB, so the face picture has to be square with three channels;
    // its data type picks between bytes and floats.
    const GLenum type = face->GetDataType() == IImage::Byte ? GL_UNSIGNED_BYTE : GL_FLOAT;
    const int side = face->GetWidth();
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int index = 0; index < 6; ++index) {
        // One face picture serves all six sides: glTexImage2D has copied the pixels by the time it
        // returns, so the next round may overwrite them.
        EquirectangularToCubeFace(face, panorama, index, orientation);
        // GL numbers the cube faces consecutively from +X, in the order +X, -X, +Y, -Y, +Z, -Z, so
        // index 3 is -Y.
        gl->glTexImage2D(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + index), 0,
                         GLint(GetTextureInternalFormat(internalFormat)), side, side, 0, GL_RGB, type, face->GetData());
    }
    // Four is GL's default, and the whole-picture upload in UpdateGLTexture relies on it.
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

} // namespace

// The update methods call this before they test their flags, because a change of context has to
// clear those flags first.
void TextureImpl::AdoptRenderContext(RenderContext* context)
{
    const std::weak_ptr<GlDeletionQueue> queue = context->GetDeletionQueue();
    if (IsSameDeletionQueue(m_pDeletionQueue, queue))
        return;
    // Names made under another context mean nothing in this one: hand them to their own queue while it lives,
    // and build anew.
    if (const std::shared_ptr<GlDeletionQueue> old = m_pDeletionQueue.lock()) {
        old->DeleteTextureLater(m_glTexture);
        old->DeleteTextureLater(m_glCubeTexture);
    }
    // Without the reset, DeleteGLTexture could later delete an unrelated texture that has the same
    // number in the new context.
    m_glTexture = 0;
    m_glCubeTexture = 0;
    m_bGLTextureUpToDate = false;
    m_bCubeTextureUpToDate = false;
    m_pDeletionQueue = queue;
}

// Makes no GL call, so it needs no current context. The old textures stay until the next update
// deletes and rebuilds them.
void TextureImpl::MarkGLDataOutOfDate()
{
    m_bGLTextureUpToDate = false;
    m_bCubeTextureUpToDate = false;
}

// Needs the context to be current. The name is zeroed through the reference in any case, so a
// caller that returns early afterwards is left with "no texture" and not with a stale name.
void TextureImpl::DeleteGLTexture(GLuint& name, RenderContext* context)
{
    QOpenGLExtraFunctions* gl = context->GetFunctions();
    if (name && gl->glIsTexture(name))
        gl->glDeleteTextures(1, &name);
    name = 0;
}

// Rebuilds the 2D texture if it is out of date: delete the old one, set the sampling, upload the
// working picture whole or resampled, then build the mipmaps.
void TextureImpl::UpdateGLTexture(RenderContext* context)
{
    AdoptRenderContext(context);
    if (m_bGLTextureUpToDate)
        return;
    // Set before the work, so a missing picture or a failed upload is not tried again on each
    // call, but only after the flag has been cleared.
    m_bGLTextureUpToDate = true;
    DeleteGLTexture(m_glTexture, context);
    m_eLastUpload = UploadNone;
    std::shared_ptr<IImage> picture = GetWorkingImage();
    // The scene's environment colour uploads its picture even while the texture is disabled.
    if ((!m_enabled.GetValue() && m_iId != ParameterIds::SceneEnvironmentColor) || !picture)
        return;

    QOpenGLExtraFunctions* gl = context->GetFunctions();
    gl->glGenTextures(1, &m_glTexture);
    gl->glBindTexture(GL_TEXTURE_2D, m_glTexture);
    // Wrap as the settings say; the filters start trilinear whatever the filtering setting, which binds apply.
    sTextureSampling sampling = GetSampling();
    sampling.filtering = 1;
    ApplyTextureSampling(gl, sampling);
    if (HasAnisotropicFiltering()) {
        // Starts at 1, which means no anisotropy, in case the query writes nothing.
        GLfloat anisotropy = 1.0f;
        gl->glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
        gl->glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
    }

    const sUploadFormat* format = UploadFormatOf(*picture);
    // Only the local pointer is replaced by the byte copy. Without an image manager there is no
    // conversion, and clearing the format skips the upload.
    if (format == &GrayFormat && picture->GetDataType() != IImage::Byte) {
        // Gray floats go up as clamped bytes; the working picture stays float for ray-cast sampling.
        if (IImageManager* images = ImageManager())
            picture = images->ConvertImage(picture, IImage::Gray, IImage::Byte);
        else
            format = nullptr;
    }
    if (format) {
        GLint maxSide = 0;
        gl->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
        const int limit = std::min(int(maxSide), MaxTextureSide);
        const int width = picture->GetWidth();
        const int height = picture->GetHeight();
        // The limit is applied before rounding. With a limit of 2048, a 4096 x 1024 picture has
        // its width cut to 2048, no longer matches its own size and so takes the resampled branch.
        const int glWidth = NearestPowerOfTwo(std::min(limit, width));
        const int glHeight = NearestPowerOfTwo(std::min(limit, height));
        const GLint internalFormat = GLint(GetTextureInternalFormat(format->internalFormat));
        DrainErrors(gl);
        if (glWidth == width && glHeight == height) {
            LogInformation() << SizeText(format->allocating, glWidth, glHeight);
            // An RGB byte row is 3 x width bytes, a multiple of 4 just when the width is: width 8
            // gives 24, while width 6 gives 18 where GL would step 20. RGBA and float pixels fill
            // multiples of 4 at any width and can go up in one call.
            const bool byRows = format == &GrayFormat || (format == &RgbByteFormat && width % 4 != 0);
            if (byRows) {
                // GL reads rows on 4-byte boundaries; these rows are packed.
                gl->glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, glWidth, glHeight, 0, format->format, format->type,
                                 nullptr);
                const uint8_t* rows = static_cast<const uint8_t*>(picture->GetData());
                const size_t rowBytes = size_t(width) * size_t(format->channels);
                // Sent singly, a row has no successor whose start GL could misplace, so the
                // alignment setting need not change.
                for (int row = 0; row < height; ++row)
                    gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, row, width, 1, format->format, format->type,
                                        rows + size_t(row) * rowBytes);
                m_eLastUpload = UploadWholeByRows;
            } else {
                gl->glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, glWidth, glHeight, 0, format->format, format->type,
                                 picture->GetData());
                m_eLastUpload = UploadWhole;
            }
            if (gl->glGetError() != GL_NO_ERROR)
                LogWarning() << SizeText(format->wholeFailed, glWidth, glHeight);
        } else {
            LogInformation() << SizeText(format->resampledAllocating, glWidth, glHeight);
            gl->glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, glWidth, glHeight, 0, format->format, format->type,
                             nullptr);
            m_eLastUpload = UploadResampled;
            // Storage is allocated empty and checked first, so no row is resampled for a texture
            // that could not be created.
            if (gl->glGetError() != GL_NO_ERROR) {
                LogWarning() << SizeText(format->resampledFailed, glWidth, glHeight);
            } else {
                const size_t componentBytes = format->type == GL_FLOAT ? sizeof(float) : 1;
                // Holds one output row in bytes whatever the component type: 1024 RGB float pixels
                // take 1024 x 3 x 4 = 12288 bytes.
                std::vector<uint8_t> row(size_t(glWidth) * size_t(format->channels) * componentBytes, 0);
                const sResampleStep rows = ResampleStep(glHeight, height);
                gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
                for (int line = 0; line < glHeight; ++line) {
                    // The row position is computed afresh from the line number, so rounding errors
                    // do not add up down the picture.
                    ResampleRowOf(*format, row.data(), glWidth, rows.start + float(line) * rows.step, *picture);
                    gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, line, glWidth, 1, format->format, format->type,
                                        row.data());
                }
                gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            }
        }
    }
    // Has to follow the upload, since the smaller levels are computed from level 0 and the
    // trilinear filter reads them.
    gl->glGenerateMipmap(GL_TEXTURE_2D);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
}

// Cuts a panorama into cube faces, shrinking and blurring it first where needed. A new blur or
// orientation does not trigger a rebuild by itself; the cube flag must have been cleared. An
// inactive texture returns with the flag untouched, so it is built once it becomes active.
void TextureImpl::UpdateEnvironmentCubeMap(float blur, const glm::mat4& orientation, RenderContext* context)
{
    AdoptRenderContext(context);
    if (!IsActive() || m_bCubeTextureUpToDate)
        return;
    m_bCubeTextureUpToDate = true;
    DeleteGLTexture(m_glCubeTexture, context);
    IImageManager* images = ImageManager();
    std::shared_ptr<IImage> picture = GetWorkingImage();
    if (!images || !picture)
        return;

    QOpenGLExtraFunctions* gl = context->GetFunctions();
    gl->glGenTextures(1, &m_glCubeTexture);
    gl->glBindTexture(GL_TEXTURE_CUBE_MAP, m_glCubeTexture);
    SetCubeMapSampling(gl);

    const IImage::eDataType type = picture->GetDataType();
    const int largest = m_iId == ParameterIds::SceneBackgroundColor ? 1024 : 256;
    // A face spans 90 of the panorama's 360 degrees, hence a quarter of its width. At 2048 x 1024
    // the background gets faces of 512 and keeps the picture as it is; other textures are capped
    // at 256, so the picture is reduced to 1024 x 512.
    int side = NearestPowerOfTwo(std::min(largest, picture->GetWidth() / 4));
    if (4 * side < picture->GetWidth() || 2 * side < picture->GetHeight())
        picture = images->ResizeImage(picture, 4 * side, 2 * side, IImage::RGB, type, IImageManager::Triangle);
    if (blur > 0.0f) {
        // The blur decides its own face size, which replaces the one computed above.
        side = BlurEnvironmentImage(picture, picture.get(), blur, images);
        LogInformation() << QString::asprintf("blur=%f %dx%d", double(blur), side, side);
    }
    // Recorded after shrinking and blurring, so it describes the picture the faces are cut from.
    m_lastCubeSource = QSize(picture->GetWidth(), picture->GetHeight());
    m_iLastCubeFaceSize = side;
    // The face takes the panorama's data type, so a byte panorama is sent as bytes even though the
    // texture stores 16-bit floats.
    const std::shared_ptr<IImage> face = images->CreateImage(side, side, IImage::RGB, type);
    UploadCubeFaces(gl, face.get(), picture.get(), orientation, GL_RGB16F);
    gl->glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}

// Puts a cube map into m_glTexture and shares that name and its flag with UpdateGLTexture.
// Whichever of the two runs first makes the other return early, so one texture should be updated
// through just one of them.
void TextureImpl::UpdateIrradianceCubeMap(const glm::mat4& orientation, RenderContext* context)
{
    AdoptRenderContext(context);
    if (!IsActive() || m_bGLTextureUpToDate)
        return;
    m_bGLTextureUpToDate = true;
    DeleteGLTexture(m_glTexture, context);
    IImageManager* images = ImageManager();
    const std::shared_ptr<IImage> picture = GetWorkingImage();
    if (!images || !picture)
        return;

    QOpenGLExtraFunctions* gl = context->GetFunctions();
    gl->glGenTextures(1, &m_glTexture);
    gl->glBindTexture(GL_TEXTURE_CUBE_MAP, m_glTexture);
    SetCubeMapSampling(gl);
    const std::shared_ptr<IImage> convolved =
        images->CreateImage(IrradianceWidth, IrradianceHeight, IImage::RGB, IImage::Byte);
    // The convolution runs once on the small unrotated panorama; the orientation comes in when the
    // faces are cut from the result.
    ConvolveEnvironmentImage(convolved.get(), picture.get(), 1.0f, IrradianceSamples);
    const std::shared_ptr<IImage> face =
        images->CreateImage(IrradianceFaceSide, IrradianceFaceSide, IImage::RGB, IImage::Byte);
    UploadCubeFaces(gl, face.get(), convolved.get(), orientation, GL_RGB8);
    gl->glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}
