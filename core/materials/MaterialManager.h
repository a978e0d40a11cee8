#pragma once

#include "IMaterialManager.h"

#include <memory>
#include <vector>

class ICoreInstance;
class IScene;
class MaterialImpl;
class QUndoCommand;

// Stand-in for the scene's material list until layered materials replace this class whole: the list holds
// only the floor material "Floor", and the hidden default material (empty name, null GUID) serves geometries
// without one. Lookups work as IMaterialManager.h says; the creating operations give null and the editing
// ones do nothing.
class MaterialManager : public IMaterialManager
{
    Q_OBJECT

public:
    // Edits go onto the scene's undo stack; the core instance (null outside an application) is what the
    // materials' parameters report as theirs.
    MaterialManager(IScene* scene, ICoreInstance* coreInstance);
    ~MaterialManager() override;

    IMaterial* CreateMaterial(const QString& name) override;
    IMaterial* ImportMaterial(const QByteArray& xml, const sModelLoadingContext& context, size_t index) override;
    void RemoveMaterials(const std::set<IMaterial*>& materials) override;
    void RemoveUnusedMaterials() override;
    void MoveMaterial(IMaterial* material, size_t index) override;
    size_t GetMaterialCount() override;
    IMaterial* GetMaterial(int index) override;
    bool IsDefaultMaterial(const IMaterial* material) override;
    IMaterial* FindMaterial(const QString& key) override;
    bool IsMeasuredMaterialFile(const QString& path) override;
    IMaterial* CreateMeasuredMaterial(const QString& path, size_t index) override;
    void ReplaceMaterial(IMaterial* material, const QByteArray& xml, const sModelLoadingContext& context) override;

    // Implementation only API.
    IMaterial* GetDefaultMaterial();
    // Empties the list down to the floor material.
    void Clear();
    // Emits materialsListChanged(), for operations that changed the list behind the manager's back (pasting).
    void NotifyListChanged();
    ICoreInstance* GetCoreInstance();
    void PushCommand(QUndoCommand* command);

private:
    IScene* m_pScene;
    ICoreInstance* m_pCoreInstance;
    std::unique_ptr<MaterialImpl> m_pDefaultMaterial;
    std::vector<std::unique_ptr<MaterialImpl>> m_materials;
};
