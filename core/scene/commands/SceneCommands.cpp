/*
 * Carries out the undoable changes to the element tree: creating, deleting and moving. A
 * constructor checks what it is given and records handles without touching the tree; redo then
 * attaches elements or takes them out, noting the sibling that followed where undo needs it, and
 * undo reverses the steps in opposite order. A hold flag beside an element tells whether the
 * command owns it, so it has to change together with the insertion or removal. The recorded
 * siblings are right when redo and undo alternate, as an undo stack runs them.
 */
#include "scene/commands/SceneCommands.h"

#include "scene/Geometry.h"
#include "scene/MeshNode.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/parameters/SceneLockGuard.h"

#include "SceneTreeUtils.h"

#include <algorithm>
#include <unordered_set>

namespace {

// The nodes attached under the scene's root, the root included. A node taken out of the tree keeps its parent
// link, so walking up from it would wrongly reach the root; only a walk down tells.
std::unordered_set<const Node*> NodesInTree(Scene& scene)
{
    std::unordered_set<const Node*> nodes;
    std::vector<const Node*> open{&scene.GetRoot()};
    while (!open.empty()) {
        const Node* node = open.back();
        open.pop_back();
        nodes.insert(node);
        open.insert(open.end(), node->GetChildren().begin(), node->GetChildren().end());
    }
    return nodes;
}

// Null for a null element, for a geometry and for a node of another scene. It says nothing about
// being attached; callers ask NodesInTree for that.
Node* SceneNode(Scene* scene, ISceneElement* element)
{
    auto* node = qobject_cast<Node*>(element);
    return node && node->GetScene() == scene ? node : nullptr;
}

// A geometry is judged by its owner, so one without an owner does not belong to the scene;
// CommandDeleteElements relies on this when it uses the owner unchecked.
bool BelongsToScene(Scene* scene, ISceneElement* element)
{
    if (auto* geometry = qobject_cast<Geometry*>(element))
        return SceneNode(scene, geometry->GetOwner()) != nullptr;
    return SceneNode(scene, element) != nullptr;
}

// Takes the child out of the parent with notification and gives the sibling that followed it; false when the
// child was not in the parent's list, so that nothing is held or attached twice.
bool DetachChild(Node& parent, Node* child, QPointer<Node>* next = nullptr)
{
    // The count decides, because a null sibling is no proof of failure: a child that stood last
    // has none after it.
    const int childCount = parent.GetChildren().size();
    ISceneElement* following = parent.RemoveChild(child, true);
    if (next)
        *next = static_cast<Node*>(following);
    return parent.GetChildren().size() < childCount;
}

} // namespace

SelectionHandles::SelectionHandles(const std::set<ISceneElement*>& elements)
    : m_elements(elements.begin(), elements.end())
{
}

std::set<ISceneElement*> SelectionHandles::GetElements() const
{
    std::set<ISceneElement*> elements;
    for (const QPointer<ISceneElement>& element : m_elements) {
        if (element)
            elements.insert(element.data());
    }
    return elements;
}

CommandCreateNode::CommandCreateNode(Scene* scene, Node* node, Node* parent)
    : m_pScene(scene), m_pNode(node), m_pParent(parent ? parent : &scene->GetRoot()),
      m_savedSelection(scene->GetSelection())
{
}

CommandCreateNode::~CommandCreateNode()
{
    // While the node is in the tree the flag is false and the tree keeps it. The flag starts true,
    // so a command dropped before its first redo frees the node too.
    if (m_bHoldsNode)
        delete m_pNode.data();
}

void CommandCreateNode::undo()
{
    SceneLockGuard lock(m_pScene, SceneModificationGeometry);
    // When the node is no longer under this parent, the detach fails and the flag stays false, so
    // the destructor will not free a node that may be in use elsewhere.
    if (m_pNode && m_pParent && !m_bHoldsNode)
        m_bHoldsNode = DetachChild(*m_pParent, m_pNode);
    m_pScene->SetSelection(m_savedSelection.GetElements(), SelectionReplace);
}

void CommandCreateNode::redo()
{
    SceneLockGuard lock(m_pScene, SceneModificationGeometry);
    std::set<ISceneElement*> selection;
    if (m_pNode && m_pParent && m_bHoldsNode) {
        m_pParent->InsertChild(m_pNode, nullptr);
        m_bHoldsNode = false;
        selection.insert(m_pNode.data());
        if (auto* meshNode = qobject_cast<MeshNode*>(m_pNode.data())) {
            for (size_t index = 0; index < meshNode->GetGeometryCount(); ++index)
                selection.insert(meshNode->GetGeometryImpl(index));
        }
    }
    m_pScene->SetSelection(selection, SelectionReplace);
}

