#pragma once

#include "scene/commands/SceneCommands.h"

#include <QPointer>
#include <QUndoCommand>

#include <memory>
#include <vector>

class Geometry;
class IGeometry;
class MeshNode;
class Scene;

// Replaces geometries by one new geometry holding all their triangles, in the mesh node of the first one, as one
// undo step inside a geometry lock. Every vertex keeps its world place; equal vertices are welded; the material is
// the first geometry's, the other materials and all skinning are dropped. Redo takes the sources out and selects
// the merged geometry alone; undo puts each source back before the geometry that followed it and restores the
// selection from before the command was made. The command holds the merged geometry while it is undone (or not
// yet done) and the sources while it is done.
class MergeMeshesCommand final : public QUndoCommand
{
public:
    // Builds the merged geometry inside a geometry lock. Null when the list holds no geometry that
    // ListedMeshGeometries keeps; only those take part.
    static std::unique_ptr<MergeMeshesCommand> Create(Scene* scene, const std::vector<IGeometry*>& geometries);

    // merged: detached (no owner), owned by the command from here on.
    MergeMeshesCommand(Scene* scene, const std::vector<Geometry*>& sources, Geometry* merged, MeshNode* target);
    ~MergeMeshesCommand() override;

    void undo() override;
    void redo() override;

    Geometry* GetMerged() const;

private:
    struct sSource
    {
        QPointer<Geometry> geometry;
        QPointer<MeshNode> owner;
        QPointer<Geometry> next; // the geometry that followed it in its owner, set by redo
    };

    Scene* m_pScene;
    QPointer<MeshNode> m_pTarget;
    QPointer<Geometry> m_pMerged;
    SelectionHandles m_savedSelection;
    bool m_bHoldsMerged = true;
    std::vector<sSource> m_sources;
};
