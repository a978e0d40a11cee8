/*
 * Builds the parameter map of one material layer for the materials panel. The constructor runs
 * once, from top to bottom, and binds the layer's parameters to proxies under fixed keys; the two
 * index-of-refraction groups go through a shared helper that is told which keys and titles to use.
 * Nothing here depends on the layer's current settings: a layer with specular or thin film
 * switched off still gets those rows. After construction the work is done by the proxies, which
 * m_proxies holds for the life of the object.
 */
#include "MaterialLayerProxy.h"

#include "BooleanParamProxy.h"
#include "ColorParamProxy.h"
#include "EnumParamProxy.h"
#include "FileNameParamProxy.h"
#include "ScalarParamProxy.h"
#include "StringParamProxy.h"

#include "IIndexOfRefraction.h"
#include "IMaterialLayer.h"

namespace {

// The keys and titles of one index of refraction's rows: the layer's own or its thin film's.
struct sIndexRows
{
    const char* typeKey;
    const char* typeTitle;
    const char* nKey;
    const char* nTitle;
    const char* kKey;
    const char* kTitle;
    const char* fileKey;
    const char* fileTitle;
};

// Both row sets end up in the same map, so their keys must differ: the layer's N is "iorN" while
// the film's is "filmIorN".
const sIndexRows LayerIndexRows{"iorType", "Refraction type",          "iorN",        "Refractive index N",
                                "iorK",    "Extinction coefficient K", "iorFileName", "IOR file"};
const sIndexRows FilmIndexRows{
    "filmIorType", "Film refraction type",          "filmIorN",        "Film refractive index N",
    "filmIorK",    "Film extinction coefficient K", "filmIorFileName", "Film IOR file"};

// Adds the same four rows whatever the index's type is, so changing the type later leaves the set
// of keys as it was. The index may be null, in which case the rows exist but are unbound. The keys
// and titles come from the row set, so one function serves the layer and its film.
void AddIndexOfRefraction(ParamProxyMap& map, IIndexOfRefraction* index, const sIndexRows& rows)
{
    using R = IIndexOfRefraction;
    map.Add<EnumParamProxy>(rows.typeKey, rows.typeTitle, ParameterOf(index, &R::GetTypeParameter));
    map.Add<ScalarParamProxy>(rows.nKey, rows.nTitle, ParameterOf(index, &R::GetNParameter), "-");
    map.Add<ScalarParamProxy>(rows.kKey, rows.kTitle, ParameterOf(index, &R::GetKParameter), "-");
    map.Add<FileNameParamProxy>(rows.fileKey, rows.fileTitle, ParameterOf(index, &R::GetFileNameParameter));
}

} // namespace

MaterialLayerProxy::MaterialLayerProxy(IMaterialLayer* layer)
{
    using L = IMaterialLayer;
    // Keep the order of the calls below when adding a setting: GetKeys() gives the keys in the
    // panel's order, which the QVariantMap cannot supply because it sorts by key.
    ParamProxyMap& map = m_proxies;
    map.SetValue("type", 2);
    map.Add<StringParamProxy>("name", "Layer name", ParameterOf(layer, &L::GetNameParameter));
    map.Add<BooleanParamProxy>("enabled", "Enabled", ParameterOf(layer, &L::GetEnabledParameter));
    // The last argument is the texture's title, a separate text from the row's own: this row reads
    // "Mask" and its texture "Layer Mask".
    map.Add<ScalarParamProxy>("mask", "Mask", ParameterOf(layer, &L::GetMaskParameter), "Layer Mask");
    map.Add<ScalarParamProxy>("bump", "Bump", ParameterOf(layer, &L::GetBumpParameter), "Bump Map");
    map.Add<BooleanParamProxy>("parallaxMapping", "Parallax mapping",
                               ParameterOf(layer, &L::GetParallaxMappingParameter));
    map.Add<BooleanParamProxy>("diffuseLayer", "Diffuse", ParameterOf(layer, &L::GetDiffuseEnabledParameter));
    map.Add<ColorParamProxy>("diffuseColor", "Color", ParameterOf(layer, &L::GetDiffuseColorParameter), "Diffuse Map");
    map.Add<ScalarParamProxy>("diffuseOpacity", "Opacity", ParameterOf(layer, &L::GetDiffuseOpacityParameter), "-");
    map.Add<BooleanParamProxy>("diffuseTextureLayerMask", "Transparency is mask",
                               ParameterOf(layer, &L::GetDiffuseAlphaLayerMaskParameter));
    // Titles may repeat, keys may not: the diffuse and the emissive colour are both titled "Color"
    // and are told apart by "diffuseColor" and "emissiveColor".
    map.Add<BooleanParamProxy>("emissiveLayer", "Emissive", ParameterOf(layer, &L::GetEmissiveEnabledParameter));
    map.Add<ColorParamProxy>("emissiveColor", "Color", ParameterOf(layer, &L::GetEmissiveColorParameter),
                             "Emissive Map");
    map.Add<ScalarParamProxy>("emissiveIntensity", "Intensity", ParameterOf(layer, &L::GetEmissiveLevelParameter), "-");
    map.Add<BooleanParamProxy>("specularLayer", "Specular", ParameterOf(layer, &L::GetSpecularEnabledParameter));
    // The null test is needed here because the index is fetched by a direct call on the layer,
    // unlike the rows above, which hand the pointer to ParameterOf. A null layer thus passes on a
    // null index.
    AddIndexOfRefraction(map, layer ? layer->GetIndexOfRefraction() : nullptr, LayerIndexRows);
    map.Add<ColorParamProxy>("reflection", "Reflection", ParameterOf(layer, &L::GetReflectionParameter),
                             "Reflection Map");
    map.Add<ColorParamProxy>("transmission", "Transmission", ParameterOf(layer, &L::GetTransmissionParameter),
                             "Transmission Map");
    map.Add<ScalarParamProxy>("reflection90Level", "Reflection 90 level",
                              ParameterOf(layer, &L::GetReflection90LevelParameter), "-");
    map.Add<ColorParamProxy>("reflection90", "Reflection 90", ParameterOf(layer, &L::GetReflection90Parameter),
                             "Reflection 90 Map");
    map.Add<ScalarParamProxy>("roughness", "Roughness", ParameterOf(layer, &L::GetRoughnessParameter), "Roughness Map");
    map.Add<ScalarParamProxy>("anisotropy", "Anisotropy", ParameterOf(layer, &L::GetAnisotropyParameter),
                              "Anisotropy Map");
    map.Add<ScalarParamProxy>("anisotropyAngle", "Angle", ParameterOf(layer, &L::GetAnisotropyAngleParameter),
                              "Anisotropy Angle Map");
    map.Add<ScalarParamProxy>("refractionLevel", "Refraction level",
                              ParameterOf(layer, &L::GetRefractionLevelParameter), "-");
    map.Add<BooleanParamProxy>("thinFilmInterference", "Thin-film interference",
                               ParameterOf(layer, &L::GetThinFilmEnabledParameter));
    map.Add<ScalarParamProxy>("thickness", "Thickness", ParameterOf(layer, &L::GetThinFilmThicknessParameter),
                              "Thin-film Thickness Map");
    map.Add<ScalarParamProxy>("minThickness", "Min thickness", ParameterOf(layer, &L::GetThinFilmMinThicknessParameter),
                              "-");
    // Same helper and same null test as for the layer's own index, this time with the thin film's
    // index and the "film" keys.
    AddIndexOfRefraction(map, layer ? layer->GetThinFilmIndexOfRefraction() : nullptr, FilmIndexRows);
}
