/*
 * Holds one layer's parameters and derives from them which are visible and enabled, how the layer
 * passes light and which files it refers to. A parameter reports a change by its id to the layer,
 * its owner; the layer turns the id into a bit, refreshes the dependent flags, drops the
 * reflectance texture if one of its inputs changed, and then passes the id on to the material.
 * Undo commands go up the same way. The flags are kept state, set by the constructor and updated
 * block by block, while the questions about transparency are answered from the parameters at each
 * call.
 */
#include "materials/MaterialLayerImpl.h"

#include "materials/textures/TextureFileNames.h"

#include "IFileNameParameter.h"
#include "ParameterIds.h"

#include <algorithm>

namespace {

// Stands for a change of everything. It is also the base of the bit numbers, so the ids from here
// to 202 take bits 0 to 27 without colliding.
constexpr int AllBitsId = 175;
constexpr int MaskId = 178;
constexpr int DiffuseId = 179;
constexpr int DiffuseColorId = 180;
constexpr int DiffuseOpacityId = 181;
constexpr int DiffuseAlphaLayerMaskId = 182;
constexpr int EmissiveId = 183;
constexpr int EmissiveColorId = 184;
constexpr int EmissiveLevelId = 185;
constexpr int SpecularId = 186;
constexpr int ReflectionId = 187;
constexpr int TransmissionId = 188;
constexpr int IndexOfRefractionId = 190;
constexpr int Reflection90LevelId = 191;
constexpr int Reflection90Id = 192;
constexpr int RoughnessId = 193;
constexpr int BumpId = 194;
constexpr int ParallaxMappingId = 195;
constexpr int AnisotropyId = 196;
constexpr int AnisotropyAngleId = 197;
constexpr int RefractionLevelId = 198;
constexpr int ThinFilmId = 199;
constexpr int ThinFilmThicknessId = 200;
constexpr int ThinFilmMinThicknessId = 201;
constexpr int ThinFilmIndexId = 202;

constexpr uint32_t AllBits = ~0u;
constexpr float FilmIndexN = 2.5f;
// A transmission component at or below this lets no light through; components this far apart tint it.
constexpr float TransmissionThreshold = 0.01f;

// Example: DiffuseId gives 179 - 175 = 4, so bit 4. An id outside the range wraps onto some bit,
// such as 170 onto bit 27; that only reruns a block, which reads current values anyway.
constexpr uint32_t Bit(int id)
{
    // Modulo 32 in unsigned arithmetic, so that no id shifts out of range.
    return 1u << (unsigned(id - AllBitsId) % 32u);
}

template <typename TParameter>
void SetFlags(TParameter& parameter, bool visible, bool enabled)
{
    parameter.SetVisible(visible);
    parameter.SetEnabled(enabled);
}

// The texture of a texture-capable parameter, for reading in const members.
template <typename TParameter>
const TextureImpl& TextureOf(const TParameter& parameter)
{
    // The pointer is not checked: a parameter without a texture, which answers null, must not be
    // passed here.
    return *static_cast<const TextureImpl*>(parameter.GetTexture());
}

bool HasActiveAlphaTexture(const TextureImpl& texture)
{
    return texture.IsActive() && texture.HasAlpha();
}

// One component above the threshold is enough: (0, 0, 0.02) transmits, while 0.01 in all three
// does not.
bool TransmitsLight(const glm::vec3& colour)
{
    return colour.r > TransmissionThreshold || colour.g > TransmissionThreshold || colour.b > TransmissionThreshold;
}

// The measured data file, empty for the other types.
QString GetIorFileName(IndexOfRefractionImpl& index)
{
    return index.HasMeasuredData() ? index.GetFileNameParameter()->GetValue() : QString();
}

void UpdateIorFileName(const QMap<QString, QString>& renames, IndexOfRefractionImpl& index)
{
    const QString fileName = GetIorFileName(index);
    // An empty name is never looked up, so an index without measured data stays untouched even if
    // the map has an empty key. The lookup is done once: with a to b and b to c in the map, a
    // becomes b.
    const auto renamed = fileName.isEmpty() ? renames.constEnd() : renames.constFind(fileName);
    if (renamed != renames.constEnd())
        index.GetFileNameParameter()->SetValue(*renamed);
}

} // namespace

// Squares the converted value, which spreads the low end: 0.5 from the base class becomes 0.25,
// and 0.1 becomes 0.01. Code that reads the internal value must not square it again.
float TextureRoughnessParameter::ToInternalValue(float value) const
{
    const float linear = TextureScalarParameterImpl::ToInternalValue(value);
    return linear * linear;
}

