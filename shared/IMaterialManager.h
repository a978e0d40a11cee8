#pragma once

#include "SharedGlobal.h"

// The materialChanged argument's meta-type must be declared wherever the signal is.
#include "IMaterial.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstddef>
#include <set>

struct sModelLoadingContext;

// The scene's ordered list of materials; the scene owns it. The list starts with the floor material ("Floor"):
// removals skip it, and creating, importing and moving never put a material at index 0 (an index 0 given to
// ImportMaterial or CreateMeasuredMaterial counts as 1). A hidden default material, not in the list, serves
// geometries without a material. GUI thread, or a reader's worker while a document loads.
class SHARED_EXPORT IMaterialManager : public QObject
{
    Q_OBJECT

public:
    IMaterialManager();

    // A new default material with one layer, appended as one undoable command.
    virtual IMaterial* CreateMaterial(const QString& name) = 0;
    // A material read from a "material" XML document, inserted at index as one undoable command. Data that does not
    // parse still adds a material at its defaults.
    virtual IMaterial* ImportMaterial(const QByteArray& xml, const sModelLoadingContext& context, size_t index) = 0;
    // One undo macro "Remove materials": the floor material is skipped, geometries using a removed material get the
    // default material, then each material is removed. Nothing for an empty set.
    virtual void RemoveMaterials(const std::set<IMaterial*>& materials) = 0;
    // Removes, through RemoveMaterials, every material but the floor that no geometry of the scene uses.
    virtual void RemoveUnusedMaterials() = 0;
    // One undoable command; nothing for index 0, for the material's own index or an index not below the count.
    virtual void MoveMaterial(IMaterial* material, size_t index) = 0;
    // The floor material included.
    virtual size_t GetMaterialCount() = 0;
    // An index below 0 or not below the count throws InvalidParameterException (method "MaterialList::GetMaterial",
    // parameter "pos", "Invalid material index %1, there are just %2 materials in the list").
    virtual IMaterial* GetMaterial(int index) = 0;
    // True for the hidden default material only.
    virtual bool IsDefaultMaterial(const IMaterial* material) = 0;
    // The first material whose name equals key, else the first whose GUID text equals it, both case-sensitive.
    // Null for an empty key or when none matches.
    virtual IMaterial* FindMaterial(const QString& key) = 0;
    // True when the suffix is "txt" or "ior" in any case: a measured spectral index-of-refraction table.
    virtual bool IsMeasuredMaterialFile(const QString& path) = 0;
    // A material named after the file's base name with a single reflect-only layer whose index of refraction reads
    // the table ("Measured data"), inserted at index as one undoable command.
    virtual IMaterial* CreateMeasuredMaterial(const QString& path, size_t index) = 0;
    // Replaces the material's content with the "material" document, as one undoable command keeping the previous
    // content for its undo; reported as 170.
    virtual void ReplaceMaterial(IMaterial* material, const QByteArray& xml, const sModelLoadingContext& context) = 0;

signals:
    // A material was added to, removed from or moved in the list (edits, undo and redo).
    void materialsListChanged();
    // Every change notification of a material, with the parameter id or 170 (content replaced) or 172 (layers).
    void materialChanged(const IMaterial* pMaterial, int pid);

protected:
    // The scene owns the manager.
    ~IMaterialManager() override;
};
