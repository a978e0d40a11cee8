/*
 * Provides a material that works without a document: real boolean parameters for the flags, a
 * fixed name, and stubs that return null or empty values or do nothing. The material and each
 * layer hold an ImmediateParameterOwner, which their parameters are given as owner, so a command
 * pushed there runs on the spot. The layers are made in the constructor and their number stays
 * fixed, since the calls that add, remove or move layers do nothing.
 */
#pragma once

#include "scene/parameters/BooleanParameterImpl.h"

#include "IMaterial.h"
#include "IMaterialLayer.h"
#include "IParameterOwner.h"
#include "ParameterIds.h"

#include <QImage>
#include <QUndoCommand>

#include <memory>
#include <vector>

// Runs every parameter edit at once, without undo.
class ImmediateParameterOwner final : public IParameterOwner
{
public:
    // Null, so an edit made through this owner has no core instance from which to reach a scene.
    ICoreInstance* GetCoreInstance() override { return nullptr; }
    void PushCommand(QUndoCommand* command) override
    {
        // Takes ownership as QUndoStack::push does: the command is deleted on return, even if redo
        // throws, so nothing may keep a pointer to it.
        const std::unique_ptr<QUndoCommand> owned(command);
        owned->redo();
    }
    void OnParameterChanged(int) override {}
};

// A layer with only its enabled flag: whether it takes part in rendering.
class TestMaterialLayer : public IMaterialLayer
{
public:
    explicit TestMaterialLayer(bool enabled) : m_enabled(enabled, ParameterIds::MaterialLayerEnabled, &m_owner) {}

    IBooleanParameter* GetEnabledParameter() override { return &m_enabled; }

    // From here on the parameter getters return null, so code under test must not dereference
    // anything but the enabled flag.
    IStringParameter* GetNameParameter() override { return nullptr; }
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
    // Declared before m_enabled, so it is constructed before the parameter that receives its
    // address and destroyed after it.
    ImmediateParameterOwner m_owner;
    BooleanParameterImpl m_enabled;
};

// A material outside the scene's list whose double-sided flag and layers' enabled flags the test controls:
// the two things mesh code reads of a material.
class TestMaterial : public IMaterial
{
public:
    // The braces make a one-element list holding the flag; in parentheses the bool would be taken
    // as the vector's size.
    TestMaterial(bool doubleSided, bool renderingLayer) : TestMaterial(doubleSided, std::vector<bool>{renderingLayer})
    {
    }
    // One layer is made per flag, in order. An empty list gives a material without layers, on
    // which SetRenderingLayer must not be called, because front() needs an element.
    TestMaterial(bool doubleSided, const std::vector<bool>& enabledLayers)
        : m_doubleSided(doubleSided, ParameterIds::MaterialDoubleSided, &m_owner),
          m_forceExport(false, ParameterIds::MaterialForceExport, &m_owner)
    {
        // Layers live on the heap because each hands its parameter the address of its own m_owner;
        // stored by value, they would change address when the vector grows.
        for (bool enabled : enabledLayers)
            m_layers.push_back(std::make_unique<TestMaterialLayer>(enabled));
    }
    ~TestMaterial() override = default;

    void SetDoubleSided(bool doubleSided) { m_doubleSided.SetValueNoUndo(doubleSided); }
    // The first layer's flag.
    void SetRenderingLayer(bool enabled) { m_layers.front()->GetEnabledParameter()->SetValueNoUndo(enabled); }

    IBooleanParameter* GetDoubleSidedParameter() override { return &m_doubleSided; }
    size_t GetLayerCount() override { return m_layers.size(); }
    IMaterialLayer* GetLayer(size_t index) override
    {
        // An index past the end gives null: with two layers, 0 and 1 are valid and 2 returns null.
        return index < m_layers.size() ? m_layers[index].get() : nullptr;
    }
    const QString& GetName() override { return m_name; }

    QByteArray SaveToXml(const sModelSavingContext&) override { return QByteArray(); }
    void UpdateLayers() override {}
    QString GetGuid() override { return QString(); }
    IStringParameter* GetNameParameter() override { return nullptr; }
    // A real parameter that starts false, so it can be read like the double-sided flag, unlike the
    // null name parameter above.
    IBooleanParameter* GetForceExportParameter() override { return &m_forceExport; }
    IMaterialLayer* AddLayer(size_t, const QByteArray&, const sModelLoadingContext&) override { return nullptr; }
    void RemoveLayer(size_t) override {}
    void MoveLayer(size_t, size_t) override {}
    IMaterialLayer* CreateLayer(size_t) override { return nullptr; }
    bool HasThumbnail() override { return false; }
    QImage GetThumbnail() override { return QImage(); }
    void SetThumbnail(QImage) override {}

private:
    // First among the members, as in the layer: the two parameters below are built with its
    // address and must go before it does.
    ImmediateParameterOwner m_owner;
    BooleanParameterImpl m_doubleSided;
    BooleanParameterImpl m_forceExport;
    std::vector<std::unique_ptr<TestMaterialLayer>> m_layers;
    // A member because GetName returns a reference, which has to stay valid as long as the
    // material.
    QString m_name = QStringLiteral("test material");
};
