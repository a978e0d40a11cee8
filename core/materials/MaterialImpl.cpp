#include "materials/MaterialImpl.h"

#include "materials/MaterialManager.h"

#include "ParameterIds.h"

#include <QByteArray>
#include <QImage>

MaterialImpl::MaterialImpl(MaterialManager* manager, const QString& name, const QUuid& guid)
    : m_pManager(manager), m_guid(guid), m_name(name, ParameterIds::MaterialName, this, nullptr),
      m_doubleSided(false, ParameterIds::MaterialDoubleSided, this),
      m_forceExport(false, ParameterIds::MaterialForceExport, this)
{
}

MaterialImpl::~MaterialImpl() = default;

QByteArray MaterialImpl::SaveToXml(const sModelSavingContext&)
{
    return QByteArray();
}

void MaterialImpl::UpdateLayers() {}

QString MaterialImpl::GetGuid()
{
    return m_guid.isNull() ? QString() : m_guid.toString();
}

const QString& MaterialImpl::GetName()
{
    return m_name.GetValue();
}

IStringParameter* MaterialImpl::GetNameParameter()
{
    return &m_name;
}

IBooleanParameter* MaterialImpl::GetDoubleSidedParameter()
{
    return &m_doubleSided;
}

IBooleanParameter* MaterialImpl::GetForceExportParameter()
{
    return &m_forceExport;
}

size_t MaterialImpl::GetLayerCount()
{
    return 0;
}

IMaterialLayer* MaterialImpl::GetLayer(size_t)
{
    return nullptr;
}

IMaterialLayer* MaterialImpl::AddLayer(size_t, const QByteArray&, const sModelLoadingContext&)
{
    return nullptr;
}

void MaterialImpl::RemoveLayer(size_t) {}

void MaterialImpl::MoveLayer(size_t, size_t) {}

IMaterialLayer* MaterialImpl::CreateLayer(size_t)
{
    return nullptr;
}

bool MaterialImpl::HasThumbnail()
{
    return false;
}

QImage MaterialImpl::GetThumbnail()
{
    return QImage();
}

void MaterialImpl::SetThumbnail(QImage) {}

ICoreInstance* MaterialImpl::GetCoreInstance()
{
    return m_pManager->GetCoreInstance();
}

void MaterialImpl::PushCommand(QUndoCommand* command)
{
    m_pManager->PushCommand(command);
}

void MaterialImpl::OnParameterChanged(int id)
{
    emit m_pManager->materialChanged(this, id);
}