// The material receives every notification and command of the layer through a plain pointer, so it
// must not be null and must outlive the layer.
MaterialLayerImpl::MaterialLayerImpl(IParameterOwner* material)
    : m_pMaterial(material), m_name(QStringLiteral("Layer"), ParameterIds::MaterialLayerName, this, nullptr),
      m_enabled(true, ParameterIds::MaterialLayerEnabled, this),
      m_mask(100.0f, 0.0f, 100.0f, 1, MaskId, this, 0.01f, TextureTypeSingleValue),
      m_bump(0.0f, 0.0f, 10.0f, 3, BumpId, this, 1.0f, TextureTypeBump),
      m_parallaxMapping(false, ParallaxMappingId, this), m_diffuseEnabled(true, DiffuseId, this),
      m_diffuseColor(glm::vec3(0.8f), DiffuseColorId, this, TextureTypeColor),
      m_diffuseOpacity(100.0f, 0.0f, 100.0f, 1, DiffuseOpacityId, this, 0.01f),
      m_diffuseAlphaLayerMask(false, DiffuseAlphaLayerMaskId, this), m_emissiveEnabled(false, EmissiveId, this),
      m_emissiveColor(glm::vec3(1.0f), EmissiveColorId, this, TextureTypeColor),
      m_emissiveLevel(100.0f, 0.0f, 1000.0f, 2, EmissiveLevelId, this, 0.01f),
      m_specularEnabled(true, SpecularId, this), m_reflection(glm::vec3(1.0f), ReflectionId, this, TextureTypeColor),
      m_reflection90(glm::vec3(1.0f), Reflection90Id, this),
      m_reflection90Level(0.0f, 0.0f, 100.0f, 2, Reflection90LevelId, this, 0.01f),
      m_transmission(glm::vec3(1.0f), TransmissionId, this, TextureTypeColor), m_ior(IndexOfRefractionId, this),
      m_roughness(0.0f, 0.0f, 100.0f, 1, RoughnessId, this, 0.01f, TextureTypeSingleValue),
      m_anisotropy(0.0f, 0.0f, 100.0f, 1, AnisotropyId, this, 0.01f, TextureTypeSingleValue),
      m_anisotropyAngle(0.0f, -180.0f, 180.0f, 1, AnisotropyAngleId, this, 1.0f, TextureTypeSingleValue),
      m_refractionLevel(0.0f, 0.0f, 1000.0f, 2, RefractionLevelId, this, 0.01f),
      m_thinFilmEnabled(false, ThinFilmId, this),
      m_thinFilmThickness(200.0f, 0.0f, 1000.0f, 1, ThinFilmThicknessId, this, 1.0f, TextureTypeSingleValue),
      m_thinFilmMinThickness(50.0f, 1.0f, 1000.0f, 1, ThinFilmMinThicknessId, this, 1.0f),
      m_thinFilmIor(ThinFilmIndexId, this)
{
    // The film shares its index type with the layer's own index, so its different default has to
    // be set afterwards.
    m_thinFilmIor.GetNParameter()->SetValueNoUndo(FilmIndexN);
    // Brings the flags in line with the defaults. Without it they would stay unset until a first
    // change, and later updates read flags left by earlier ones.
    UpdateDependentParameters(AllBits);
}

MaterialLayerImpl::~MaterialLayerImpl()
{
    ReleaseReflectanceTexture();
}

// This and the following getters return addresses of members: the pointers live as long as the
// layer, and callers must not delete them.
IStringParameter* MaterialLayerImpl::GetNameParameter()
{
    return &m_name;
}

IBooleanParameter* MaterialLayerImpl::GetEnabledParameter()
{
    return &m_enabled;
}

IScalarParameter* MaterialLayerImpl::GetMaskParameter()
{
    return &m_mask;
}

IBooleanParameter* MaterialLayerImpl::GetDiffuseEnabledParameter()
{
    return &m_diffuseEnabled;
}

IColorParameter* MaterialLayerImpl::GetDiffuseColorParameter()
{
    return &m_diffuseColor;
}

IScalarParameter* MaterialLayerImpl::GetDiffuseOpacityParameter()
{
    return &m_diffuseOpacity;
}

IBooleanParameter* MaterialLayerImpl::GetDiffuseAlphaLayerMaskParameter()
{
    return &m_diffuseAlphaLayerMask;
}

IBooleanParameter* MaterialLayerImpl::GetEmissiveEnabledParameter()
{
    return &m_emissiveEnabled;
}

