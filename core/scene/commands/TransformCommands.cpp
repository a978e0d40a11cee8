/*
 * Records in the constructors what the listed nodes have before an edit, and writes it back from
 * those records on undo. During a drag ApplyMatrix can run many times: it starts from the recorded
 * world matrix on each call and refreshes the local matrix that redo uses. For visibility both
 * values sit in the record and Apply picks one.
 */
#include "scene/commands/TransformCommands.h"

#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/parameters/SceneLockGuard.h"

#include "IBooleanParameter.h"
#include "IVec3Parameter.h"

#include <unordered_set>

namespace {

// The listed nodes of the scene, each once, in list order.
std::vector<Node*> SceneNodes(Scene* scene, const std::vector<INode*>& nodes)
{
    std::vector<Node*> result;
    std::unordered_set<const Node*> listed;
    for (INode* element : nodes) {
        auto* node = qobject_cast<Node*>(element);
        // insert reports false for a node met before, which drops repeats; null entries and
        // objects of another class fail the cast.
        if (node && node->GetScene() == scene && listed.insert(node).second)
            result.push_back(node);
    }
    return result;
}

} // namespace

TransformationCommand::TransformationCommand(Scene* scene, const std::vector<INode*>& nodes, bool skip)
    : m_pScene(scene), m_bSkip(skip)
{
    const std::vector<Node*> listed = SceneNodes(scene, nodes);
    const std::unordered_set<const INode*> listedSet(listed.begin(), listed.end());
    for (Node* node : listed) {
        bool ancestorListed = false;
        // The walk goes up to the top, not just to the parent. With A and its grandchild C listed,
        // only A gets a record; if C were placed first, moving A would carry it along by the same
        // delta again.
        for (INode* parent = node->GetParent(SceneElementAll); parent && !ancestorListed;
             parent = parent->GetParent(SceneElementAll))
            ancestorListed = listedSet.count(parent) > 0;
        if (ancestorListed)
            continue;
        // Until ApplyMatrix runs, localMatrix is the node's present one, so a redo without it sets
        // the placement from construction time.
        m_records.push_back({node, node->GetPositionParameter()->GetValue(), node->GetRotationParameter()->GetValue(),
                             node->GetScaleParameter()->GetValue(), node->GetLocalMatrix(), node->GetWorldMatrix()});
    }
}

TransformationCommand::~TransformationCommand() = default;

void TransformationCommand::undo()
{
    SceneLockGuard lock(m_pScene, SceneModificationTransform);
    for (const sRecord& record : m_records) {
        if (record.node)
            record.node->SetTransform(record.startPosition, record.startRotationDeg, record.startScale);
    }
}

void TransformationCommand::redo()
{
    if (m_bSkip) {
        m_bSkip = false;
        return;
    }
    SceneLockGuard lock(m_pScene, SceneModificationTransform);
    for (const sRecord& record : m_records) {
        if (record.node)
            record.node->SetLocalMatrix(record.localMatrix);
    }
}

void TransformationCommand::ApplyMatrix(const glm::mat4& delta)
{
    SceneLockGuard lock(m_pScene, SceneModificationTransform);
    for (sRecord& record : m_records) {
        if (!record.node)
            continue;
        // The delta counts from the start, not from the previous call: shifts of 2 and then 3
        // along an axis leave the node 3 from its start, not 5.
        record.node->SetWorldMatrix(delta * record.startWorldMatrix);
        record.localMatrix = record.node->GetLocalMatrix();
    }
}

VisibilityCommand::VisibilityCommand(Scene* scene, const std::vector<INode*>& nodes, bool visible) : m_pScene(scene)
{
    // A node listed twice gets two records with the same former value, because nothing changes
    // before redo.
    for (INode* element : nodes) {
        auto* node = qobject_cast<Node*>(element);
        if (node && node->GetScene() == scene)
            m_records.push_back({node, node->GetVisibilityParameter()->GetValue(), visible});
    }
}

VisibilityCommand::~VisibilityCommand() = default;

void VisibilityCommand::undo()
{
    Apply(true);
}

void VisibilityCommand::redo()
{
    Apply(false);
}

void VisibilityCommand::Apply(bool useOld)
{
    SceneLockGuard lock(m_pScene, SceneModificationGeometry);
    for (const sRecord& record : m_records) {
        if (record.node)
            record.node->SetVisible(useOld ? record.oldVisible : record.newVisible);
    }
}
