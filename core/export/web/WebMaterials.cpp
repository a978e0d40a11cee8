/*
 * Translates materials and their layers into the maps of short keys that describe them in the web
 * export. WebMaterialsDict walks the session's defined materials and then its flat ones; each
 * material map holds its layer maps, and each layer writes values and texture slots only for the
 * features it has switched on. Exporting a layer also registers its pictures with session.textures
 * and stores the returned keys, so the session changes while the maps are built. WebMaterialsList
 * gives the keys of the listed materials separately.
 */
#include "export/web/WebMaterials.h"

#include "export/web/WebExportSession.h"
#include "materials/MaterialImpl.h"
#include "materials/MaterialLayerImpl.h"
#include "materials/textures/TextureImpl.h"
#include "render/MaterialProgramMask.h"
#include "scene/Scene.h"
#include "scene/parameters/ScalarParameterImpl.h"

#include "IColorParameter.h"
#include "IEnumParameter.h"
#include "IIndexOfRefraction.h"
#include "IMaterial.h"
#include "IScalarParameter.h"
#include "IStringParameter.h"

namespace {

constexpr double DegreesToRadians = 0.017453292;

// Rows (T0, T1, T2) and (T3, T4, T5) of the texture's matrix as the player's shader reads them: v flipped.
QVariantList TextureMatrixValues(const TextureImpl& texture)
{
    const float* t = texture.GetTransform();
    // With the second row giving v' = T3 u + T4 v + T5, the flipped row is 1 - v', hence two
    // negated factors and 1 - T5. The identity becomes (1, 0, 0, 0, -1, 1), which takes v = 0.25
    // to 0.75.
    return {double(t[0]), double(t[1]), double(t[2]), -double(t[3]), -double(t[4]), 1.0 - double(t[5])};
}

TextureImpl* AsTextureImpl(ITexture* texture)
{
    return dynamic_cast<TextureImpl*>(texture);
}

// False for null, for a texture that is not a TextureImpl and for an inactive one. ExportSlot
// relies on this when it dereferences the cast without a test of its own.
bool TakesEffect(ITexture* texture)
{
    const TextureImpl* impl = AsTextureImpl(texture);
    return impl && impl->IsActive();
}

// The value the layer computes with: value x scale, squared for roughness (the parameter keeps it so).
double Internal(IScalarParameter* parameter)
{
    if (const auto* impl = dynamic_cast<const ScalarParameterImpl*>(parameter))
        return double(impl->GetInternalValue());
    // Other implementations have no internal value to ask for, so the plain parameter value stands
    // in.
    return double(parameter->GetValue());
}

// The colour's alpha is dropped and its place taken by `last`: a level, an opacity or a luminance,
// depending on the caller.
QVariantList ColorAnd(const glm::vec4& color, double last)
{
    return {double(color.r), double(color.g), double(color.b), last};
}

void Slot(WebExportSession& session, QVariantMap& object, const char* prefix, ITexture* texture)
{
    ExportWebTextureSlot(session, object, QLatin1String(prefix), texture);
}

} // namespace

QVariantList WebVectorValues(const glm::vec2& vector)
{
    return {double(vector.x), double(vector.y)};
}

QVariantList WebVectorValues(const glm::vec3& vector)
{
    return {double(vector.x), double(vector.y), double(vector.z)};
}

QVariantList WebVectorValues(const glm::vec4& vector)
{
    return {double(vector.x), double(vector.y), double(vector.z), double(vector.w)};
}

// A missing wrap parameter or a choice outside 0 to 2 falls back to Repeat, so the table is never
// read out of range. The x mode comes first.
QVariantList WebWrapModes(ITexture& texture)
{
    static const int modes[] = {0x2901, 0x812F, 0x8370}; // Repeat, Clamp, Mirror
    const auto mode = [](IEnumParameter* wrap) {
        const int choice = wrap ? wrap->GetValue() : 0;
        return modes[choice >= 0 && choice < 3 ? choice : 0];
    };
    return {mode(texture.GetWrapXParameter()), mode(texture.GetWrapYParameter())};
}

namespace {

// Layer pictures share a key with any equal picture; flat pictures (labels, screen pictures) join the list once by
// identity, as the background does.
void ExportSlot(WebExportSession& session, QVariantMap& object, const QString& prefix, ITexture* texture, int filter,
                bool byIdentity)
{
    if (!TakesEffect(texture))
        return;
    TextureImpl& impl = *AsTextureImpl(texture);
    const std::shared_ptr<IImage> picture = impl.GetWorkingImage();
    const QString key = byIdentity ? session.textures.AddBackgroundImage(picture)
                                   : session.textures.AddImage(picture, WebTextures::Pictures);
    // Without a picture key none of the four entries is written, so a slot is either complete or
    // absent. Prefix "dc" gives "dcT", "dcTM", "dcWM" and "dcF", which do not clash with the
    // colour under "dc" itself.
    if (key.isEmpty())
        return;
    object.insert(prefix + QLatin1String("T"), key);
    object.insert(prefix + QLatin1String("TM"), TextureMatrixValues(impl));
    object.insert(prefix + QLatin1String("WM"), WebWrapModes(impl));
    // A filter of 0 or more overrides the texture's own setting; a negative one takes the value of
    // its filtering parameter.
    object.insert(prefix + QLatin1String("F"), filter >= 0 ? filter : impl.GetFilteringParameter()->GetValue());
}

} // namespace

