// A layer's GPU data: its textures, the reflectance table, its programs and what they are handed per draw.
#include "materials/MaterialLayerImpl.h"

#include "materials/FresnelReflectance.h"
#include "materials/MaterialImpl.h"
#include "materials/MaterialManager.h"
#include "render/MaterialProgram.h"
#include "render/MaterialProgramCache.h"
#include "render/MaterialProgramMask.h"
#include "render/RenderContext.h"
#include "render/TextureGl.h"

#include "IApplicationContext.h"
#include "IBooleanParameter.h"
#include "IColorParameter.h"
#include "IImageManager.h"
#include "IScene.h"
#include "ISceneProperties.h"

#include <QCoreApplication>

#include <cmath>
#include <iterator>

namespace {

// Columns run over the cosine of the incidence angle; rows, with a thickness map, over the film thickness.
constexpr int TableWidth = 64;
constexpr int ThicknessRows = 128;
// Scales an angle of 0 to pi/2 to the range 0 to 1.
constexpr float TwoOverPi = 0.63661975f;
constexpr float RadiansPerDegree = 0.017453292f;

// The reflection colours at normal and grazing incidence and the level that blends between them.
struct sTint
{
    float level;
    glm::vec3 normal;
    glm::vec3 grazing;
};

// Multiplies the reflectance by a colour between the normal and the grazing one. The two early
// returns also keep the exponents below from dividing by zero, which levels of exactly 0 and 1
// would cause.
glm::vec3 Tinted(const glm::vec3& reflectance, float cosTheta, const sTint& tint)
{
    if (tint.level <= 0.0f)
        return reflectance * tint.normal;
    if (tint.level >= 1.0f)
        return reflectance * tint.grazing;
    // 0 at normal, 1 at grazing incidence.
    const float angle = std::acos(std::fabs(cosTheta)) * TwoOverPi;
    // The level bends the curve over the angle. At 0.5 both exponents are 1 and the blend is
    // linear; at an angle of 0.5, level 0.25 gives 0.5^2 = 0.25 and level 0.75 gives 1 - 0.5^2 =
    // 0.75, so a higher level brings in the grazing colour earlier.
    const float blend = tint.level <= 0.5f ? std::pow(angle, 0.5f / tint.level)
                                           : 1.0f - std::pow(1.0f - angle, 0.5f / (1.0f - tint.level));
    return reflectance * (tint.normal + (tint.grazing - tint.normal) * blend);
}

// The weights add up to 1, so a grey keeps its own value.
float Luminance(const glm::vec3& colour)
{
    return 0.212671f * colour.r + 0.71516f * colour.g + 0.072169f * colour.b;
}

// The texture "mapping" value of UV set 1.
constexpr int MappingUv1 = 1;

// Adds the feature when the texture is usable, with its UV-set-1 twin when it maps with UV1.
bool AddTexture(uint64_t& mask, const TextureImpl& texture, uint64_t feature, uint64_t uv1Feature)
{
    // The result lets callers chain further conditions on the texture; an unusable one leaves the
    // mask untouched.
    if (!texture.IsActive())
        return false;
    mask |= feature;
    if (texture.GetMapping() == MappingUv1)
        mask |= uv1Feature;
    return true;
}

// A null scene, missing properties or a missing parameter all count as no floor.
bool IsFloorEnabled(IScene* scene)
{
    ISceneProperties* properties = scene ? scene->GetProperties() : nullptr;
    IBooleanParameter* floor = properties ? properties->GetFloorEnabledParameter() : nullptr;
    return floor && floor->GetValue();
}

} // namespace

// The context is adopted first because a change of context drops the table and the programs that
// the later steps would otherwise keep using. The mask must be stored before a program is
// requested, since CachedProgram builds its key from it.
void MaterialLayerImpl::PrepareRenderData(RenderContext* context, IScene* scene)
{
    AdoptRenderContext(context);
    const uint64_t mask = GetProgramMask(scene);
    if (mask != m_programMask) {
        // Variants of the old mask; the cache keeps them.
        m_pProgram = nullptr;
        m_pLightmapProgram = nullptr;
        m_pSkinnedProgram = nullptr;
    }
    m_programMask = mask;
    // Uploads do not depend on the mask: the textures of disabled parts are updated too.
    for (TextureImpl* texture :
         {&m_mask.GetTextureImpl(), &m_diffuseColor.GetTextureImpl(), &m_emissiveColor.GetTextureImpl(),
          &m_reflection.GetTextureImpl(), &m_transmission.GetTextureImpl(), &m_roughness.GetTextureImpl(),
          &m_bump.GetTextureImpl(), &m_anisotropy.GetTextureImpl(), &m_anisotropyAngle.GetTextureImpl(),
          &m_thinFilmThickness.GetTextureImpl()})
        texture->UpdateGLTexture(context);

    // An existing table is kept as it is, so a change to a value it was computed from shows only
    // after ReleaseReflectanceTexture.
    if (!m_specularEnabled.GetValue() || m_reflectanceTexture.GetName())
        return;
    const std::shared_ptr<IImage> table = CreateReflectanceImage();
    // Without an image manager the name stays 0, and the next call tries again.
    if (!table)
        return;
    UploadTableTexture(context, m_reflectanceTexture, *table);
}

