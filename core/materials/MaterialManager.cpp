/*
 * Keeps a scene's materials in an owning list of raw pointers that starts with the floor material,
 * and holds a default material beside that list. Both exist from construction on, and clearing the
 * list spares the floor. Inserting and taking move ownership in and out and announce the change,
 * which lets an undo command hold a removed material. Edits arrive as commands and go to the
 * scene's undo stack, or run at once where there is none.
 */
#include "materials/MaterialManager.h"

#include "materials/MaterialImpl.h"
#include "materials/MaterialLayerImpl.h"
#include "materials/SpectralFile.h"

#include "Exceptions.h"
#include "IScene.h"

#include <QUndoCommand>
#include <QUndoStack>

#include <algorithm>

MaterialManager::MaterialManager(IScene* scene, ICoreInstance* coreInstance)
    : m_pScene(scene), m_pCoreInstance(coreInstance)
{
    // The default material stays out of the list, so the count, the lookups and the texture file
    // names pass it over.
    m_pDefaultMaterial = std::make_unique<MaterialImpl>(this, QString());
    auto floor = std::make_unique<MaterialImpl>(this, QStringLiteral("Floor"));
    m_pDefaultMaterial->Name().SetValueNoUndo(QString());
    m_pDefaultMaterial->SetGuid(QUuid());

    // Drawn only through the floor rule. The scene's floor parameters do not exist yet: the scene updates the
    // floor's layers once they do.
    floor->Name().SetEnabled(false);
    if (MaterialLayerImpl* layer = floor->GetLayerImpl(0)) {
        layer->EmissiveEnabled().SetValueNoUndo(false);
        layer->DiffuseEnabled().SetValueNoUndo(false);
        layer->SpecularEnabled().SetValueNoUndo(false);
    }
    floor->UpdateLayers();
    // From here the raw pointer owns the floor, which the destructor deletes after Clear has
    // removed the other entries.
    m_pFloorMaterial = floor.release();
    m_materials.push_back(m_pFloorMaterial);

    if (scene)
        connect(this, SIGNAL(updateShadow()), scene, SIGNAL(updateShadow()));
}

MaterialManager::~MaterialManager()
{
    Clear();
    delete m_pFloorMaterial;
}

size_t MaterialManager::GetMaterialCount()
{
    return m_materials.size();
}

// Throws for a negative index or one past the end: with three materials, index 3 is refused.
// GetMaterialImpl returns null instead.
IMaterial* MaterialManager::GetMaterial(int index)
{
    if (index < 0 || size_t(index) >= m_materials.size()) {
        throw InvalidParameterException(
            QStringLiteral("MaterialList::GetMaterial"), QStringLiteral("pos"),
            QStringLiteral("Invalid material index %1, there are just %2 materials in the list")
                .arg(index)
                .arg(m_materials.size()));
    }
    return m_materials[size_t(index)];
}

MaterialImpl* MaterialManager::GetMaterialImpl(size_t index) const
{
    return index < m_materials.size() ? m_materials[index] : nullptr;
}

bool MaterialManager::IsDefaultMaterial(const IMaterial* material)
{
    return material && material == m_pDefaultMaterial.get();
}

// True for the default material too, although it is not in the list; false for null.
bool MaterialManager::OwnsMaterial(const IMaterial* material) const
{
    return material && (material == m_pDefaultMaterial.get() ||
                        std::find(m_materials.begin(), m_materials.end(), material) != m_materials.end());
}

IMaterial* MaterialManager::FindMaterial(const QString& key)
{
    if (key.isEmpty())
        return nullptr;
    // Names are tried over the whole list before any GUID, so a name match further back beats a
    // GUID match in front. Among equal names the first wins.
    for (MaterialImpl* material : m_materials) {
        if (material->GetName() == key)
            return material;
    }
    for (MaterialImpl* material : m_materials) {
        if (material->GetGuid() == key)
            return material;
    }
    return nullptr;
}

bool MaterialManager::IsMeasuredMaterialFile(const QString& path)
{
    return IsMeasuredDataFile(path);
}

void MaterialManager::PushCommand(QUndoCommand* command)
{
    if (QUndoStack* stack = m_pScene ? m_pScene->GetUndoStack() : nullptr) {
        // The stack takes ownership and runs redo itself while pushing.
        stack->push(command);
        return;
    }
    // With no stack the edit still happens but cannot be undone, and the command is deleted here.
    command->redo();
    delete command;
}

void MaterialManager::Clear()
{
    // Deletes from the back down to index 0, so the floor has to stay the first entry. No list
    // signal is emitted here; NotifyListChanged is there for callers.
    while (m_materials.size() > 1) {
        delete m_materials.back();
        m_materials.pop_back();
    }
    // The floor stays and the next load reads it again, but files leave flags out that are off.
    m_pFloorMaterial->DoubleSided().SetValueNoUndo(false);
    m_pFloorMaterial->GetForceExportParameter()->SetValueNoUndo(false);
}

void MaterialManager::NotifyListChanged()
{
    emit materialsListChanged();
}

void MaterialManager::InsertMaterial(MaterialImpl* material, size_t index)
{
    // An index past the end appends. The list owns the material from now on.
    m_materials.insert(m_materials.begin() + std::ptrdiff_t(std::min(index, m_materials.size())), material);
    emit materialsListChanged();
}

MaterialImpl* MaterialManager::TakeMaterial(size_t index)
{
    // The index must be in range, as it is not clamped here. The caller becomes the owner of the
    // returned material.
    MaterialImpl* material = m_materials[index];
    m_materials.erase(m_materials.begin() + std::ptrdiff_t(index));
    emit materialsListChanged();
    return material;
}

void MaterialManager::CollectTextureFileNames(QSet<QString>& fileNames) const
{
    for (const MaterialImpl* material : m_materials)
        material->CollectTextureFileNames(fileNames);
}

void MaterialManager::UpdateTextureFileNames(const QMap<QString, QString>& renames)
{
    for (MaterialImpl* material : m_materials)
        material->UpdateTextureFileNames(renames);
}
