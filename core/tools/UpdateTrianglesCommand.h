#pragma once

#include <QString>
#include <QUndoCommand>

#include <cstdint>
#include <vector>

class Geometry;
class Scene;

// One geometry whose triangles the ordering tool reorders.
struct sIndicesUpdate
{
    Geometry* geometry = nullptr; // the scene's, not owned; found again by id before every write
    QString id;                   // the geometry's element id when the tool was made
    std::vector<uint32_t> before; // the index buffer when the tool was made
    std::vector<uint32_t> after;  // what the tool last wrote; before until then
    bool written = false;
};

// Inside the geometry lock: the geometry's new index buffer, with its mesh node's ray casting brought up to date.
void WriteTriangleIndices(Geometry* geometry, const std::vector<uint32_t>& indices);

// The undo step of accepted triangle ordering: undo writes every record's before indices, redo its after, under one
// geometry lock; vertices are never touched. No text and the id -1, so each Accept is a step of its own; the first
// redo, the push's, changes nothing. The geometries are the scene's; the stack's order keeps them in the tree while
// the command can run.
class UpdateTrianglesCommand final : public QUndoCommand
{
public:
    UpdateTrianglesCommand(Scene* scene, std::vector<sIndicesUpdate> records);

    void undo() override;
    void redo() override;

private:
    void Write(std::vector<uint32_t> sIndicesUpdate::*state);

    Scene* m_pScene;
    std::vector<sIndicesUpdate> m_records;
    bool m_bSkipFirstRedo = true;
};
