#include "materials/MaterialManager.h"

#include "materials/MaterialImpl.h"

#include "Exceptions.h"
#include "IScene.h"

#include <QFileInfo>
#include <QUndoStack>

MaterialManager::MaterialManager(IScene* scene, ICoreInstance* coreInstance)
    : m_pScene(scene), m_pCoreInstance(coreInstance),
      m_pDefaultMaterial(std::make_unique<MaterialImpl>(this, QString(), QUuid()))
{
    m_materials.push_back(std::make_unique<MaterialImpl>(this, QStringLiteral("Floor"), QUuid::createUuid()));
}

MaterialManager::~MaterialManager() = default;

IMaterial* MaterialManager::CreateMaterial(const QString&)
{
    return nullptr;
}

IMaterial* MaterialManager::ImportMaterial(const QByteArray&, const sModelLoadingContext&, size_t)
{
    return nullptr;
}

void MaterialManager::RemoveMaterials(const std::set<IMaterial*>&) {}

void MaterialManager::RemoveUnusedMaterials() {}

void MaterialManager::MoveMaterial(IMaterial*, size_t) {}

size_t MaterialManager::GetMaterialCount()
{
    return m_materials.size();
}

IMaterial* MaterialManager::GetMaterial(int index)
{
    if (index < 0 || size_t(index) >= m_materials.size()) {
        throw InvalidParameterException(
            QStringLiteral("MaterialList::GetMaterial"), QStringLiteral("pos"),
            QStringLiteral("Invalid material index %1, there are just %2 materials in the list")
                .arg(index)
                .arg(m_materials.size()));
    }
    return m_materials[size_t(index)].get();
}

bool MaterialManager::IsDefaultMaterial(const IMaterial* material)
{
    return material && material == m_pDefaultMaterial.get();
}

IMaterial* MaterialManager::FindMaterial(const QString& key)
{
    if (key.isEmpty())
        return nullptr;
    for (const auto& material : m_materials) {
        if (material->GetName() == key)
            return material.get();
    }
    for (const auto& material : m_materials) {
        if (material->GetGuid() == key)
            return material.get();
    }
    return nullptr;
}

bool MaterialManager::IsMeasuredMaterialFile(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix();
    return suffix.compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0 ||
           suffix.compare(QLatin1String("ior"), Qt::CaseInsensitive) == 0;
}

IMaterial* MaterialManager::CreateMeasuredMaterial(const QString&, size_t)
{
    return nullptr;
}

void MaterialManager::ReplaceMaterial(IMaterial*, const QByteArray&, const sModelLoadingContext&) {}

IMaterial* MaterialManager::GetDefaultMaterial()
{
    return m_pDefaultMaterial.get();
}

void MaterialManager::Clear()
{
    m_materials.resize(1);
}

void MaterialManager::NotifyListChanged()
{
    emit materialsListChanged();
}

ICoreInstance* MaterialManager::GetCoreInstance()
{
    return m_pCoreInstance;
}

void MaterialManager::PushCommand(QUndoCommand* command)
{
    m_pScene->GetUndoStack()->push(command);
}
