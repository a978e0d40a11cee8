#pragma once

#include "IMaterialManager.h"

#include <QMap>
#include <QSet>
#include <QVariantMap>

#include <memory>
#include <vector>

class ICoreInstance;
class IScene;
class MaterialImpl;
class QDomElement;
class QUndoCommand;

// The scene's list of materials (see IMaterialManager.h). Entry 0 is always the floor material "Floor", whose
// name cannot change; the hidden default material (empty name, null GUID) serves geometries without one. Every
// list edit is an undo command on the scene's stack; a removed or not yet created material belongs to its
// command. Loaders add without undo after Clear. GUI thread, with its scene.
class MaterialManager : public IMaterialManager
{
    Q_OBJECT

public:
    // Edits go onto the scene's undo stack; the core instance (null outside an application) is what the
    // materials' parameters report as theirs. Connects updateShadow to the scene's signal of that name.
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
    IScene* GetScene() const { return m_pScene; }
    ICoreInstance* GetCoreInstance() const { return m_pCoreInstance; }
    // Onto the scene's undo stack as it comes.
    void PushCommand(QUndoCommand* command);
    MaterialImpl* GetDefaultMaterial() const { return m_pDefaultMaterial.get(); }
    MaterialImpl* GetFloorMaterial() const { return m_pFloorMaterial; }
    // Listed, the floor or the default material: what this document owns.
    bool OwnsMaterial(const IMaterial* material) const;
    MaterialImpl* GetMaterialImpl(size_t index) const;

    // Empties the list down to the floor material, without undo and without signals.
    void Clear();
    // Emits materialsListChanged(), for operations that changed the list behind the manager's back (pasting).
    void NotifyListChanged();
    // Before index, else appended; both emit materialsListChanged().
    void InsertMaterial(MaterialImpl* material, size_t index);
    MaterialImpl* TakeMaterial(size_t index);

    // The material creators' entry points: a full load updates the floor material from a material named like
    // it, an import returns it unchanged; a material with a listed one's (non-null) GUID gives the listed one.
    // Appended without undo or signal; null when the element is not a named "material".
    IMaterial* AddMaterialFromXml(const QString& name, const QDomElement& element, const sModelLoadingContext& context);
    IMaterial* AddMaterialFromProperties(const QString& name, const QVariantMap& properties,
                                         const sModelLoadingContext& context);

    void CollectTextureFileNames(QSet<QString>& fileNames) const;
    void UpdateTextureFileNames(const QMap<QString, QString>& renames);

signals:
    // Before a material stores a new GUID; both in braced text form, a null GUID as all zeros.
    void materialGuidUpdated(const QString& oldGuid, const QString& newGuid);
    // Some material's active layers turned empty or non-empty: the ground shadow changes.
    void updateShadow();

private:
    IScene* m_pScene;
    ICoreInstance* m_pCoreInstance;
    std::vector<MaterialImpl*> m_materials;
    std::unique_ptr<MaterialImpl> m_pDefaultMaterial;
    MaterialImpl* m_pFloorMaterial = nullptr;
};
