#pragma once

#include "SharedGlobal.h"

#include <QByteArray>
#include <QObject>

class IBooleanParameter;
class IColorParameter;
class IIndexOfRefraction;
class IScalarParameter;
class IStringParameter;
struct sModelSavingContext;

// One layer of a material; the material owns it (a removed layer stays with the removing undo command). Every
// property is a parameter owned by the layer. "Texture-capable" means the parameter's GetTexture gives its texture
// slot. Percentages are shown 0..100 and used as 0..1. GUI thread, or a reader's worker while a document loads.
class SHARED_EXPORT IMaterialLayer : public QObject
{
    Q_OBJECT

public:
    IMaterialLayer();

    // Default "Layer" (id 176).
    virtual IStringParameter* GetNameParameter() = 0;
    // Id 177.
    virtual IBooleanParameter* GetEnabledParameter() = 0;
    // Layer mask in percent, texture-capable with a single-value texture (id 178).
    virtual IScalarParameter* GetMaskParameter() = 0;
    // Id 179.
    virtual IBooleanParameter* GetDiffuseEnabledParameter() = 0;
    // Texture-capable (id 180).
    virtual IColorParameter* GetDiffuseColorParameter() = 0;
    // Percent (id 181).
    virtual IScalarParameter* GetDiffuseOpacityParameter() = 0;
    // The diffuse transparency acts as the layer mask (id 182).
    virtual IBooleanParameter* GetDiffuseAlphaLayerMaskParameter() = 0;
    // Id 183.
    virtual IBooleanParameter* GetEmissiveEnabledParameter() = 0;
    // Texture-capable (id 184).
    virtual IColorParameter* GetEmissiveColorParameter() = 0;
    // Percent, up to 1000 (id 185).
    virtual IScalarParameter* GetEmissiveLevelParameter() = 0;
    // Id 186.
    virtual IBooleanParameter* GetSpecularEnabledParameter() = 0;
    // Specular reflection colour, texture-capable (id 187).
    virtual IColorParameter* GetReflectionParameter() = 0;
    // Specular transmission colour, texture-capable (id 188).
    virtual IColorParameter* GetTransmissionParameter() = 0;
    // Reports its changes as 190.
    virtual IIndexOfRefraction* GetIndexOfRefraction() = 0;
    // Weight of the grazing-angle colour in percent (id 191).
    virtual IScalarParameter* GetReflection90LevelParameter() = 0;
    // Reflection colour at grazing angle, no texture (id 192).
    virtual IColorParameter* GetReflection90Parameter() = 0;
    // Percent, texture-capable; the internal value is the square of the fraction (id 193).
    virtual IScalarParameter* GetRoughnessParameter() = 0;
    // Texture-capable with a texture that may be a normal map (id 194).
    virtual IScalarParameter* GetBumpParameter() = 0;
    // Id 195.
    virtual IBooleanParameter* GetParallaxMappingParameter() = 0;
    // Percent, texture-capable (id 196).
    virtual IScalarParameter* GetAnisotropyParameter() = 0;
    // Degrees, texture-capable (id 197).
    virtual IScalarParameter* GetAnisotropyAngleParameter() = 0;
    // Percent, up to 1000 (id 198).
    virtual IScalarParameter* GetRefractionLevelParameter() = 0;
    // Id 199.
    virtual IBooleanParameter* GetThinFilmEnabledParameter() = 0;
    // Texture-capable (id 200).
    virtual IScalarParameter* GetThinFilmThicknessParameter() = 0;
    // Thickness where the thickness texture is black (id 201).
    virtual IScalarParameter* GetThinFilmMinThicknessParameter() = 0;
    // Reports its changes as 202.
    virtual IIndexOfRefraction* GetThinFilmIndexOfRefraction() = 0;
    // A "layer" XML document, the form IMaterial::AddLayer reads back (copying layers).
    virtual QByteArray SaveToXml(const sModelSavingContext& context) = 0;

signals:
    // Declared for observers of one layer; the core's layers report through IMaterialManager::materialChanged instead.
    void changed();

protected:
    // The material owns its layers.
    ~IMaterialLayer() override;
};