uint64_t MaterialLayerImpl::GetProgramMask(IScene* scene) const
{
    // The material's own flags; a layer outside a material (tests) stands alone.
    const MaterialImpl* material = dynamic_cast<const MaterialImpl*>(m_pMaterial);
    const MaterialManager* manager = material ? material->GetManager() : nullptr;
    const bool floor = manager && manager->GetFloorMaterial() == material;
    const bool doubleSided = material && material->IsDoubleSided();
    // Inside a material the answer covers its layers together, so one opaque layer turns
    // refraction and transmission off for the others as well.
    const bool seeThrough = material ? material->AreAllLayersTransparent() : IsTransparent();

    uint64_t mask = 0;
    // The floor does not clip itself; other materials get the clip plane while the scene shows its
    // floor.
    if (floor)
        mask |= ProgramFeatureFloor;
    else if (IsFloorEnabled(scene))
        mask |= ProgramFeatureClipPlane;

    AddTexture(mask, m_mask.GetTextureImpl(), ProgramFeatureMask, ProgramFeatureMaskTc1);

    const bool diffuse = m_diffuseEnabled.GetValue();
    const bool specular = m_specularEnabled.GetValue();
    if (diffuse || specular) {
        // A NaN amount is not 0: the comparison is false for it.
        const TextureImpl& bump = m_bump.GetTextureImpl();
        // The order of the conditions matters because AddTexture changes the mask. A zero amount
        // stops before the bump feature is set, and parallax is considered only once the bump
        // texture is in. A normal map therefore gets bump but not parallax mapping.
        if (!(m_bump.GetInternalValue() == 0.0f) && AddTexture(mask, bump, ProgramFeatureBump, ProgramFeatureBumpTc1) &&
            m_parallaxMapping.GetValue() && !bump.IsNormalMap())
            mask |= ProgramFeatureParallaxMapping;
        if (doubleSided)
            mask |= ProgramFeatureDoubleSided;
    }

    if (m_emissiveEnabled.GetValue() && m_emissiveLevel.GetInternalValue() > 0.0f) {
        mask |= ProgramFeatureEmissive;
        AddTexture(mask, m_emissiveColor.GetTextureImpl(), ProgramFeatureEmissiveTexture,
                   ProgramFeatureEmissiveTextureTc1);
    }

    if (diffuse) {
        mask |= ProgramFeatureDiffuse;
        const TextureImpl& texture = m_diffuseColor.GetTextureImpl();
        // The alpha layer mask needs a usable diffuse texture, one that has an alpha channel, and
        // its own switch turned on.
        if (AddTexture(mask, texture, ProgramFeatureDiffuseTexture, ProgramFeatureDiffuseTextureTc1) &&
            texture.HasAlpha() && m_diffuseAlphaLayerMask.GetValue())
            mask |= ProgramFeatureDiffuseTextureLayerMask;
    }

    if (specular) {
        mask |= ProgramFeatureSpecular;
        AddTexture(mask, m_reflection.GetTextureImpl(), ProgramFeatureReflectionTexture,
                   ProgramFeatureReflectionTextureTc1);
        if (m_roughness.GetInternalValue() > 0.0f) {
            mask |= ProgramFeatureRoughness;
            AddTexture(mask, m_roughness.GetTextureImpl(), ProgramFeatureRoughnessTexture,
                       ProgramFeatureRoughnessTextureTc1);
        }
        if (m_anisotropy.GetInternalValue() > 0.0f) {
            // Anisotropy brings the roughness feature along, even where the roughness value itself
            // is 0.
            mask |= ProgramFeatureRoughness | ProgramFeatureAnisotropy;
            AddTexture(mask, m_anisotropy.GetTextureImpl(), ProgramFeatureAnisotropyTexture,
                       ProgramFeatureAnisotropyTextureTc1);
            // AddTexture has to stand first in the condition: with the operands swapped, a nonzero
            // angle would skip the call and the angle texture would be missing from the mask.
            if (AddTexture(mask, m_anisotropyAngle.GetTextureImpl(), ProgramFeatureAnisotropyAngleTexture,
                           ProgramFeatureAnisotropyAngleTextureTc1) ||
                m_anisotropyAngle.GetInternalValue() != 0.0f)
                mask |= ProgramFeatureAnisotropyAngle;
        }
        // CreateReflectanceImage makes the table 128 rows high under the same two conditions, film
        // on and map usable, so the program and the table's shape have to be changed together.
        if (m_thinFilmEnabled.GetValue())
            AddTexture(mask, m_thinFilmThickness.GetTextureImpl(), ProgramFeatureThicknessTexture,
                       ProgramFeatureThicknessTextureTc1);
        // A diffuse part rules out refraction and transmission, whatever the other layers are
        // like.
        if (!diffuse && seeThrough) {
            if (IsRefractive() && !floor)
                mask |= ProgramFeatureRefraction;
            if (HasTintedTransmission()) {
                mask |= ProgramFeatureTransmission;
                // While the transmission parameter is disabled its texture is left out, but the
                // transmission feature stays set for the tint.
                if (m_transmission.IsEnabled())
                    AddTexture(mask, m_transmission.GetTextureImpl(), ProgramFeatureTransmissionTexture,
                               ProgramFeatureTransmissionTextureTc1);
            }
        }
    }

    // These two tests come last because they look at the feature bits gathered above; a feature
    // added after them would not request its texture coordinates.
    if (mask & ProgramFeaturesReadingTexCoord0)
        mask |= ProgramFeatureTexCoord0;
    if (mask & ProgramFeaturesReadingTexCoord1)
        mask |= ProgramFeatureTexCoord1;
    return mask;
}

