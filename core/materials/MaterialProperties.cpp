/*
 * Turns a model loader's property map into a single material layer. ReadProperties drops the
 * layers the material had, passes a fresh one through the readers in a fixed order, then inserts
 * it and refreshes the layer state. A reader that finds none of its keys leaves the layer's
 * defaults alone, and where a value has both a slot map and plain keys, the slot map wins. The
 * order counts: the specular, refraction and index readers write the same index of refraction and
 * the same specular switch, so the last one to write decides.
 */
#include "materials/MaterialProperties.h"

#include "materials/IndexOfRefractionImpl.h"
#include "materials/MaterialImpl.h"
#include "materials/MaterialLayerImpl.h"
#include "materials/textures/TextureColorParameterImpl.h"
#include "materials/textures/TextureImpl.h"
#include "materials/textures/TextureScalarParameterImpl.h"
#include "scene/parameters/Finite.h"

#include "ColorUtils.h"
#include "Loggers.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The value of a textured mask or roughness: the picture then scales it.
constexpr float MaskFactor = 100.0f;
// Also multiplies a slot's plain number: a "roughness" slot with "value" 0.4 sets 10, while
// "reflection_blur" 0.4 goes through PercentPerUnit and sets 40.
constexpr float RoughnessFactor = 25.0f;
// "opacity_factor" and "reflection_blur" are fractions of the percentages they set.
constexpr float PercentPerUnit = 100.0f;
constexpr float BumpStrengthPerFactor = 0.1f;
// Used when a height or normal map comes by plain key without a "bump_factor".
constexpr float DefaultBumpStrength = 0.1f;
// For the "normal" slot only; a map under "bump_normal_map" takes its strength from "bump_factor"
// or the default.
constexpr float NormalMapBumpStrength = 1.0f;
// A colour component above this counts as light; below it a colour is black.
constexpr float VisibleComponent = 0.01f;
// Index of the highest UV set a texture can name, counted from 0.
constexpr int LastUvSet = 3;

// The position in the list is the wrap value stored in the texture, so the order must not change.
const QStringList WrapModeNames{QStringLiteral("repeat"), QStringLiteral("clamp"), QStringLiteral("mirror")};
// The position is the channel number, "r" 0 to "a" 3; the order is part of the meaning here too.
const QStringList ChannelNames{QStringLiteral("r"), QStringLiteral("g"), QStringLiteral("b"), QStringLiteral("a")};

// What a model's plain reference to a picture stands for: the whole picture once over the UV square, linear
// filtering, no adjustment, red for single values.
void SetStandardTexture(TextureImpl& texture, const QString& fileName, bool normalMap, int wrapX = 0, int wrapY = 0,
                        int uvSet = 0)
{
    texture.SetValues(true, fileName, glm::vec4(0.0f, 0.0f, 1.0f, 1.0f), wrapX, wrapY, uvSet, glm::vec2(1.0f),
                      glm::vec2(0.0f), 0.0f, false, 0.0f, 0.0f, 1.0f, normalMap, 1, 0);
}

// Alpha takes no part and a colour that is not finite is unlit. The comparison is strict: a red of
// 0.01 alone is black, 0.02 is lit.
bool IsLit(const glm::vec4& color)
{
    return IsFinite(color) && (color.r > VisibleComponent || color.g > VisibleComponent || color.b > VisibleComponent);
}

// The layer's typed getters leave these two out; the interface getters hand out the very objects.
TextureColorParameterImpl& EmissiveColor(MaterialLayerImpl& layer)
{
    return *static_cast<TextureColorParameterImpl*>(layer.GetEmissiveColorParameter());
}

TextureScalarParameterImpl& Roughness(MaterialLayerImpl& layer)
{
    return *static_cast<TextureScalarParameterImpl*>(layer.GetRoughnessParameter());
}

// A missing key or text that is no number gives 0, so the readers test contains() first to tell an
// absent value from a zero.
float NumberOf(const QVariantMap& properties, const QString& key)
{
    return properties.value(key).toFloat();
}

