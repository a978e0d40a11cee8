/*
 * Records a node's matrix, its children's translations and its geometries' vertex positions, and
 * moves the node's origin without moving what is seen. RestorePivot writes recorded values and can
 * be repeated; ApplyPivot shifts the current values, so it must start from the restored state. The
 * command undoes with the first and redoes with both.
 */
#include "tools/UpdatePivotCommand.h"

#include "scene/Geometry.h"
#include "scene/MeshNode.h"

namespace {

bool Passes(const PivotElementFilter& present, const ISceneElement* element)
{
    // An empty filter lets every element pass.
    return !present || present(element);
}

// Writes each geometry's positions as offset(stored position, index), keeping the normals.
void WritePositions(const sPivotUpdate& record, const PivotElementFilter& present, bool rebuild,
                    const std::function<glm::vec3(const sPivotGeometry&, size_t)>& position)
{
    auto* meshNode = qobject_cast<MeshNode*>(record.node);
    if (!meshNode)
        return;
    for (const sPivotGeometry& entry : record.geometries) {
        if (!Passes(present, entry.geometry))
            continue;
        // Edits a copy, so the callback can still read the geometry's old vertices until
        // SetVertices; normals and vertices beyond the recorded count keep their values.
        std::vector<sVertex> vertices = entry.geometry->Vertices();
        for (size_t index = 0; index < vertices.size() && index < entry.positions.size(); ++index)
            vertices[index].position = position(entry, index);
        entry.geometry->SetVertices(vertices);
    }
    if (rebuild)
        meshNode->RebuildRayTracingInstance();
}

glm::mat4 WithTranslation(glm::mat4 matrix, const glm::vec3& translation)
{
    matrix[3] = glm::vec4(translation, matrix[3].w);
    return matrix;
}

} // namespace

sPivotUpdate MakePivotUpdate(Node* node)
{
    sPivotUpdate record;
    record.node = node;
    record.id = node->GetId();
    record.localMatrix = node->GetLocalMatrix();
    record.pivot = glm::vec3(record.localMatrix[3]);
    // A mesh node lists its geometries first, then its child nodes.
    const size_t count = node->GetChildCount(SceneElementGeometry) + node->GetChildCount(SceneElementNode);
    for (size_t index = 0; index < count; ++index) {
        ISceneElement* element = node->GetChild(index, SceneElementAll);
        if (auto* geometry = qobject_cast<Geometry*>(element)) {
            sPivotGeometry entry{geometry, geometry->GetId(), {}};
            entry.positions.reserve(geometry->Vertices().size());
            for (const sVertex& vertex : geometry->Vertices())
                entry.positions.push_back(vertex.position);
            record.geometries.push_back(std::move(entry));
        } else if (auto* child = qobject_cast<Node*>(element)) {
            record.children.push_back({child, child->GetId(), glm::vec3(child->GetLocalMatrix()[3])});
        }
    }
    return record;
}

void RestorePivot(const sPivotUpdate& record, bool refresh, const PivotElementFilter& present)
{
    WritePositions(record, present, refresh,
                   [](const sPivotGeometry& entry, size_t index) { return entry.positions[index]; });
    // Only the translation goes back; a child keeps its present rotation and scale.
    for (const sPivotChild& entry : record.children) {
        if (Passes(present, entry.child))
            entry.child->SetLocalMatrix(WithTranslation(entry.child->GetLocalMatrix(), entry.translation));
    }
    if (Passes(present, record.node))
        record.node->SetLocalMatrix(record.localMatrix);
}

void ApplyPivot(const sPivotUpdate& record, const glm::vec3& pivot, const PivotElementFilter& present)
{
    // Subtracts from the live positions rather than the recorded ones, so a second call would
    // shift them again.
    WritePositions(record, present, true, [&](const sPivotGeometry& entry, size_t index) {
        return entry.geometry->Vertices()[index].position - pivot;
    });
    for (const sPivotChild& entry : record.children) {
        if (!Passes(present, entry.child))
            continue;
        const glm::mat4& local = entry.child->GetLocalMatrix();
        entry.child->SetLocalMatrix(WithTranslation(local, glm::vec3(local[3]) - pivot));
    }
    const glm::mat4& local = record.node->GetLocalMatrix();
    // Adds the pivot, carried through the node's axes, to make up for the shift of its content.
    // With translation 5 and scale 2 along x, a vertex at 3 lies at 11; pivot 1 moves the node to
    // 7 and the vertex to 2, and 7 + 2 * 2 is 11 again.
    const glm::vec3 moved = glm::vec3(local[3]) + glm::vec3(local[0]) * pivot.x + glm::vec3(local[1]) * pivot.y +
                            glm::vec3(local[2]) * pivot.z;
    record.node->SetLocalMatrix(WithTranslation(local, moved));
}

UpdatePivotCommand::UpdatePivotCommand(Scene* scene, std::vector<sPivotUpdate> records)
    : ToolEditCommand(scene, SceneModificationPivot), m_records(std::move(records))
{
}

void UpdatePivotCommand::WriteBefore()
{
    for (const sPivotUpdate& record : m_records)
        RestorePivot(record, true);
}

void UpdatePivotCommand::WriteAfter()
{
    // All records are restored before any is applied, because a recorded node may be a child of
    // another. If the parent's pivot has moved the child from 3 to 2, restoring the child
    // afterwards would put back 3 and displace it. The rebuild is skipped here since ApplyPivot
    // does it for each mesh node.
    for (const sPivotUpdate& record : m_records)
        RestorePivot(record, false);
    for (const sPivotUpdate& record : m_records)
        ApplyPivot(record, record.pivot);
}