void ExportWebTextureSlot(WebExportSession& session, QVariantMap& object, const QString& prefix, ITexture* texture,
                          int filter)
{
    ExportSlot(session, object, prefix, texture, filter, false);
}

// `refractive` is decided for the whole material by ExportWebMaterial; a layer writes "eta" only
// if it is refractive itself too. The mask, bump, emissive and diffuse parts come first because
// they do not depend on the specular switch.
QVariantMap ExportWebLayer(WebExportSession& session, MaterialLayerImpl& layer, bool refractive)
{
    QVariantMap object;
    object.insert(QStringLiteral("defs"), QVariant::fromValue<quint64>(layer.GetProgramMask(&session.scene)));
    object.insert(QStringLiteral("name"), layer.GetNameParameter()->GetValue());

    // A full mask is left out, so "o" appears only below 1. The mask's texture is written in
    // either case.
    const double mask = Internal(layer.GetMaskParameter());
    if (mask < 1.0)
        object.insert(QStringLiteral("o"), mask);
    Slot(session, object, "m", layer.GetMaskParameter()->GetTexture());

    IScalarParameter* bump = layer.GetBumpParameter();
    const double bumpLevel = Internal(bump);
    // Needs both a texture in effect and a level other than 0; a negative level is written as it
    // is. The level alone never appears without a texture in effect.
    if (TakesEffect(bump->GetTexture()) && bumpLevel != 0.0) {
        object.insert(QStringLiteral("bl"), bumpLevel);
        Slot(session, object, "nm", bump->GetTexture());
    }

    if (layer.GetEmissiveEnabledParameter()->GetValue()) {
        IColorParameter* emissive = layer.GetEmissiveColorParameter();
        object.insert(QStringLiteral("ec"),
                      ColorAnd(emissive->GetValue(), Internal(layer.GetEmissiveLevelParameter())));
        Slot(session, object, "ec", emissive->GetTexture());
    }
    if (layer.GetDiffuseEnabledParameter()->GetValue()) {
        IColorParameter* diffuse = layer.GetDiffuseColorParameter();
        object.insert(QStringLiteral("dc"),
                      ColorAnd(diffuse->GetValue(), Internal(layer.GetDiffuseOpacityParameter())));
        Slot(session, object, "dc", diffuse->GetTexture());
    }
    // Everything after this return belongs to the specular part, so a layer without it has no
    // reflection, transmission, roughness, anisotropy, thin-film or refraction entries.
    if (!layer.GetSpecularEnabledParameter()->GetValue())
        return object;

    // The reflection colour is plain white on each specular layer; only its texture varies here,
    // and the layer's reflectance image goes out separately under "frT".
    object.insert(QStringLiteral("rc"), QVariantList{1.0, 1.0, 1.0, 1.0});
    Slot(session, object, "rc", layer.GetReflectionParameter()->GetTexture());
    object.insert(QStringLiteral("frT"),
                  session.textures.AddImage(layer.CreateReflectanceImage(), WebTextures::RawOnly));

    // The three weights add up to 1, so white transmission gives luminance 1 and pure red gives
    // 0.212671. The 0 passed as alpha is never read, because ColorAnd puts the luminance in its
    // place.
    const glm::vec3 transmission = layer.GetTransmissionColor();
    const double luminance =
        0.212671 * double(transmission.r) + 0.71516 * double(transmission.g) + 0.072169 * double(transmission.b);
    object.insert(QStringLiteral("tc"), ColorAnd(glm::vec4(transmission, 0.0f), luminance));
    Slot(session, object, "tc", layer.GetTransmissionParameter()->GetTexture());

    IScalarParameter* roughness = layer.GetRoughnessParameter();
    // At roughness 0 the texture is left out together with the value.
    if (Internal(roughness) > 0.0) {
        object.insert(QStringLiteral("ro"), Internal(roughness));
        Slot(session, object, "ro", roughness->GetTexture());
    }
    IScalarParameter* anisotropy = layer.GetAnisotropyParameter();
    if (Internal(anisotropy) > 0.0) {
        object.insert(QStringLiteral("a"), Internal(anisotropy));
        Slot(session, object, "a", anisotropy->GetTexture());
        IScalarParameter* angle = layer.GetAnisotropyAngleParameter();
        // The angle is written only inside the anisotropy branch. An angle of 0 still goes out
        // when its texture is in effect, so that the slot has a base value beside it.
        if (angle->GetValue() > 0.0f || TakesEffect(angle->GetTexture())) {
            // Uses the plain value, not Internal, and turns it from degrees into radians: 90
            // becomes 1.5707963.
            object.insert(QStringLiteral("aa"), double(angle->GetValue()) * DegreesToRadians);
            Slot(session, object, "aa", angle->GetTexture());
        }
    }
    Slot(session, object, "th", layer.GetThinFilmThicknessParameter()->GetTexture());

    if (refractive && layer.IsRefractive()) {
        const double n = double(layer.GetIndexOfRefraction()->GetNParameter()->GetValue());
        // Writes the inverse of the index: n = 1.5 gives 0.6667. An index of 0 gives 1.0 and
        // avoids the division by zero.
        object.insert(QStringLiteral("eta"),
                      QVariantList{n != 0.0 ? 1.0 / n : 1.0, Internal(layer.GetRefractionLevelParameter())});
    }
    return object;
}

