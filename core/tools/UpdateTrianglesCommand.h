#pragma once

#include "tools/ToolEditCommand.h"

#include <QString>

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

// The undo step of accepted triangle ordering (see ToolEditCommand.h): every record's before or after indices under
// one geometry lock; vertices are never touched. The geometries are the scene's; the stack's order keeps them in the
// tree while the command can run.
class UpdateTrianglesCommand final : public ToolEditCommand
{
public:
    UpdateTrianglesCommand(Scene* scene, std::vector<sIndicesUpdate> records);

private:
    void WriteBefore() override;
    void WriteAfter() override;
    void Write(std::vector<uint32_t> sIndicesUpdate::*state) const;

    std::vector<sIndicesUpdate> m_records;
};
