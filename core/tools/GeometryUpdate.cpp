/*
 * Moves the results of a geometry tool into the scene, back out of it and onto the undo stack. The
 * records pair a geometry with its original buffers and with what the last write left in it. A
 * write pass first resolves the records to the geometries still in the scene, as a list with the
 * same indices, and then compares or writes buffers under the pass's lock. Closing a tool uses the
 * records themselves, while accepting hands copies to an undo command that writes one of the two
 * states without looking the geometries up again.
 */
#include "tools/GeometryUpdate.h"

#include "scene/Geometry.h"
#include "scene/GeometryDataTransfer.h"
#include "scene/Scene.h"
#include "tools/SceneTool.h"

#include "Loggers.h"

#include <QSet>

#include <memory>
#include <set>

std::vector<Geometry*> FindGeometries(SceneTool& tool, const std::vector<sGeometryUpdate>& records, bool warn)
{
    std::vector<std::pair<Geometry*, QString>> listed;
    listed.reserve(records.size());
    for (const sGeometryUpdate& record : records)
        listed.emplace_back(record.geometry, record.id);
    return FindListedGeometries(tool, listed, warn);
}

// The result has one entry per listed pair, in the same order, with null for a missing one, so
// callers can use one index for both lists.
std::vector<Geometry*> FindListedGeometries(SceneTool& tool, const std::vector<std::pair<Geometry*, QString>>& listed,
                                            bool warn)
{
    QSet<QString> ids;
    for (const auto& entry : listed)
        ids.insert(entry.second);
    // Both id and address must match: a new geometry that took over a listed id at another address
    // counts as missing.
    std::set<const Geometry*> present;
    for (ISceneElement* element : tool.CollectElementsInScene(ids)) {
        if (const auto* geometry = qobject_cast<const Geometry*>(element))
            present.insert(geometry);
    }
    std::vector<Geometry*> found;
    found.reserve(listed.size());
    for (const auto& [pointer, id] : listed) {
        // The pointer is only compared: it may point at a geometry freed with discarded history.
        const bool inScene = present.count(pointer) != 0;
        if (!inScene && warn)
            LogWarning() << QStringLiteral("Tool: geometry %1 is no longer in the scene").arg(id);
        found.push_back(inScene ? pointer : nullptr);
    }
    return found;
}

std::vector<sGeometryUpdate> MakeGeometryUpdates(const std::vector<IGeometry*>& geometries)
{
    std::vector<sGeometryUpdate> records;
    records.reserve(geometries.size());
    for (IGeometry* element : geometries) {
        // The cast also turns a null entry into null. Each skipped entry shortens the result, so a
        // caller that pairs records with its own list by index must pass a list in which nothing
        // is skipped.
        auto* geometry = qobject_cast<Geometry*>(element);
        if (!geometry)
            continue;
        sGeometryUpdate record;
        record.geometry = geometry;
        record.id = geometry->GetId();
        CopyGeometryData(record.before, geometry, true);
        records.push_back(std::move(record));
    }
    return records;
}

void WriteGeometryResults(SceneTool& tool, std::vector<sGeometryUpdate>& records,
                          const std::function<void(const sGeometryData& before, sGeometryData& after)>& compute)
{
    // The empty function given as prepare tests false in the other overload, which then goes
    // straight to the records.
    WriteGeometryResults(tool, records, {},
                         [&](Geometry&, const sGeometryData& before, sGeometryData& after) { compute(before, after); });
}