CommandDeleteElements::CommandDeleteElements(Scene* scene, const std::set<ISceneElement*>& elements) : m_pScene(scene)
{
    const std::unordered_set<const Node*> inTree = NodesInTree(*scene);
    std::set<ISceneElement*> ours;
    std::vector<Geometry*> geometries;
    std::vector<INode*> nodes;
    // Two groups come out of this: what belongs to the scene is remembered for the selection,
    // while only attached elements that may go are deleted. The root, for example, is selected
    // again by undo but gets no delete command.
    for (ISceneElement* element : elements) {
        if (!element || !BelongsToScene(scene, element))
            continue;
        ours.insert(element);
        if (auto* geometry = qobject_cast<Geometry*>(element)) {
            MeshNode* owner = geometry->GetOwner();
            if (owner->GetType() != SceneElementDecalNode && inTree.count(owner))
                geometries.push_back(geometry);
        } else if (Node* node = SceneNode(scene, element); node->GetParent(SceneElementAll) && inTree.count(node)) {
            nodes.push_back(node);
        }
    }
    m_elements = SelectionHandles(ours);

    for (Geometry* geometry : geometries)
        new CommandDelete_DeleteGeometry(geometry, this);
    // The parent argument makes this command own and run the new ones, in order on redo and in
    // reverse on undo. With children B and C under A, redo takes out C, B, A; B's recorded sibling
    // is null, since C is already gone. Undo puts back A, appends B and then C, which gives the
    // old order.
    for (INode* node : SortAccordingToTheSceneTree(CollectAllChildren(nodes), &scene->GetRoot(), true))
        new CommandDelete_DeleteNode(static_cast<Node*>(node), this);
}

CommandDeleteElements::~CommandDeleteElements() = default;

void CommandDeleteElements::undo()
{
    SceneLockGuard lock(m_pScene, SceneModificationGeometry);
    QUndoCommand::undo();
    m_pScene->SetSelection(m_elements.GetElements(), SelectionReplace);
}

void CommandDeleteElements::redo()
{
    SceneLockGuard lock(m_pScene, SceneModificationGeometry);
    QUndoCommand::redo();
    m_pScene->SetSelection({}, SelectionReplace);
}

CommandDelete_DeleteNode::CommandDelete_DeleteNode(Node* node, QUndoCommand* parent)
    : QUndoCommand(parent), m_pNode(node), m_pParent(static_cast<Node*>(node->GetParent(SceneElementAll)))
{
}

CommandDelete_DeleteNode::~CommandDelete_DeleteNode()
{
    if (m_bHoldsNode)
        delete m_pNode.data();
}

void CommandDelete_DeleteNode::undo()
{
    if (!m_bHoldsNode || !m_pNode || !m_pParent)
        return;
    m_bHoldsNode = false;
    // If the sibling has died meanwhile, its handle is null and the node goes to the end.
    m_pParent->InsertChild(m_pNode, m_pNext);
}

void CommandDelete_DeleteNode::redo()
{
    if (m_bHoldsNode || !m_pNode || !m_pParent)
        return;
    m_bHoldsNode = DetachChild(*m_pParent, m_pNode, &m_pNext);
}

CommandDelete_DeleteGeometry::CommandDelete_DeleteGeometry(Geometry* geometry, QUndoCommand* parent)
    : QUndoCommand(parent), m_pGeometry(geometry), m_pOwner(geometry->GetOwner())
{
}

CommandDelete_DeleteGeometry::~CommandDelete_DeleteGeometry()
{
    if (m_bHoldsGeometry)
        delete m_pGeometry.data();
}

void CommandDelete_DeleteGeometry::undo()
{
    if (!m_bHoldsGeometry || !m_pGeometry || !m_pOwner)
        return;
    m_bHoldsGeometry = false;
    m_pOwner->InsertGeometry(m_pGeometry, m_pNext);
}

void CommandDelete_DeleteGeometry::redo()
{
    // The owner is compared here because the sibling returned by the removal does not tell whether
    // anything was taken out, and the flag would otherwise claim a geometry that sits in another
    // node.
    if (m_bHoldsGeometry || !m_pGeometry || !m_pOwner || m_pGeometry->GetOwner() != m_pOwner)
        return;
    m_pNext = m_pOwner->RemoveGeometry(m_pGeometry, false);
    m_bHoldsGeometry = true;
}