void MaterialLayerImpl::GetProgramInputs(IScene* scene, sLayerProgramInputs& inputs) const
{
    // These values stand when there is no scene or it has no properties.
    inputs.irradianceCubeMap = 0;
    inputs.environmentCubeMap = 0;
    inputs.environmentColor = glm::vec3(0.0f);
    if (ISceneProperties* properties = scene ? scene->GetProperties() : nullptr) {
        IColorParameter* colour = properties->GetEnvironmentColorParameter();
        const auto* environment = static_cast<const TextureImpl*>(colour->GetTexture());
        // Names stay behind when the picture goes; only a texture with one is bound.
        if (environment->IsActive()) {
            inputs.irradianceCubeMap = environment->GetGLTexture();
            inputs.environmentCubeMap = environment->GetGLCubeTexture();
        }
        // The colour and intensity apply with or without an active environment picture.
        const float intensity =
            static_cast<const ScalarParameterImpl*>(properties->GetEnvironmentIntensityParameter())->GetInternalValue();
        inputs.environmentColor = glm::vec3(colour->GetValue()) * intensity;
    }

    // The position in this array is the slot number. The order differs from the upload list in
    // PrepareRenderData, with emissive before diffuse, and the assertion below checks the count
    // but not the order.
    const TextureImpl* const textures[] = {
        &m_mask.GetTextureImpl(),       &m_emissiveColor.GetTextureImpl(), &m_diffuseColor.GetTextureImpl(),
        &m_reflection.GetTextureImpl(), &m_transmission.GetTextureImpl(),  &m_roughness.GetTextureImpl(),
        &m_bump.GetTextureImpl(),       &m_anisotropy.GetTextureImpl(),    &m_anisotropyAngle.GetTextureImpl()};
    static_assert(std::size(textures) == sLayerProgramInputs::LayerTextureCount, "one texture per slot");
    for (size_t slot = 0; slot < std::size(textures); ++slot)
        inputs.textures[slot] = textures[slot]->GetMaterialTexture();
    inputs.reflectanceTexture = m_reflectanceTexture.GetName();
    // The thickness map has a field of its own outside the nine slots.
    inputs.thickness = m_thinFilmThickness.GetTextureImpl().GetMaterialTexture();

    // The layer mask's value scales the emissive, diffuse and reflection terms here, but not the
    // transmission colour.
    const float mask = m_mask.GetInternalValue();
    inputs.emissiveColor = glm::vec3(m_emissiveColor.GetValue()) * m_emissiveLevel.GetInternalValue() * mask;
    const float opacity = m_diffuseOpacity.GetInternalValue() * mask;
    // The colour is premultiplied by opacity: a channel of 0.8 with opacity 0.5 and mask 0.5 gives
    // an alpha of 0.25 and a channel of 0.2.
    inputs.diffuseColor = glm::vec4(glm::vec3(m_diffuseColor.GetValue()) * opacity, opacity);
    // Holds the mask alone, because the reflection colours are already multiplied into the
    // reflectance table.
    inputs.reflectionColor = glm::vec4(mask);
    const glm::vec3 transmission = GetTransmissionColor();
    // The fourth component carries the brightness of the tint.
    inputs.transmissionColor = glm::vec4(transmission, Luminance(transmission));
    inputs.roughness = m_roughness.GetInternalValue();
    inputs.anisotropy = m_anisotropy.GetInternalValue();
    inputs.anisotropyAngleRadians = m_anisotropyAngle.GetInternalValue() * RadiansPerDegree;
    inputs.bumpAmount = m_bump.GetInternalValue();
    // The parameter keeps n at 0.01 or more; should a 0 slip through, no bending beats an infinite ratio.
    const float n = m_ior.GetN();
    // The first component is the inverse index, about 0.667 for n = 1.5; the second is the
    // refraction level.
    inputs.refraction = glm::vec2(n > 0.0f ? 1.0f / n : 1.0f, m_refractionLevel.GetInternalValue());
}

