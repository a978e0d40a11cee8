// A layer's GPU data: its textures, the reflectance table and (later) its programs.
#include "materials/MaterialLayerImpl.h"

#include "materials/FresnelReflectance.h"
#include "render/TextureGl.h"

#include "IApplicationContext.h"
#include "IImageManager.h"

#include <QCoreApplication>

#include <cmath>

namespace {

// Columns run over the cosine of the incidence angle; rows, with a thickness map, over the film thickness.
constexpr int TableWidth = 64;
constexpr int ThicknessRows = 128;
constexpr float TwoOverPi = 0.63661975f;

// The reflection colours at normal and grazing incidence and the level that blends between them.
struct sTint
{
    float level;
    glm::vec3 normal;
    glm::vec3 grazing;
};

glm::vec3 Tinted(const glm::vec3& reflectance, float cosTheta, const sTint& tint)
{
    if (tint.level <= 0.0f)
        return reflectance * tint.normal;
    if (tint.level >= 1.0f)
        return reflectance * tint.grazing;
    // 0 at normal, 1 at grazing incidence.
    const float angle = std::acos(std::fabs(cosTheta)) * TwoOverPi;
    const float blend = tint.level <= 0.5f ? std::pow(angle, 0.5f / tint.level)
                                           : 1.0f - std::pow(1.0f - angle, 0.5f / (1.0f - tint.level));
    return reflectance * (tint.normal + (tint.grazing - tint.normal) * blend);
}

float Luminance(const glm::vec3& colour)
{
    return 0.212671f * colour.r + 0.71516f * colour.g + 0.072169f * colour.b;
}

} // namespace

void MaterialLayerImpl::PrepareRenderData(RenderContext* context, Scene* scene)
{
    m_programMask = GetProgramMask(scene);
    for (TextureImpl* texture :
         {&m_mask.GetTextureImpl(), &m_diffuseColor.GetTextureImpl(), &m_emissiveColor.GetTextureImpl(),
          &m_reflection.GetTextureImpl(), &m_transmission.GetTextureImpl(), &m_roughness.GetTextureImpl(),
          &m_bump.GetTextureImpl(), &m_anisotropy.GetTextureImpl(), &m_anisotropyAngle.GetTextureImpl(),
          &m_thinFilmThickness.GetTextureImpl()})
        texture->UpdateGLTexture(context);

    if (m_renderContext.Adopt(context))
        ReleaseReflectanceTexture();
    if (!m_specularEnabled.GetValue() || m_reflectanceTexture.GetName())
        return;
    const std::shared_ptr<IImage> table = CreateReflectanceImage();
    if (!table)
        return;
    UploadTableTexture(context, m_reflectanceTexture, *table);
}

// Stand-ins until the renderer has its material program cache: no feature bits and no programs.
uint64_t MaterialLayerImpl::GetProgramMask(Scene*) const
{
    return 0;
}

MaterialProgram* MaterialLayerImpl::GetProgram(RenderContext*)
{
    return m_pProgram;
}

MaterialProgram* MaterialLayerImpl::GetLightmapProgram(RenderContext*)
{
    return m_pLightmapProgram;
}

MaterialProgram* MaterialLayerImpl::GetSkinnedProgram(RenderContext*)
{
    return m_pSkinnedProgram;
}

void MaterialLayerImpl::ReleaseReflectanceTexture()
{
    m_reflectanceTexture.Release();
}

std::shared_ptr<IImage> MaterialLayerImpl::CreateReflectanceImage() const
{
    IImageManager* images = RunningImageManager();
    if (!images)
        return nullptr;
    const bool thin = m_thinFilmEnabled.GetValue();
    const bool thicknessMap = thin && static_cast<const TextureImpl*>(m_thinFilmThickness.GetTexture())->IsActive();
    const int rows = thicknessMap ? ThicknessRows : 1;
    std::shared_ptr<IImage> table = images->CreateImage(TableWidth, rows, IImage::RGBA, IImage::Byte);

    // Each index is looked up once per wavelength here rather than per texel.
    sSpectralIndex vacuum;
    sSpectralIndex layer;
    sSpectralIndex film;
    SampleSpectralIndex(nullptr, vacuum);
    SampleSpectralIndex(&m_ior, layer);
    if (thin)
        SampleSpectralIndex(&m_thinFilmIor, film);
    const sTint tint{m_reflection90Level.GetInternalValue(), glm::vec3(m_reflection.GetValue()),
                     glm::vec3(m_reflection90.GetValue())};
    const float minThicknessNm = m_thinFilmMinThickness.GetInternalValue();
    const float maxThicknessNm = m_thinFilmThickness.GetInternalValue();
    const float rowStep = thicknessMap ? 1.0f / float(ThicknessRows - 1) : 0.0f;

    for (int row = 0; row < rows; ++row) {
        const float thicknessNm =
            thicknessMap ? minThicknessNm + float(row) * rowStep * (maxThicknessNm - minThicknessNm) : maxThicknessNm;
        for (int column = 0; column < TableWidth; ++column) {
            const float cosTheta = float(column) / float(TableWidth - 1);
            glm::vec3 reflectance;
            float mean = 0.0f;
            if (thin) {
                reflectance = ThinFilmReflectance(cosTheta, thicknessNm, vacuum, film, layer, mean);
            } else {
                reflectance = SpectralFresnelReflectance(cosTheta, vacuum, layer);
                mean = Luminance(reflectance);
            }
            table->SetPixel(column, row, glm::vec4(Tinted(reflectance, cosTheta, tint), mean));
        }
    }
    return table;
}