CommandMoveNodes::CommandMoveNodes(Scene* scene, Node* target, size_t index, const QString& groupName,
                                   const std::vector<INode*>& nodes)
    : m_pScene(scene)
{
    const std::unordered_set<const Node*> inTree = NodesInTree(*scene);
    // One node of another scene voids the whole move, while a null entry is passed over. Returning
    // early leaves the target null, which makes redo stop at once.
    const bool foreignNode =
        std::any_of(nodes.begin(), nodes.end(), [scene](INode* node) { return node && !SceneNode(scene, node); });
    if (!target || target->GetScene() != scene || !inTree.count(target) || foreignNode)
        return;
    // The place is kept as a node, since an index shifts once nodes leave. With children A, B, C
    // and A moved to index 2, the place is C, and the result is B, A, C.
    if (index < target->GetChildCount(SceneElementNode))
        m_pBefore = static_cast<Node*>(target->GetChild(index, SceneElementNode));
    const bool grouping = !groupName.isEmpty();

    std::unordered_set<const Node*> recorded;
    // Levels the moved subtrees will take below the target, the group's included.
    int levels = grouping ? 1 : 0;
    for (INode* listed : nodes) {
        Node* node = SceneNode(scene, listed);
        // A target inside the moved subtree would close a loop. The node at the insertion place
        // may itself move when grouping, because the group is put before it first.
        if (!node || node == target || target->IsDescendantOf(node) || node->GetType() == SceneElementDecalNode ||
            (node == m_pBefore && !grouping) || !node->GetParent(SceneElementAll) || !inTree.count(node) ||
            !recorded.insert(node).second)
            continue;
        m_moves.push_back({node, static_cast<Node*>(node->GetParent(SceneElementAll)), nullptr,
                           node->GetLocalMatrix()});
        // The node counts as one level besides the height below it: a subtree height of 2 takes 3
        // levels, or 4 inside a group.
        levels = std::max(levels, (grouping ? 2 : 1) + node->GetSubtreeHeight());
    }
    // A tree deeper than the reader opens could be saved but never opened again.
    if (!target->AcceptsSubtreeLevels(levels)) {
        m_moves.clear();
        m_bRefused = true;
        return;
    }
    m_pTarget = target;
    if (grouping)
        m_pGroup = scene->CreateNode(groupName, SceneElementNode, true);
}

CommandMoveNodes::~CommandMoveNodes()
{
    if (m_bHoldsGroup)
        delete m_pGroup.data();
}

void CommandMoveNodes::undo()
{
    SceneLockGuard lock(m_pScene, SceneModificationStructure);
    Node* from = m_pGroup ? m_pGroup.data() : m_pTarget.data();
    // Backwards, so that a recorded sibling is in place again before the node that stood ahead of
    // it. If A and B were moved from A, B, C, then B returns before C and A before B.
    for (auto move = m_moves.rbegin(); from && move != m_moves.rend(); ++move) {
        if (!move->node || !move->oldParent || !DetachChild(*from, move->node))
            continue;
        move->oldParent->InsertChild(move->node, move->next);
        move->node->SetLocalMatrix(move->oldLocalMatrix);
    }
    if (m_pGroup && m_pTarget && !m_bHoldsGroup && DetachChild(*m_pTarget, m_pGroup)) {
        m_bHoldsGroup = true;
        // A detached group must not stay selected: dropping the command frees it.
        if (m_pScene->IsSelected(m_pGroup))
            m_pScene->SetSelection({m_pGroup.data()}, SelectionRemove);
    }
}

void CommandMoveNodes::redo()
{
    SceneLockGuard lock(m_pScene, SceneModificationStructure);
    if (!m_pTarget)
        return;
    Node* to = m_pTarget;
    Node* before = m_pBefore;
    if (m_pGroup) {
        if (m_bHoldsGroup) {
            m_pTarget->InsertChild(m_pGroup, m_pBefore);
            m_pGroup->SetLocalMatrix(glm::mat4(1.0f));
            m_bHoldsGroup = false;
        }
        to = m_pGroup;
        before = nullptr;
    }
    // All world matrices are read first: moving a node leaves the world matrices of its subtree stale until
    // the unlock, and a listed descendant must keep its true place too.
    std::vector<glm::mat4> worldMatrices;
    worldMatrices.reserve(m_moves.size());
    for (const sMove& move : m_moves)
        worldMatrices.push_back(move.node ? move.node->GetWorldMatrix() : glm::mat4(1.0f));
    for (size_t index = 0; index < m_moves.size(); ++index) {
        sMove& move = m_moves[index];
        if (!move.node || !move.oldParent || !DetachChild(*move.oldParent, move.node, &move.next))
            continue;
        to->InsertChild(move.node, before);
        // The local matrix is the world matrix seen from the new parent: with the parent shifted
        // to x = 10 and the node at x = 12, it becomes a shift of 2.
        move.node->SetLocalMatrix(to->GetInverseWorldMatrix() * worldMatrices[index]);
    }
}
