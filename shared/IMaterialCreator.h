#pragma once

#include <QString>
#include <QVariantMap>

class IMaterial;
class QDomElement;
struct sModelLoadingContext;

// The material factory a model reader receives for the duration of one load, so that imported materials enter the
// scene's list. The reader never deletes it. Called on the load's worker thread.
class IMaterialCreator
{
public:
    virtual ~IMaterialCreator() = default;

    // The material for a "material" element: the one made under the same name during this load (the core
    // instance's creator only), else the floor material when name is its name, else one read from the element and
    // appended to the scene's list without undo (a material whose GUID the list already holds is returned instead).
    // Null when the element cannot be read.
    virtual IMaterial* CreateMaterialFromXml(const QString& name, const QDomElement& element,
                                             const sModelLoadingContext& context) = 0;
    // A material built from a property map that a reader fills for one material; keys not present keep the layer's
    // defaults. With reuse, the one made under the same name during this load is returned instead. The native scene
    // reader's creator returns null.
    //   "uvSets"                   QStringList, the mesh's UV set names in UV-set order
    //   "diffuse", "emissive", "opacity", "roughness", "normal"
    //                              texture descriptions (below)
    //   "diffuse_color", "emissive_color", "specular_color"
    //                              colour text as ColorFromString reads it
    //   "diffuse_texture", "specular_texture", "reflection_blur_texture", "glossiness_texture", "bump_texture",
    //   "bump_normal_map"          file names; the last one is a bump map that is a normal map
    //   "opacity_factor", "refraction_n", "refraction_k", "ior", "reflection_blur", "bump_factor"
    //                              numbers (refraction_n the real part, refraction_k the extinction coefficient)
    // A texture description is a QVariantMap: "file"; "uvSet", looked up in "uvSets"; "wrapS" and "wrapT", one of
    // "repeat", "clamp", "mirror" (anything else counts as "repeat"); "source", the channel "r", "g", "b" or "a" a
    // single-value texture reads; and "color" (colour text) or "value" (number).
    virtual IMaterial* CreateMaterialFromProperties(const QString& name, const QVariantMap& properties,
                                                    const sModelLoadingContext& context, bool reuse) = 0;
};