IColorParameter* MaterialLayerImpl::GetEmissiveColorParameter()
{
    return &m_emissiveColor;
}

IScalarParameter* MaterialLayerImpl::GetEmissiveLevelParameter()
{
    return &m_emissiveLevel;
}

IBooleanParameter* MaterialLayerImpl::GetSpecularEnabledParameter()
{
    return &m_specularEnabled;
}

IColorParameter* MaterialLayerImpl::GetReflectionParameter()
{
    return &m_reflection;
}

IColorParameter* MaterialLayerImpl::GetTransmissionParameter()
{
    return &m_transmission;
}

IIndexOfRefraction* MaterialLayerImpl::GetIndexOfRefraction()
{
    return &m_ior;
}

IScalarParameter* MaterialLayerImpl::GetReflection90LevelParameter()
{
    return &m_reflection90Level;
}

IColorParameter* MaterialLayerImpl::GetReflection90Parameter()
{
    return &m_reflection90;
}

IScalarParameter* MaterialLayerImpl::GetRoughnessParameter()
{
    return &m_roughness;
}

IScalarParameter* MaterialLayerImpl::GetBumpParameter()
{
    return &m_bump;
}

IBooleanParameter* MaterialLayerImpl::GetParallaxMappingParameter()
{
    return &m_parallaxMapping;
}

IScalarParameter* MaterialLayerImpl::GetAnisotropyParameter()
{
    return &m_anisotropy;
}

IScalarParameter* MaterialLayerImpl::GetAnisotropyAngleParameter()
{
    return &m_anisotropyAngle;
}

IScalarParameter* MaterialLayerImpl::GetRefractionLevelParameter()
{
    return &m_refractionLevel;
}

IBooleanParameter* MaterialLayerImpl::GetThinFilmEnabledParameter()
{
    return &m_thinFilmEnabled;
}

IScalarParameter* MaterialLayerImpl::GetThinFilmThicknessParameter()
{
    return &m_thinFilmThickness;
}

IScalarParameter* MaterialLayerImpl::GetThinFilmMinThicknessParameter()
{
    return &m_thinFilmMinThickness;
}

IIndexOfRefraction* MaterialLayerImpl::GetThinFilmIndexOfRefraction()
{
    return &m_thinFilmIor;
}

ICoreInstance* MaterialLayerImpl::GetCoreInstance()
{
    return m_pMaterial->GetCoreInstance();
}

// The layer has no undo stack of its own; the owner decides how the command is wrapped and where
// it goes.
void MaterialLayerImpl::PushCommand(QUndoCommand* command)
{
    m_pMaterial->PushCommand(command);
}

void MaterialLayerImpl::OnParameterChanged(int id)
{
    // AllBitsId needs its own case, as Bit would turn it into bit 0 alone and no block would run.
    // The flags are refreshed before the material hears of the change, so whatever it triggers
    // already sees them up to date.
    UpdateDependentParameters(id == AllBitsId ? AllBits : Bit(id));
    m_pMaterial->OnParameterChanged(id);
}

