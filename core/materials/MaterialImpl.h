#pragma once

#include "scene/parameters/BooleanParameterImpl.h"
#include "scene/parameters/StringParameterImpl.h"

#include "IMaterial.h"
#include "IParameterOwner.h"
#include "IStringParameterValidator.h"

#include <QImage>
#include <QMap>
#include <QSet>
#include <QUuid>
#include <QVariantMap>

#include <memory>
#include <vector>

class MaterialLayerImpl;
class MaterialManager;
class QDomDocument;
class QDomElement;
class IScene;
class RenderContext;

// Everything of a material but its name: what replacing the content takes out of the material, and its undo back.
struct sMaterialContent
{
    sMaterialContent();
    ~sMaterialContent();
    sMaterialContent(const sMaterialContent&) = delete;
    sMaterialContent& operator=(const sMaterialContent&) = delete;

    QUuid guid;
    bool doubleSided = false;
    bool forceExport = false;
    std::vector<std::unique_ptr<MaterialLayerImpl>> layers;
    QImage thumbnail;
    bool hasThumbnail = false;
};

// A named stack of layers (see IMaterial.h). Its GUID names the material's current state: every edit, wrapped
// in the undo macro "Edit material <name>", gives a new one and undo the old one back. The render summary
// (active layers, all transparent, bump UV set, ...) is recomputed whenever the layers change, so shadows and
// batch work read it without a renderer. The manager owns every material; GUI thread.
class MaterialImpl : public IMaterial, public IParameterOwner, public IStringParameterValidator
{
    Q_OBJECT

public:
    // One default layer, or none for a reader that builds its own.
    enum class Layers
    {
        Default,
        None
    };

    // Named with the unique form of name among the manager's materials.
    MaterialImpl(MaterialManager* manager, const QString& name, Layers layers = Layers::Default);
    ~MaterialImpl() override;

    QByteArray SaveToXml(const sModelSavingContext& context) override;
    void UpdateLayers() override;
    QString GetGuid() override;
    const QString& GetName() override;
    IStringParameter* GetNameParameter() override;
    IBooleanParameter* GetDoubleSidedParameter() override;
    IBooleanParameter* GetForceExportParameter() override;
    size_t GetLayerCount() override;
    IMaterialLayer* GetLayer(size_t index) override;
    IMaterialLayer* AddLayer(size_t index, const QByteArray& xml, const sModelLoadingContext& context) override;
    void RemoveLayer(size_t index) override;
    void MoveLayer(size_t from, size_t to) override;
    IMaterialLayer* CreateLayer(size_t index) override;
    bool HasThumbnail() override;
    QImage GetThumbnail() override;
    void SetThumbnail(QImage thumbnail) override;

    // The document's core instance; commands go through the edit macro onto the scene's undo stack.
    ICoreInstance* GetCoreInstance() override;
    void PushCommand(QUndoCommand* command) override;
    // Rebuilds the active layers (notifying), makes the thumbnail stale, emits changed() for 170 and 172, and
    // reports the id through the manager's materialChanged.
    void OnParameterChanged(int id) override;

    // The proposed name when it is free (not empty, no other material's name or GUID text), else the current.
    QString Validate(const IStringParameter* parameter, QString proposed) override;

    // Implementation only API.
    MaterialManager* GetManager() const { return m_pManager; }
    const QUuid& GetUuid() const { return m_guid; }
    // The manager emits materialGuidUpdated(old, new) first.
    void SetGuid(const QUuid& guid);
    StringParameterImpl& Name() { return m_name; }
    BooleanParameterImpl& DoubleSided() { return m_doubleSided; }
    bool IsDoubleSided() const { return m_doubleSided.GetValue(); }
    MaterialLayerImpl* GetLayerImpl(size_t index) const;

    // The material file form (a "material" element); see the readers for what a failure leaves.
    bool LoadFromXml(const QByteArray& xml, const sModelLoadingContext& context);
    bool ReadXml(const QDomElement& material, const sModelLoadingContext& context);
    void WriteXml(QDomDocument& document, QDomElement& material, const sModelSavingContext& context);
    // One layer built from a model loader's property map. Always true.
    bool ReadProperties(const QVariantMap& properties, const sModelLoadingContext& context);

    // The layers that render: enabled, with a diffuse, emissive or specular part on, or on the floor material
    // while the scene shows its floor with a shadow. notify: the manager's updateShadow when the list turns
    // empty or non-empty. Also recomputes the render summary.
    void UpdateActiveLayers(bool notify);
    // With a scene and a context every active layer prepares its GPU data. The layers and the summary stay as
    // they are: frames and ray-casting workers read them under shared holds.
    void PrepareRenderData(IScene* scene, RenderContext* context);
    const std::vector<MaterialLayerImpl*>& GetActiveLayers() const { return m_activeLayers; }
    bool AreAllLayersTransparent() const { return m_bAllLayersTransparent; }
    bool HasSpecular() const { return m_bHasSpecular; }
    bool HasRefraction() const { return m_bHasRefraction; }
    bool HasTintedTransmission() const { return m_bHasTintedTransmission; }
    int GetBumpUvSet() const { return m_iBumpUvSet; }

    // Without undo or notification: before index, else appended; TakeLayer's index must be valid.
    void InsertLayer(MaterialLayerImpl* layer, size_t index);
    MaterialLayerImpl* TakeLayer(size_t index);
    void DeleteLayers();
    // Exchanges everything but the name with content, without undo; the flags notify as parameters do.
    void SwapContent(sMaterialContent& content);

    void CollectTextureFileNames(QSet<QString>& fileNames) const;
    void UpdateTextureFileNames(const QMap<QString, QString>& renames);

private:
    void UpdateRenderSummary();

    MaterialManager* m_pManager;
    QUuid m_guid;
    StringParameterImpl m_name;
    BooleanParameterImpl m_doubleSided;
    BooleanParameterImpl m_forceExport;
    std::vector<MaterialLayerImpl*> m_layers;
    std::vector<MaterialLayerImpl*> m_activeLayers;
    bool m_bAllLayersTransparent = true;
    bool m_bHasSpecular = false;
    bool m_bHasRefraction = false;
    bool m_bHasTintedTransmission = false;
    int m_iBumpUvSet = 0;
    bool m_bHasThumbnail = false;
    QImage m_thumbnail;
};

// True when name is not empty and the manager finds no material by it (name or GUID text).
bool IsMaterialNameFree(MaterialManager* manager, const QString& name);
// name when free, else the first free "name 1", "name 2", ...
QString MakeUniqueMaterialName(MaterialManager* manager, const QString& name);

// A thumbnail stored as base64 JPEG; null when it does not decode, is too large or there is no image manager.
QImage DecodeMaterialThumbnail(const QString& base64);
