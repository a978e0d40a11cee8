/*
 * Implements the material interfaces in memory for tests that need only double-sidedness and the
 * layers' enabled flags. The values go in through TestMaterial's constructor, which builds the
 * layers, and come out through GetDoubleSidedParameter and each layer's GetEnabledParameter. Other
 * parameter getters return null and the editing calls do nothing, so code under test may reach
 * them only if it copes with that. The layer list therefore stays as constructed.
 */
#pragma once

#include "scene/BooleanParameterImpl.h"

#include "IMaterial.h"
#include "IMaterialLayer.h"

#include <memory>
#include <vector>

// A layer that only knows whether it is enabled (177).
class TestMaterialLayer : public IMaterialLayer
{
public:
    explicit TestMaterialLayer(bool enabled) : m_enabled(enabled, 177, nullptr) {}
    ~TestMaterialLayer() override = default;

    IStringParameter* GetNameParameter() override { return nullptr; }
    // Points into this layer, so the pointer is valid only while the layer lives, and each call
    // returns the same object.
    IBooleanParameter* GetEnabledParameter() override { return &m_enabled; }
    IScalarParameter* GetMaskParameter() override { return nullptr; }
    IBooleanParameter* GetDiffuseEnabledParameter() override { return nullptr; }
    IColorParameter* GetDiffuseColorParameter() override { return nullptr; }
    IScalarParameter* GetDiffuseOpacityParameter() override { return nullptr; }
    IBooleanParameter* GetDiffuseAlphaLayerMaskParameter() override { return nullptr; }
    IBooleanParameter* GetEmissiveEnabledParameter() override { return nullptr; }
    IColorParameter* GetEmissiveColorParameter() override { return nullptr; }
    IScalarParameter* GetEmissiveLevelParameter() override { return nullptr; }
    IBooleanParameter* GetSpecularEnabledParameter() override { return nullptr; }
    IColorParameter* GetReflectionParameter() override { return nullptr; }
    IColorParameter* GetTransmissionParameter() override { return nullptr; }
    IIndexOfRefraction* GetIndexOfRefraction() override { return nullptr; }
    IScalarParameter* GetReflection90LevelParameter() override { return nullptr; }
    IColorParameter* GetReflection90Parameter() override { return nullptr; }
    IScalarParameter* GetRoughnessParameter() override { return nullptr; }
    IScalarParameter* GetBumpParameter() override { return nullptr; }
    IBooleanParameter* GetParallaxMappingParameter() override { return nullptr; }
    IScalarParameter* GetAnisotropyParameter() override { return nullptr; }
    IScalarParameter* GetAnisotropyAngleParameter() override { return nullptr; }
    IScalarParameter* GetRefractionLevelParameter() override { return nullptr; }
    IBooleanParameter* GetThinFilmEnabledParameter() override { return nullptr; }
    IScalarParameter* GetThinFilmThicknessParameter() override { return nullptr; }
    IScalarParameter* GetThinFilmMinThicknessParameter() override { return nullptr; }
    IIndexOfRefraction* GetThinFilmIndexOfRefraction() override { return nullptr; }
    QByteArray SaveToXml(const sModelSavingContext&) override { return QByteArray(); }

private:
    BooleanParameterImpl m_enabled;
};

// A material that only knows whether it is double-sided (173) and its layers' enabled flags.
class TestMaterial : public IMaterial
{
public:
    // One layer per entry, in the same order: {true, false} gives an enabled layer 0 and a
    // disabled layer 1, and an empty vector gives a material without layers.
    TestMaterial(bool doubleSided, const std::vector<bool>& enabledLayers) : m_doubleSided(doubleSided, 173, nullptr)
    {
        for (bool enabled : enabledLayers)
            m_layers.push_back(std::make_unique<TestMaterialLayer>(enabled));
    }
    ~TestMaterial() override = default;

    QByteArray SaveToXml(const sModelSavingContext&) override { return QByteArray(); }
    void UpdateLayers() override {}
    QString GetGuid() override { return QString(); }
    // Returned by reference, so a member has to back it; nothing assigns that member, and the name
    // stays empty.
    const QString& GetName() override { return m_name; }
    IStringParameter* GetNameParameter() override { return nullptr; }
    IBooleanParameter* GetDoubleSidedParameter() override { return &m_doubleSided; }
    IBooleanParameter* GetForceExportParameter() override { return nullptr; }
    size_t GetLayerCount() override { return m_layers.size(); }
    IMaterialLayer* GetLayer(size_t index) override
    {
        // An index past the end gives null: with two layers, 0 and 1 return a layer and 2 does
        // not. The material keeps ownership of what it returns.
        return index < m_layers.size() ? m_layers[index].get() : nullptr;
    }
    // Adds nothing and returns null, so GetLayerCount is the same afterwards.
    IMaterialLayer* AddLayer(size_t, const QByteArray&, const sModelLoadingContext&) override { return nullptr; }
    // Removing and moving ignore their indices, which keeps layer pointers handed out earlier
    // valid for the material's whole life.
    void RemoveLayer(size_t) override {}
    void MoveLayer(size_t, size_t) override {}
    IMaterialLayer* CreateLayer(size_t) override { return nullptr; }
    bool HasThumbnail() override { return false; }
    QImage GetThumbnail() override { return QImage(); }
    // The image is dropped: HasThumbnail still returns false and GetThumbnail still returns a null
    // image after this call.
    void SetThumbnail(QImage) override {}

private:
    QString m_name;
    BooleanParameterImpl m_doubleSided;
    // Owns the layers through pointers, so a layer's address does not change while the constructor
    // grows the vector.
    std::vector<std::unique_ptr<TestMaterialLayer>> m_layers;
};