// A slot map turns emission on whatever its colour is; a plain "emissive_color" does so only when
// the colour is lit.
void ReadEmissive(MaterialLayerImpl& layer, const QVariantMap& properties, const QStringList& uvSets)
{
    const QString slotKey = QStringLiteral("emissive");
    if (properties.contains(slotKey)) {
        layer.EmissiveEnabled().SetValueNoUndo(true);
        ReadTextureColorFromProperties(EmissiveColor(layer), properties.value(slotKey).toMap(), uvSets,
                                       glm::vec4(1.0f));
        return;
    }
    const QString colorKey = QStringLiteral("emissive_color");
    if (!properties.contains(colorKey))
        return;
    // Text that does not read falls back to black, which then switches emission off below.
    const glm::vec4 color = ColorFromString(properties.value(colorKey).toString(), glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    EmissiveColor(layer).SetValueNoUndo(color);
    layer.EmissiveEnabled().SetValueNoUndo(IsLit(color));
}

// Both forms end on the same percentage scale: a slot "value" of 0.5 and an "opacity_factor" of
// 0.5 each set the mask to 50.
void ReadOpacity(MaterialLayerImpl& layer, const QVariantMap& properties)
{
    const QString slotKey = QStringLiteral("opacity");
    const QString factorKey = QStringLiteral("opacity_factor");
    if (properties.contains(slotKey))
        ReadTextureScalarFromProperties(layer.Mask(), properties.value(slotKey).toMap(), MaskFactor);
    else if (properties.contains(factorKey))
        layer.Mask().SetValueNoUndo(NumberOf(properties, factorKey) * PercentPerUnit);
}

void ReadDiffuse(MaterialLayerImpl& layer, const QVariantMap& properties, const QStringList& uvSets)
{
    const QString slotKey = QStringLiteral("diffuse");
    if (properties.contains(slotKey)) {
        layer.DiffuseEnabled().SetValueNoUndo(true);
        ReadTextureColorFromProperties(layer.DiffuseColor(), properties.value(slotKey).toMap(), uvSets,
                                       glm::vec4(1.0f));
        return;
    }
    // The plain keys are independent of each other: a picture and a colour may both be given, and
    // the colour then goes into the same parameter as the picture.
    const QString textureKey = QStringLiteral("diffuse_texture");
    if (properties.contains(textureKey))
        SetStandardTexture(layer.DiffuseColor().GetTextureImpl(), properties.value(textureKey).toString(), false);
    const QString colorKey = QStringLiteral("diffuse_color");
    if (properties.contains(colorKey)) {
        layer.DiffuseEnabled().SetValueNoUndo(true);
        layer.DiffuseColor().SetValueNoUndo(ColorFromString(properties.value(colorKey).toString(), glm::vec4(1.0f)));
    }
}

// A black specular colour means no highlight at all; any other turns the specular part on with an index whose
// reflectance grows with the brightest component, tinted by the colour.
void ReadSpecular(MaterialLayerImpl& layer, const QVariantMap& properties)
{
    const QString colorKey = QStringLiteral("specular_color");
    if (properties.contains(colorKey)) {
        const glm::vec4 color = ColorFromString(properties.value(colorKey).toString(), glm::vec4(1.0f));
        if (IsLit(color)) {
            // Above VisibleComponent because the colour is lit, so the division below cannot be by
            // zero.
            const float brightest = std::max({color.r, color.g, color.b});
            IndexOfRefractionImpl& ior = layer.IndexOfRefraction();
            ior.GetTypeParameter()->SetValueNoUndo(IndexOfRefractionImpl::TypeScalar);
            // Brightness goes into the index and hue into the tint. Colour (0.5, 0.25, 0) gives n
            // = 1 + 3 x 0.5 = 2.5 and the tint (1, 0.5, 0); a full white gives n = 4.
            ior.GetNParameter()->SetValueNoUndo(1.0f + 3.0f * brightest);
            layer.Reflection().SetValueNoUndo(glm::vec4(glm::vec3(color) / brightest, 1.0f));
            layer.SpecularEnabled().SetValueNoUndo(true);
        }
    }
    // Works without a colour as well: the picture goes on the reflection colour and the highlight
    // is switched on, with the index left as it is.
    const QString textureKey = QStringLiteral("specular_texture");
    if (properties.contains(textureKey)) {
        SetStandardTexture(layer.Reflection().GetTextureImpl(), properties.value(textureKey).toString(), false);
        layer.SpecularEnabled().SetValueNoUndo(true);
    }
}

// An n of 1 or below and a k of 0 describe no medium and are ignored; together they make the index complex.
void ReadRefraction(MaterialLayerImpl& layer, const QVariantMap& properties)
{
    const QString nKey = QStringLiteral("refraction_n");
    const QString kKey = QStringLiteral("refraction_k");
    const bool hasN = properties.contains(nKey);
    const bool hasK = properties.contains(kKey);
    if (!hasN && !hasK)
        return;
    const float n = hasN ? NumberOf(properties, nKey) : 0.0f;
    const float k = hasK ? NumberOf(properties, kKey) : 0.0f;
    // The finite test is needed because the texts "nan" and "inf" convert to float without
    // failing.
    const bool usableN = hasN && std::isfinite(n) && n > 1.0f;
    const bool usableK = hasK && std::isfinite(k) && k != 0.0f;
    // One usable number is stored without touching the type. With both, the complex type replaces
    // the scalar one ReadSpecular may have set, and n replaces the value it derived from the
    // colour.
    IndexOfRefractionImpl& ior = layer.IndexOfRefraction();
    if (usableN)
        ior.GetNParameter()->SetValueNoUndo(n);
    if (usableK)
        ior.GetKParameter()->SetValueNoUndo(k);
    if (usableN && usableK)
        ior.GetTypeParameter()->SetValueNoUndo(IndexOfRefractionImpl::TypeComplex);
    if (usableN || usableK)
        layer.SpecularEnabled().SetValueNoUndo(true);
}

// Runs after ReadSpecular and ReadRefraction, so its n replaces theirs. An "ior" of 1 switches off
// a highlight they turned on; an "ior" of 1.5 sets n but does not switch the highlight on by
// itself.
void ReadIor(MaterialLayerImpl& layer, const QVariantMap& properties)
{
    const QString key = QStringLiteral("ior");
    if (!properties.contains(key))
        return;
    const float n = NumberOf(properties, key);
    layer.IndexOfRefraction().GetNParameter()->SetValueNoUndo(n);
    // Vacuum or less reflects nothing.
    if (n <= 1.0f)
        layer.SpecularEnabled().SetValueNoUndo(false);
}

// In the plain form the number and the picture are separate keys, and a picture given without
// "reflection_blur" leaves the roughness value at the layer's default.
void ReadRoughness(MaterialLayerImpl& layer, const QVariantMap& properties)
{
    const QString slotKey = QStringLiteral("roughness");
    if (properties.contains(slotKey)) {
        ReadTextureScalarFromProperties(Roughness(layer), properties.value(slotKey).toMap(), RoughnessFactor);
        return;
    }
    const QString blurKey = QStringLiteral("reflection_blur");
    if (properties.contains(blurKey))
        Roughness(layer).SetValueNoUndo(NumberOf(properties, blurKey) * PercentPerUnit);
    // A glossiness map is taken as it is, not inverted: loaders name either map for the same slot.
    for (const QString& textureKey :
         {QStringLiteral("reflection_blur_texture"), QStringLiteral("glossiness_texture")}) {
        // With both keys present the glossiness picture is written last and replaces the other.
        if (properties.contains(textureKey))
            SetStandardTexture(Roughness(layer).GetTextureImpl(), properties.value(textureKey).toString(), false);
    }
}

// There is one bump texture for height and normal maps alike, so the sources compete: the "normal"
// slot first, then "bump_normal_map", then "bump_texture".
void ReadBump(MaterialLayerImpl& layer, const QVariantMap& properties)
{
    TextureImpl& texture = layer.Bump().GetTextureImpl();
    const QString normalKey = QStringLiteral("normal");
    if (properties.contains(normalKey)) {
        layer.Bump().SetValueNoUndo(NormalMapBumpStrength);
        // Only "file" is used from this slot; wraps and UV set stay at their standard values.
        SetStandardTexture(texture, properties.value(normalKey).toMap().value(QStringLiteral("file")).toString(), true);
        return;
    }
    const QString heightKey = QStringLiteral("bump_texture");
    const QString normalMapKey = QStringLiteral("bump_normal_map");
    if (properties.contains(heightKey))
        SetStandardTexture(texture, properties.value(heightKey).toString(), false);
    // Comes after the height map on purpose of order: when both are given, the normal map
    // overwrites it.
    if (properties.contains(normalMapKey))
        SetStandardTexture(texture, properties.value(normalMapKey).toString(), true);
    if (!properties.contains(heightKey) && !properties.contains(normalMapKey))
        return;
    // Reached only with a map, so a "bump_factor" alone changes nothing. A factor of 3 gives a
    // strength of 0.3.
    const QString factorKey = QStringLiteral("bump_factor");
    layer.Bump().SetValueNoUndo(properties.contains(factorKey) ? NumberOf(properties, factorKey) * BumpStrengthPerFactor
                                                               : DefaultBumpStrength);
}

} // namespace