MaterialProgram* MaterialLayerImpl::GetProgram(RenderContext* context)
{
    return CachedProgram(context, m_pProgram, 0);
}

MaterialProgram* MaterialLayerImpl::GetLightmapProgram(RenderContext* context)
{
    return CachedProgram(context, m_pLightmapProgram, ProgramFeatureLightmap);
}

MaterialProgram* MaterialLayerImpl::GetSkinnedProgram(RenderContext* context)
{
    return CachedProgram(context, m_pSkinnedProgram, ProgramFeatureSkinning);
}

// The cached pointer is passed by reference, so the result lands in the member of the variant that
// was asked for.
MaterialProgram* MaterialLayerImpl::CachedProgram(RenderContext* context, MaterialProgram*& cached, uint64_t features)
{
    if (!context)
        return nullptr;
    // A draw under a context the layer was not prepared for must not reach the old renderer's variants.
    AdoptRenderContext(context);
    // A hit is returned without comparing masks; this holds because PrepareRenderData clears the
    // pointers whenever the mask changes.
    if (cached)
        return cached;
    const std::shared_ptr<MaterialProgramCache> cache = context->GetMaterialProgramCache();
    // A null result is not remembered as an answer, so the next call asks the cache again.
    if (cache)
        cached = cache->GetProgram(context, m_programMask | features);
    return cached;
}

void MaterialLayerImpl::AdoptRenderContext(RenderContext* context)
{
    if (!m_renderContext.Adopt(context))
        return;
    ReleaseReflectanceTexture();
    // They were the old renderer's cache's, which it clears when its context goes.
    m_pProgram = nullptr;
    m_pLightmapProgram = nullptr;
    m_pSkinnedProgram = nullptr;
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
    // A thickness map has no effect while the film is off.
    const bool thicknessMap = thin && static_cast<const TextureImpl*>(m_thinFilmThickness.GetTexture())->IsActive();
    const int rows = thicknessMap ? ThicknessRows : 1;
    std::shared_ptr<IImage> table = images->CreateImage(TableWidth, rows, IImage::RGBA, IImage::Byte);

    // Each index is looked up once per wavelength here rather than per texel.
    sSpectralIndex vacuum;
    sSpectralIndex layer;
    sSpectralIndex film;
    // The null index stands for the vacuum the light comes from.
    SampleSpectralIndex(nullptr, vacuum);
    SampleSpectralIndex(&m_ior, layer);
    // Without a film this index is left unsampled; the loop reads it in the thin-film branch
    // alone.
    if (thin)
        SampleSpectralIndex(&m_thinFilmIor, film);
    const sTint tint{m_reflection90Level.GetInternalValue(), glm::vec3(m_reflection.GetValue()),
                     glm::vec3(m_reflection90.GetValue())};
    const float minThicknessNm = m_thinFilmMinThickness.GetInternalValue();
    const float maxThicknessNm = m_thinFilmThickness.GetInternalValue();
    // Dividing by 127 rather than 128 puts the maximum thickness exactly on the last row.
    const float rowStep = thicknessMap ? 1.0f / float(ThicknessRows - 1) : 0.0f;

    for (int row = 0; row < rows; ++row) {
        // With a map, a range of 100 to 354 nm rises by 2 nm a row, so row 10 stands for 120 nm.
        // Without one the single row uses the maximum and ignores the minimum.
        const float thicknessNm =
            thicknessMap ? minThicknessNm + float(row) * rowStep * (maxThicknessNm - minThicknessNm) : maxThicknessNm;
        for (int column = 0; column < TableWidth; ++column) {
            // Column 0 is grazing incidence and column 63 is normal incidence.
            const float cosTheta = float(column) / float(TableWidth - 1);
            glm::vec3 reflectance;
            float mean = 0.0f;
            // The film function returns its mean through the last argument, while the plain
            // Fresnel branch derives it from the colour's luminance.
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
