#pragma once

#include "tools/ToolEditCommand.h"

#include <QString>

#include <glm/glm.hpp>

#include <functional>
#include <vector>

class Geometry;
class ISceneElement;
class Node;
class Scene;

// A child node of a node whose pivot moves: it moves back by the pivot so that it keeps its world place.
struct sPivotChild
{
    Node* child = nullptr;   // the scene's, not owned
    QString id;              // the child's element id when the tool was made
    glm::vec3 translation{}; // the translation of its local matrix then
};

// A geometry of a mesh node whose pivot moves: its vertices move back by the pivot.
struct sPivotGeometry
{
    Geometry* geometry = nullptr; // the scene's, not owned
    QString id;
    std::vector<glm::vec3> positions; // every vertex position when the tool was made, in vertex order
};

// One node of the pivot placement tool, with what moving its pivot changes.
struct sPivotUpdate
{
    Node* node = nullptr; // the scene's, not owned
    QString id;
    glm::mat4 localMatrix{1.0f}; // the node's local matrix when the tool was made
    glm::vec3 pivot{};           // the last placement's pivot, in the node's own coordinates
    std::vector<sPivotChild> children;
    std::vector<sPivotGeometry> geometries; // a mesh node's only
};

// The record of a node as it stands now (children and geometries in the node's order, the pivot its translation).
sPivotUpdate MakePivotUpdate(Node* node);

// Which elements a write may touch; an empty function lets every element through.
using PivotElementFilter = std::function<bool(const ISceneElement*)>;

// Puts back the record's positions, child translations and local matrix; refresh rebuilds a mesh node's ray casting
// too. The caller holds the pivot lock.
void RestorePivot(const sPivotUpdate& record, bool refresh, const PivotElementFilter& present = {});
// Moves the node's origin by pivot (its own coordinates) while its geometries and children keep their world place.
// The caller holds the pivot lock.
void ApplyPivot(const sPivotUpdate& record, const glm::vec3& pivot, const PivotElementFilter& present = {});

// The undo step of an accepted pivot placement (see ToolEditCommand.h): undo restores every record, redo restores
// and applies its pivot, each in record order under one pivot lock. The nodes and geometries are the scene's; the
// stack's order keeps them in the tree while the command can run.
class UpdatePivotCommand final : public ToolEditCommand
{
public:
    UpdatePivotCommand(Scene* scene, std::vector<sPivotUpdate> records);

private:
    void WriteBefore() override;
    void WriteAfter() override;

    std::vector<sPivotUpdate> m_records;
};