void WriteGeometryResults(
    SceneTool& tool, std::vector<sGeometryUpdate>& records,
    const std::function<void(const std::vector<Geometry*>& geometries)>& prepare,
    const std::function<void(Geometry& geometry, const sGeometryData& before, sGeometryData& after)>& compute)
{
    tool.RunWritePass([&] {
        const std::vector<Geometry*> geometries = FindGeometries(tool, records);
        if (prepare)
            prepare(geometries);
        for (size_t index = 0; index < records.size(); ++index) {
            if (!geometries[index])
                continue;
            sGeometryUpdate& record = records[index];
            // Into a copy first: if compute throws, the record still describes what the geometry holds.
            sGeometryData after;
            compute(*geometries[index], record.before, after);
            // A result the geometry holds already is not written again: a geometry that passes through unchanged
            // (one whose indices reach past its vertices) then warns no more than once.
            if (!GeometryHoldsData(geometries[index], after)) {
                ApplyGeometryData(after, geometries[index]);
                // Read back because RestoreGeometries compares the geometry with after: keeping
                // the computed buffers would make a geometry whose setters repaired them look as
                // if it had been changed elsewhere.
                CopyGeometryData(after, geometries[index], true);
            }
            record.after = std::move(after);
            record.written = true;
        }
    });
}

void RestoreGeometries(SceneTool& tool, const std::vector<sGeometryUpdate>& records)
{
    tool.RunWritePass([&] {
        const std::vector<Geometry*> geometries = FindGeometries(tool, records);
        for (size_t index = 0; index < records.size(); ++index) {
            const sGeometryUpdate& record = records[index];
            Geometry* geometry = geometries[index];
            if (!geometry)
                continue;
            // Three outcomes: a foreign change is kept with a warning, a written result is
            // replaced by before, and a geometry that was never written and still holds before
            // needs nothing.
            if (!GeometryHoldsData(geometry, record.written ? record.after : record.before)) {
                LogWarning()
                    << QStringLiteral("Tool: geometry %1 was changed elsewhere and is not restored").arg(record.id);
            } else if (record.written) {
                ApplyGeometryData(record.before, geometry);
            }
        }
    });
}

bool CopyGeometryUpdates(SceneTool& tool, const std::vector<sGeometryUpdate>& records,
                         std::vector<sGeometryUpdate>& copies)
{
    return tool.RunWritePass([&] {
        const std::vector<Geometry*> geometries = FindGeometries(tool, records);
        for (size_t index = 0; index < records.size(); ++index) {
            if (!geometries[index])
                continue;
            // The copy is altered instead of the record, so the tool's own list stays as it was
            // even where written is false.
            copies.push_back(records[index]);
            sGeometryUpdate& copy = copies.back();
            if (!copy.written)
                copy.after = copy.before;
            // An undo or redo since the last write may have replaced the result: the step's skipped first redo
            // must find it in the scene.
            if (!GeometryHoldsData(geometries[index], copy.after))
                ApplyGeometryData(copy.after, geometries[index]);
        }
    });
}

bool PushGeometryUpdates(SceneTool& tool, const std::vector<sGeometryUpdate>& records)
{
    std::vector<sGeometryUpdate> copies;
    if (!CopyGeometryUpdates(tool, records, copies))
        return false;
    Scene* scene = tool.GetScene();
    // The push comes after the write pass has returned, when the scene already holds each copy's
    // after. The stack takes ownership of the command.
    scene->GetUndoStack()->push(new UpdateGeometriesCommand(scene, std::move(copies)));
    return true;
}

// The member pointer picks the state, so one loop serves undo and redo. The geometry pointers are
// used without a lookup and must therefore be alive at the call.
void WriteGeometryStates(const std::vector<sGeometryUpdate>& records, sGeometryData sGeometryUpdate::*state)
{
    for (const sGeometryUpdate& record : records)
        ApplyGeometryData(record.*state, record.geometry);
}

UpdateGeometriesCommand::UpdateGeometriesCommand(Scene* scene, std::vector<sGeometryUpdate> records)
    : ToolEditCommand(scene, SceneModificationGeometry), m_records(std::move(records))
{
}

void UpdateGeometriesCommand::WriteBefore()
{
    WriteGeometryStates(m_records, &sGeometryUpdate::before);
}

void UpdateGeometriesCommand::WriteAfter()
{
    WriteGeometryStates(m_records, &sGeometryUpdate::after);
}