// Each block reruns when one of its bits is set and works from current values, so an extra bit
// does no harm. The order matters: later lines read visible and enabled flags that earlier ones
// have just set.
void MaterialLayerImpl::UpdateDependentParameters(uint32_t changedBits)
{
    const auto changed = [changedBits](int id) { return (changedBits & Bit(id)) != 0; };
    const bool specular = m_specularEnabled.GetValue();
    const bool thinFilm = m_thinFilmEnabled.GetValue();
    // Reads the visibility of the film switch when called, not when defined, so the switch's own
    // flags must be set before the call.
    const auto showFilm = [this, thinFilm]() {
        const bool shown = m_thinFilmEnabled.IsVisible() && thinFilm;
        m_thinFilmThickness.SetVisible(shown);
        m_thinFilmMinThickness.SetVisible(shown);
        m_thinFilmIor.SetVisible(shown);
    };

    if (changed(DiffuseId)) {
        const bool diffuse = m_diffuseEnabled.GetValue();
        SetFlags(m_diffuseColor, diffuse, diffuse);
        SetFlags(m_diffuseOpacity, diffuse, diffuse);
        m_diffuseAlphaLayerMask.SetVisible(diffuse);
    }
    // Runs after the diffuse block because it reads the visibility set there. The option needs a
    // diffuse texture with alpha, so changing the colour's texture can switch it too.
    if (changed(DiffuseId) || changed(DiffuseColorId))
        m_diffuseAlphaLayerMask.SetEnabled(m_diffuseAlphaLayerMask.IsVisible() &&
                                           HasActiveAlphaTexture(TextureOf(m_diffuseColor)));
    if (changed(EmissiveId) || changed(EmissiveLevelId)) {
        const bool emissive = m_emissiveEnabled.GetValue();
        // At level 0 the colour has no effect and is disabled but still shown; the level itself
        // stays enabled, so that it can be raised again.
        SetFlags(m_emissiveColor, emissive, emissive && m_emissiveLevel.GetInternalValue() > 0.0f);
        SetFlags(m_emissiveLevel, emissive, emissive);
    }
    if (changed(SpecularId) || changed(IndexOfRefractionId)) {
        // The measured index brings its own colours.
        const bool plain = specular && !m_ior.HasMeasuredData();
        // The index stays available with measured data, since it is the place to switch back to
        // another type.
        SetFlags(m_ior, specular, specular);
        SetFlags(m_reflection, plain, plain);
        SetFlags(m_transmission, plain, plain);
        SetFlags(m_reflection90Level, plain, plain);
        // Needs the level's enabled flag from the line above. With plain specular and the default
        // level of 0, the colour is shown but disabled.
        SetFlags(m_reflection90, plain,
                 m_reflection90Level.IsEnabled() && m_reflection90Level.GetInternalValue() > 0.0f);
        SetFlags(m_roughness, specular, specular);
        SetFlags(m_anisotropy, specular, specular);
        SetFlags(m_anisotropyAngle, specular, m_anisotropy.IsEnabled() && m_anisotropy.GetInternalValue() > 0.0f);
        // Visibility and enabling differ here: with measured data the level is hidden, yet it
        // stays enabled if the absorption colour lets light through.
        SetFlags(m_refractionLevel, plain, specular && TransmitsLight(GetTransmissionColor()));
        SetFlags(m_thinFilmEnabled, specular, specular);
        showFilm();
    } else {
        // The block above already covers these three dependencies; here a change of a single input
        // updates only the flag that hangs on it, without touching visibility.
        if (changed(Reflection90LevelId))
            m_reflection90.SetEnabled(m_reflection90Level.IsEnabled() && m_reflection90Level.GetInternalValue() > 0.0f);
        if (changed(AnisotropyId))
            m_anisotropyAngle.SetEnabled(m_anisotropy.IsEnabled() && m_anisotropy.GetInternalValue() > 0.0f);
        if (changed(TransmissionId))
            m_refractionLevel.SetEnabled(m_refractionLevel.IsVisible() && TransmitsLight(GetTransmissionColor()));
    }
    // The minimum thickness only matters where a thickness map picks between it and the thickness.
    const bool thicknessMap = TextureOf(m_thinFilmThickness).IsActive();
    // Comes after the specular block, whose result for the film switch it reads when all bits are
    // set.
    if (changed(ThinFilmId)) {
        const bool filmEnabled = m_thinFilmEnabled.IsEnabled() && thinFilm;
        m_thinFilmThickness.SetEnabled(filmEnabled);
        m_thinFilmIor.SetEnabled(filmEnabled);
        m_thinFilmMinThickness.SetEnabled(filmEnabled && thicknessMap);
        showFilm();
    } else if (changed(ThinFilmThicknessId)) {
        m_thinFilmMinThickness.SetEnabled(thinFilm && thicknessMap);
    }
    if (changed(BumpId)) {
        // Parallax needs heights, so a normal map, which stores directions, rules it out, as does
        // a bump amount of 0.
        TextureImpl& bump = m_bump.GetTextureImpl();
        m_parallaxMapping.SetEnabled(bump.IsActive() && m_bump.GetInternalValue() != 0.0f &&
                                     !bump.GetNormalMapParameter()->GetValue());
    }
    // The inputs that make the reflectance texture stale. Roughness, anisotropy and transmission
    // are not among them, so changing those keeps it. A new parameter that feeds the texture must
    // be added here.
    const uint32_t reflectanceBits = Bit(SpecularId) | Bit(ReflectionId) | Bit(IndexOfRefractionId) |
                                     Bit(Reflection90LevelId) | Bit(Reflection90Id) | Bit(ThinFilmId) |
                                     Bit(ThinFilmThicknessId) | Bit(ThinFilmMinThicknessId) | Bit(ThinFilmIndexId);
    if (changedBits & reflectanceBits)
        ReleaseReflectanceTexture();
}

