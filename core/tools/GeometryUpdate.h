#pragma once

#include "tools/ToolEditCommand.h"

#include "geometry/GeometryData.h"

#include <QString>

#include <functional>
#include <utility>
#include <vector>

class Geometry;
class IGeometry;
class Scene;
class SceneTool;

// One geometry that a geometry tool (normals, polygon reduction, UV mapping) changes.
struct sGeometryUpdate
{
    Geometry* geometry = nullptr; // the scene's, not owned; found again by id before every write
    QString id;                   // the geometry's element id when the tool was made
    sGeometryData before;         // the buffers when the tool was made, with all four UV sets
    sGeometryData after;          // what the geometry held after the tool's last write; empty until then
    bool written = false;         // after has been written into the geometry
};

// One record per geometry of the list, in its order, before copied now; null and foreign geometries are left out.
std::vector<sGeometryUpdate> MakeGeometryUpdates(const std::vector<IGeometry*>& geometries);

// The write passes of a geometry tool over its records (see SceneTool::RunWritePass). Each finds the records'
// geometries in the scene by id and pointer and skips a missing one with the warning "Tool: geometry %1 is no longer
// in the scene"; none does anything once the tool is detached.
//
// For each record, compute fills after from before alone (never from an earlier result); after goes into the
// geometry, unless it holds after already, and is then replaced by what the geometry holds, its setters having
// repaired what they were given.
void WriteGeometryResults(SceneTool& tool, std::vector<sGeometryUpdate>& records,
                          const std::function<void(const sGeometryData& before, sGeometryData& after)>& compute);
// The same for a computation that measures the scene: prepare runs first in the same pass, with each record's
// geometry or null where it is missing, and compute gets the record's geometry.
void WriteGeometryResults(
    SceneTool& tool, std::vector<sGeometryUpdate>& records,
    const std::function<void(const std::vector<Geometry*>& geometries)>& prepare,
    const std::function<void(Geometry& geometry, const sGeometryData& before, sGeometryData& after)>& compute);
// Closing without Accept: writes before back into each geometry that still holds what the tool last wrote (after,
// or before where it wrote nothing). A geometry changed elsewhere meanwhile keeps that change, with the warning
// "Tool: geometry %1 was changed elsewhere and is not restored".
void RestoreGeometries(SceneTool& tool, const std::vector<sGeometryUpdate>& records);
// Inside a write pass: each record's geometry while it is in the scene, else null (with warn, the warning "Tool:
// geometry %1 is no longer in the scene").
std::vector<Geometry*> FindGeometries(SceneTool& tool, const std::vector<sGeometryUpdate>& records, bool warn = true);
// The same for geometries listed with the ids they had when the tool was made, for tools with records of their own.
std::vector<Geometry*> FindListedGeometries(SceneTool& tool, const std::vector<std::pair<Geometry*, QString>>& listed,
                                            bool warn = true);
// In a write pass: appends to copies the records whose geometries are in the scene, after = before where nothing
// was written, and writes each copy's after into its geometry where that no longer holds it (an undo or redo came
// between), so that a step made of the copies describes the scene. False, copying nothing, once the tool is
// detached.
bool CopyGeometryUpdates(SceneTool& tool, const std::vector<sGeometryUpdate>& records,
                         std::vector<sGeometryUpdate>& copies);
// Accept: copies of the records whose geometries are in the scene (after = before where nothing was written) in one
// UpdateGeometriesCommand, pushed with QUndoStack::push onto the scene's undo stack, never through PushCommand. An
// empty list pushes an empty step. False, with nothing pushed, once the tool is detached.
bool PushGeometryUpdates(SceneTool& tool, const std::vector<sGeometryUpdate>& records);

// Inside the caller's lock: each record's before or after into its geometry, in record order.
void WriteGeometryStates(const std::vector<sGeometryUpdate>& records, sGeometryData sGeometryUpdate::*state);

// The undo step of an accepted geometry tool (see ToolEditCommand.h): every record's before or after, in record
// order under one geometry lock. The geometries are the scene's; the stack's order keeps them in the tree while the
// command can run.
class UpdateGeometriesCommand final : public ToolEditCommand
{
public:
    UpdateGeometriesCommand(Scene* scene, std::vector<sGeometryUpdate> records);

private:
    void WriteBefore() override;
    void WriteAfter() override;

    std::vector<sGeometryUpdate> m_records;
};