// Succeeds for every map, so AddLoadedMaterial never drops a material on this path; an empty map
// gives one layer at its defaults. The old layers go first because a full load also reads into the
// existing floor material.
bool MaterialImpl::ReadProperties(const QVariantMap& properties, const sModelLoadingContext&)
{
    DeleteLayers();
    auto layer = std::make_unique<MaterialLayerImpl>(this);
    // Names of the model's UV sets in index order; without the key the list is empty and the
    // textures use set 0.
    const QStringList uvSets = properties.value(QStringLiteral("uvSets")).toStringList();
    ReadEmissive(*layer, properties, uvSets);
    ReadOpacity(*layer, properties);
    ReadDiffuse(*layer, properties, uvSets);
    ReadSpecular(*layer, properties);
    ReadRefraction(*layer, properties);
    ReadIor(*layer, properties);
    ReadRoughness(*layer, properties);
    ReadBump(*layer, properties);
    // The material takes the layer over here, after all values are set. UpdateLayers must follow,
    // since the readers switched parts of the layer on and off without undo or notice.
    InsertLayer(layer.release(), GetLayerCount());
    UpdateLayers();
    return true;
}

void ReadTextureColorFromProperties(TextureColorParameterImpl& parameter, const QVariantMap& slot,
                                    const QStringList& uvSets, const glm::vec4& defaultColor)
{
    if (!slot.contains(QStringLiteral("file"))) {
        parameter.SetValueNoUndo(ColorFromString(slot.value(QStringLiteral("color")).toString(), defaultColor));
        return;
    }
    // indexOf gives -1 for an unlisted name, which the clamp raises to 0; the sixth name, index 5,
    // is lowered to 3.
    const int uvSet = std::clamp(int(uvSets.indexOf(slot.value(QStringLiteral("uvSet")).toString())), 0, LastUvSet);
    // The slot's "color" is not read when there is a file: the callers pass white, which leaves
    // the picture untinted.
    parameter.SetValueNoUndo(defaultColor);
    SetStandardTexture(parameter.GetTextureImpl(), slot.value(QStringLiteral("file")).toString(), false,
                       WrapModeFromName(slot.value(QStringLiteral("wrapS")).toString()),
                       WrapModeFromName(slot.value(QStringLiteral("wrapT")).toString()), uvSet);
}

// The presence of "file" decides, not its content. A slot with neither "file" nor "value" sets 0.
void ReadTextureScalarFromProperties(TextureScalarParameterImpl& parameter, const QVariantMap& slot, float factor)
{
    if (!slot.contains(QStringLiteral("file"))) {
        parameter.SetValueNoUndo(slot.value(QStringLiteral("value")).toFloat() * factor);
        return;
    }
    parameter.SetValueNoUndo(factor);
    TextureImpl& texture = parameter.GetTextureImpl();
    SetStandardTexture(texture, slot.value(QStringLiteral("file")).toString(), false);
    const QString source = slot.value(QStringLiteral("source")).toString();
    const int channel = int(ChannelNames.indexOf(source));
    // Has to follow SetStandardTexture, which writes all settings. "b" selects channel 2; a
    // missing or unknown name gives -1 and keeps red.
    if (channel >= 0)
        texture.GetChannelParameter()->SetValueNoUndo(channel);
    LogInformation() << QStringLiteral("channel") << source << QString::number(channel);
}

int WrapModeFromName(const QString& name)
{
    return std::max(0, int(WrapModeNames.indexOf(name)));
}