// The one place that chooses between measured and plain transmission, so the callers that only
// need a colour do not have to tell them apart.
glm::vec3 MaterialLayerImpl::GetTransmissionColor() const
{
    return m_ior.HasMeasuredData() ? m_ior.GetAbsorptionColor() : glm::vec3(m_transmission.GetValue());
}

// The tests go from the outside in, and the first that decides wins. A partial mask makes any
// layer transparent; behind a full mask, a fully opaque diffuse part blocks light whatever the
// specular part does. Example: with diffuse at 50 percent and specular on, the transmission
// decides, so black gives false and white gives true.
bool MaterialLayerImpl::IsTransparent() const
{
    if (m_mask.GetInternalValue() != 1.0f || TextureOf(m_mask).IsActive())
        return true;
    if (m_diffuseEnabled.GetValue() && m_diffuseOpacity.GetInternalValue() == 1.0f &&
        !HasActiveAlphaTexture(TextureOf(m_diffuseColor)))
        return false;
    // The diffuse part is off or lets light through at this point, so without a specular part
    // nothing is left to block it.
    if (!m_specularEnabled.GetValue() || HasActiveAlphaTexture(TextureOf(m_reflection)))
        return true;
    if (m_ior.HasMeasuredData())
        return m_ior.GetAbsorptionDistance() > 0.0f;
    return TransmitsLight(GetTransmissionColor());
}

// Diffuse must be switched off; an opacity of 0 does not count. The refraction level defaults to
// 0, so a new layer is not refractive even with diffuse off.
bool MaterialLayerImpl::IsRefractive() const
{
    return m_specularEnabled.GetValue() && !m_diffuseEnabled.GetValue() &&
           m_refractionLevel.GetInternalValue() > 0.0f && TransmitsLight(GetTransmissionColor());
}

bool MaterialLayerImpl::HasTintedTransmission() const
{
    const glm::vec3 colour = GetTransmissionColor();
    if (!m_specularEnabled.GetValue() || m_diffuseEnabled.GetValue() || !TransmitsLight(colour))
        return false;
    // The spread measures how far the colour is from grey: (1, 0.5, 0.5) gives 0.5 and is tinted,
    // (0.9, 0.895, 0.9) gives about 0.005 and is not. An active transmission texture counts as
    // tinted without a look at its pixels, unless the parameter is disabled, as it is with
    // measured data.
    const float spread = std::max({colour.r, colour.g, colour.b}) - std::min({colour.r, colour.g, colour.b});
    return spread >= TransmissionThreshold || (TextureOf(m_transmission).IsActive() && m_transmission.IsEnabled());
}

// Collecting and renaming both walk this list, so a parameter that gains a texture must have its
// slot here, or its file would be neither reported nor renamed.
std::array<ITexture*, 16> MaterialLayerImpl::TextureSlots()
{
    // Plain scalars and colours answer null: their slot contributes an empty name.
    return {m_mask.GetTexture(),
            m_diffuseColor.GetTexture(),
            m_diffuseOpacity.GetTexture(),
            m_emissiveColor.GetTexture(),
            m_emissiveLevel.GetTexture(),
            m_reflection.GetTexture(),
            m_reflection90.GetTexture(),
            m_reflection90Level.GetTexture(),
            m_transmission.GetTexture(),
            m_roughness.GetTexture(),
            m_bump.GetTexture(),
            m_anisotropy.GetTexture(),
            m_anisotropyAngle.GetTexture(),
            m_refractionLevel.GetTexture(),
            m_thinFilmThickness.GetTexture(),
            m_thinFilmMinThickness.GetTexture()};
}

void MaterialLayerImpl::CollectTextureFileNames(QSet<QString>& fileNames) const
{
    // Reading only; the slot getters that reach the textures are not const.
    MaterialLayerImpl& layer = const_cast<MaterialLayerImpl&>(*this);
    // The set merges files used by several slots. It may also receive an empty name, which callers
    // have to expect.
    for (const ITexture* texture : layer.TextureSlots())
        fileNames.insert(GetTextureFileName(texture));
    fileNames.insert(GetIorFileName(layer.m_ior));
    fileNames.insert(GetIorFileName(layer.m_thinFilmIor));
}

void MaterialLayerImpl::UpdateTextureFileNames(const QMap<QString, QString>& renames)
{
    for (ITexture* texture : TextureSlots())
        UpdateTextureFileName(renames, texture);
    // The measured data files belong to no texture slot and need their own pass, for the layer's
    // index and the film's alike.
    UpdateIorFileName(renames, m_ior);
    UpdateIorFileName(renames, m_thinFilmIor);
}
