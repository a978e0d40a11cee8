// A texture's GL objects, built on the GL thread from the working picture.
#include "materials/textures/TextureImpl.h"

#include "materials/textures/TextureRowResampling.h"
#include "render/EnvironmentMap.h"
#include "render/PowerOfTwo.h"
#include "render/TextureGl.h"

#include "IImageManager.h"
#include "Loggers.h"
#include "ParameterIds.h"

#include <algorithm>

namespace {

constexpr int MaxTextureSide = 2048;
constexpr int IrradianceWidth = 32;
constexpr int IrradianceHeight = 16;
constexpr int IrradianceFaceSide = 32;
constexpr int IrradianceSamples = 4096;

void ResampleRowOf(eTexelLayout layout, void* row, int width, float sourceRow, IImage& picture)
{
    const int sourceWidth = picture.GetWidth();
    const int sourceHeight = picture.GetHeight();
    switch (layout) {
    case eTexelLayout::Gray8:
        ResampleRowGray8(static_cast<uint8_t*>(row), width, sourceRow, sourceWidth, sourceHeight,
                         static_cast<const uint8_t*>(picture.GetData()));
        break;
    case eTexelLayout::Rgb8:
        ResampleRowRGB8(static_cast<uint8_t*>(row), width, sourceRow, sourceWidth, sourceHeight,
                        static_cast<const uint8_t*>(picture.GetData()));
        break;
    case eTexelLayout::RgbFloat:
        ResampleRowRGBFloat(static_cast<float*>(row), width, sourceRow, sourceWidth, sourceHeight,
                            static_cast<const float*>(picture.GetData()));
        break;
    case eTexelLayout::Rgba8:
        ResampleRowRGBA8(static_cast<uint8_t*>(row), width, sourceRow, sourceWidth, sourceHeight,
                         static_cast<const uint8_t*>(picture.GetData()));
        break;
    case eTexelLayout::RgbaFloat:
        ResampleRowRGBAFloat(static_cast<float*>(row), width, sourceRow, sourceWidth, sourceHeight,
                             static_cast<const float*>(picture.GetData()));
        break;
    }
}

} // namespace

void TextureImpl::AdoptRenderContext(RenderContext* context)
{
    if (!m_renderContext.Adopt(context))
        return;
    // Names made under another context mean nothing in this one: hand them to their own queue while it lives,
    // and build anew.
    m_texture.Release();
    m_cubeTexture.Release();
    m_bGLTextureUpToDate = false;
    m_bCubeTextureUpToDate = false;
}

void TextureImpl::MarkGLDataOutOfDate()
{
    m_bGLTextureUpToDate = false;
    m_bCubeTextureUpToDate = false;
}

void TextureImpl::UpdateGLTexture(RenderContext* context)
{
    AdoptRenderContext(context);
    if (m_bGLTextureUpToDate)
        return;
    m_bGLTextureUpToDate = true;
    m_texture.Delete(context);
    m_eLastUpload = TextureUploadNone;
    std::shared_ptr<IImage> picture = GetWorkingImage();
    if ((!m_enabled.GetValue() && m_iId != ParameterIds::SceneEnvironmentColor) || !picture)
        return;

    if (picture->GetFormat() == IImage::Gray && picture->GetDataType() != IImage::Byte) {
        // Gray floats go up as clamped bytes; the working picture stays float for ray-cast sampling. Without the
        // image manager the texture stays empty.
        IImageManager* images = ImageManager();
        picture = images ? images->ConvertImage(picture, IImage::Gray, IImage::Byte) : nullptr;
    }
    IImage* source = picture.get();
    const auto resample = [source](eTexelLayout layout, void* row, int width, int line, int lines) {
        const sResampleStep rows = ResampleStep(lines, source->GetHeight());
        ResampleRowOf(layout, row, width, rows.start + float(line) * rows.step, *source);
    };
    m_eLastUpload = UploadPictureTexture(context, m_texture, GetSampling(), source, MaxTextureSide, resample);
}

void TextureImpl::UpdateEnvironmentCubeMap(float blur, const glm::mat4& orientation, RenderContext* context)
{
    AdoptRenderContext(context);
    if (!IsActive() || m_bCubeTextureUpToDate)
        return;
    m_bCubeTextureUpToDate = true;
    m_cubeTexture.Delete(context);
    IImageManager* images = ImageManager();
    std::shared_ptr<IImage> picture = GetWorkingImage();
    if (!images || !picture)
        return;

    const IImage::eDataType type = picture->GetDataType();
    const int largest = m_iId == ParameterIds::SceneBackgroundColor ? 1024 : 256;
    int side = NearestPowerOfTwo(std::min(largest, picture->GetWidth() / 4));
    if (4 * side < picture->GetWidth() || 2 * side < picture->GetHeight())
        picture = images->ResizeImage(picture, 4 * side, 2 * side, IImage::RGB, type, IImageManager::Triangle);
    if (blur > 0.0f) {
        side = BlurEnvironmentImage(picture, picture.get(), blur, images);
        LogInformation() << QString::asprintf("blur=%f %dx%d", double(blur), side, side);
    }
    m_lastCubeSource = QSize(picture->GetWidth(), picture->GetHeight());
    m_iLastCubeFaceSize = side;
    const std::shared_ptr<IImage> face = images->CreateImage(side, side, IImage::RGB, type);
    UploadCubeMapTexture(context, m_cubeTexture, face.get(), picture.get(), orientation, eCubeTexels::HalfFloat);
}

void TextureImpl::UpdateIrradianceCubeMap(const glm::mat4& orientation, RenderContext* context)
{
    AdoptRenderContext(context);
    if (!IsActive() || m_bGLTextureUpToDate)
        return;
    m_bGLTextureUpToDate = true;
    m_texture.Delete(context);
    IImageManager* images = ImageManager();
    const std::shared_ptr<IImage> picture = GetWorkingImage();
    if (!images || !picture)
        return;

    const std::shared_ptr<IImage> convolved =
        images->CreateImage(IrradianceWidth, IrradianceHeight, IImage::RGB, IImage::Byte);
    ConvolveEnvironmentImage(convolved.get(), picture.get(), 1.0f, IrradianceSamples);
    const std::shared_ptr<IImage> face =
        images->CreateImage(IrradianceFaceSide, IrradianceFaceSide, IImage::RGB, IImage::Byte);
    UploadCubeMapTexture(context, m_texture, face.get(), convolved.get(), orientation, eCubeTexels::Byte);
}
