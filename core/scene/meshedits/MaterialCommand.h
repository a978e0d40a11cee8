#pragma once

#include <QPointer>
#include <QUndoCommand>

#include <vector>

class Geometry;
class IGeometry;
class IMaterial;
class Scene;

// Assigns one material to a set of geometries: redo gives each the new material, undo its own former one, each
// with one geometryChanged(geometry, GeometryChangedMaterial), inside the scene's materials lock. It has no text
// and never merges. The materials belong to their manager or to its commands; geometries and materials are held
// through handles that clear when they die, and a cleared geometry is skipped.
class MaterialCommand final : public QUndoCommand
{
public:
    MaterialCommand(Scene* scene, const std::vector<IGeometry*>& geometries, IMaterial* material);
    ~MaterialCommand() override;

    void undo() override;
    void redo() override;

private:
    struct sRecord
    {
        QPointer<Geometry> geometry;
        QPointer<IMaterial> oldMaterial;
    };

    // The record's material, or the new one.
    void Assign(bool useOld);

    Scene* m_pScene;
    std::vector<sRecord> m_records;
    QPointer<IMaterial> m_pNewMaterial;
};