QVariantMap ExportWebMaterial(WebExportSession& session, IMaterial& material)
{
    auto* impl = dynamic_cast<MaterialImpl*>(&material);
    // A material of another implementation has no layers to read, so it gets an empty list and at
    // most the double-sided flag.
    if (!impl) {
        const bool doubleSided = material.GetDoubleSidedParameter()->GetValue();
        QVariantMap object{{QStringLiteral("layers"), QVariantList()}};
        if (doubleSided)
            object.insert(QStringLiteral("flags"), 1);
        return object;
    }
    // The summary flags are fresh: the export refreshed every material with its render context.
    const bool refractive = impl->AreAllLayersTransparent() && impl->HasRefraction();
    // The low four bits are double-sided (1), all layers transparent (2), specular (4), and
    // transparent with refraction or tint (8). The last is wider than `refractive` above, which
    // ignores tint. A double-sided, specular, refracting material with all layers transparent
    // gives 1 + 2 + 4 + 8 = 15.
    int flags = (impl->IsDoubleSided() ? 1 : 0) | (impl->AreAllLayersTransparent() ? 2 : 0) |
                (impl->HasSpecular() ? 4 : 0) |
                (impl->AreAllLayersTransparent() && (impl->HasRefraction() || impl->HasTintedTransmission()) ? 8 : 0);
    // Multiplying by 16 places the UV set above those four bits: set 2 adds 32 and turns 15 into
    // 47.
    flags += impl->GetBumpUvSet() * 16;

    QVariantList layers;
    const std::vector<MaterialLayerImpl*>& active = impl->GetActiveLayers();
    // Walks the active layers backwards, so the list holds them in the reverse of the material's
    // own order.
    for (auto layer = active.rbegin(); layer != active.rend(); ++layer)
        layers.append(ExportWebLayer(session, **layer, refractive));

    QVariantMap object{{QStringLiteral("layers"), layers}};
    if (flags != 0)
        object.insert(QStringLiteral("flags"), flags);
    return object;
}

// Builds one layer with only a mask, a colour and a texture slot. The flags are fixed at 3,
// double-sided and transparent in the terms of ExportWebMaterial, and the filter is fixed at 2
// whatever the texture itself asks for.
QVariantMap ExportWebFlatMaterial(WebExportSession& session, const sWebFlatMaterial& flat)
{
    QVariantMap layer{
        {QStringLiteral("defs"), QVariant::fromValue<quint64>(MakeSimpleProgramMask(TakesEffect(flat.texture)))},
        {QStringLiteral("dc"), ColorAnd(glm::vec4(flat.color, 0.0f), 1.0)}};
    ExportSlot(session, layer, QStringLiteral("dc"), flat.texture, 2, true);
    return {{QStringLiteral("flags"), 3}, {QStringLiteral("layers"), QVariantList{layer}}};
}

// Keeps the order of GetListed, which the dictionary cannot do because a QVariantMap sorts by key.
QVariantList WebMaterialsList(WebExportSession& session)
{
    QVariantList keys;
    for (IMaterial* material : session.materials.GetListed())
        keys.append(GetMaterialKey(*material));
    return keys;
}

// Building the entries is what registers the layers' pictures, so the session's textures are not
// complete before this has run.
QVariantMap WebMaterialsDict(WebExportSession& session)
{
    QVariantMap dictionary;
    for (IMaterial* material : session.materials.GetDefined())
        dictionary.insert(GetMaterialKey(*material), ExportWebMaterial(session, *material));
    // Runs after the materials, so a flat material whose key is already present replaces that
    // entry.
    for (const sWebFlatMaterial& flat : session.flatMaterials)
        dictionary.insert(flat.key, ExportWebFlatMaterial(session, flat));
    return dictionary;
}
