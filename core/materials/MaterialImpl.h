#pragma once

#include "scene/parameters/BooleanParameterImpl.h"
#include "scene/parameters/StringParameterImpl.h"

#include "IMaterial.h"
#include "IParameterOwner.h"

#include <QUuid>

class MaterialManager;

// Stand-in for the layered material: a name, a GUID and the double-sided and force-export flags, without
// layers, XML or thumbnail. Enough for the material manager's floor and default materials until layered
// materials replace this class whole. See IMaterial.h.
class MaterialImpl : public IMaterial, public IParameterOwner
{
    Q_OBJECT

public:
    MaterialImpl(MaterialManager* manager, const QString& name, const QUuid& guid);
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

    ICoreInstance* GetCoreInstance() override;
    void PushCommand(QUndoCommand* command) override;
    // Reported through IMaterialManager::materialChanged.
    void OnParameterChanged(int id) override;

private:
    MaterialManager* m_pManager;
    QUuid m_guid;
    StringParameterImpl m_name;
    BooleanParameterImpl m_doubleSided;
    BooleanParameterImpl m_forceExport;
};
