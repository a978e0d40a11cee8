/*
 * Keeps the child lists of scene nodes and walks the tree for them. Creation, insertion, removal
 * and bulk moves change a list and report it to the scene through NoteTreeChanged; the recursive
 * passes for picking, files, materials and ray tracing do little here but hand the call on to the
 * children. Adding or inserting a node goes through SetParent, which brings its matrices and boxes
 * up to date. DetachChildren and AppendChildren skip that work, so it falls to their caller.
 */
#include "scene/Node.h"

#include "materials/MaterialRenderState.h"
#include "scene/Scene.h"
#include "scene/commands/SceneImportCommand.h"
#include "scene/parameters/SceneLockGuard.h"

#include "Exceptions.h"
#include "IApplicationContext.h"
#include "IBooleanParameter.h"
#include "IModelLoader.h"
#include "IModelLoaderSteps.h"
#include "IModelLoadersRegistry.h"
#include "Loggers.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <unordered_set>

// Returns null when the new node would lie too deep, and creates nothing then. The child is added
// without NodeChangedChildren, so a caller that needs the notification sends it itself.
INode* Node::CreateChildNode(const QString& name, eSceneElementType type, bool visible)
{
    if (!IsWithinTreeDepth(GetDepth() + 1)) {
        LogWarning()
            << QStringLiteral("Refusing node '%1': the scene tree is limited to %2 levels").arg(name).arg(MaxTreeDepth);
        return nullptr;
    }
    Node* node = m_pScene->CreateNode(name, type, visible);
    AddChild(node, false);
    return node;
}

ISceneElement* Node::RemoveChild(ISceneElement* child)
{
    // An element that is no Node casts to null, which the overload answers with null and an
    // unchanged list.
    return RemoveChild(qobject_cast<Node*>(child), false);
}

// Loads serialized nodes below this one under a structure lock and makes one undo step of them. An
// exception from the reader is held back until whatever it added has been recorded and announced,
// and only then thrown on.
void Node::PasteNodes(const QByteArray& data)
{
    SceneLockGuard lock(m_pScene, SceneModificationStructure);
    auto command = std::make_unique<SceneImportCommand>(m_pScene, this);
    IApplicationContext* context = m_pScene->GetApplicationContext();
    IModelLoadersRegistry* registry = context ? context->GetModelLoadersRegistry() : nullptr;
    if (!registry)
        throw LogicException(QStringLiteral("Can't paste nodes: no model loader registry"));
    const std::unique_ptr<IModelLoader> loader(registry->CreateLoader(QStringLiteral("data.mivoScene")));
    // A second view of the object that loader owns; it must not be deleted or outlive loader.
    auto* steps = loader ? qobject_cast<IModelLoaderSteps*>(loader.get()) : nullptr;
    if (!steps)
        throw CastException(QStringLiteral("Can't cast model loader object to IModelLoaderSteps interface"));
    std::exception_ptr failure;
    try {
        steps->LoadNodesFromData(this, m_pScene, data);
    } catch (...) {
        failure = std::current_exception();
    }
    // What a failing reader added before it stopped stays, as one undo step like a whole paste; a paste that
    // added nothing (refused, or empty) leaves no step.
    command->RecordAddedElements();
    if (command->IsEmpty()) {
        if (failure)
            std::rethrow_exception(failure);
        return;
    }

    BuildRayTracingScene();
    UpdateAncestorBoundingBoxes();
    Notify(NodeChangedChildren);
    NotifyMaterialListChanged(m_pScene->GetMaterialManager());
    // The push takes over the command and runs its redo at once, although the pasted elements are
    // in the tree already.
    m_pScene->GetUndoStack()->push(command.release());
    lock.Release();
    if (failure)
        std::rethrow_exception(failure);
}

// The argument covers the ancestors only; this node's own flag is combined here. Passing a value
// that already includes the flag, as SetVisible does, gives the same result.
void Node::PropagateVisibility(bool ancestorsVisible)
{
    const bool visible = ancestorsVisible && m_visibility.GetValue();
    for (Node* child : m_children)
        child->PropagateVisibility(visible);
}

// A hidden node shuts its whole subtree out of picking. The same result variables go to each child
// in turn, so later children see what earlier ones chose.
void Node::PickAtScreenPoint(const glm::vec2& point, ISceneElement*& chosen, int* priority, float* bestDistance,
                             bool backLayer)
{
    if (!m_visibility.GetValue())
        return;
    for (Node* child : m_children)
        child->PickAtScreenPoint(point, chosen, priority, bestDistance, backLayer);
}

void Node::CollectUsedFiles(QSet<QString>& files)
{
    for (Node* child : m_children)
        child->CollectUsedFiles(files);
}

void Node::UpdateFileNames(const QMap<QString, QString>& oldToNew)
{
    for (Node* child : m_children)
        child->UpdateFileNames(oldToNew);
}

void Node::CollectGeometries(std::set<IGeometry*>& geometries)
{
    for (Node* child : m_children)
        child->CollectGeometries(geometries);
}

void Node::BuildRayTracingScene()
{
    if (!m_visibility.GetValue())
        return;
    for (Node* child : m_children)
        child->BuildRayTracingScene();
}

// Unlike the build, this doesn't stop at hidden nodes: a subtree built while visible may have been
// hidden since.
void Node::ReleaseRayTracingScene()
{
    for (Node* child : m_children)
        child->ReleaseRayTracingScene();
}

void Node::SetRenderContext(RenderContext* context, bool lightmapMode)
{
    for (Node* child : m_children)
        child->SetRenderContext(context, lightmapMode);
}

bool Node::UsesMaterial(IMaterial* material)
{
    return std::any_of(m_children.begin(), m_children.end(),
                       [material](Node* child) { return child->UsesMaterial(material); });
}

void Node::CollectGeometriesWithMaterial(std::vector<IGeometry*>& geometries, IMaterial* material)
{
    for (Node* child : m_children)
        child->CollectGeometriesWithMaterial(geometries, material);
}

// The walk goes on below a match, so a node and its descendants can both end up in the set.
void Node::CollectElementsById(std::set<ISceneElement*>& elements, const QSet<QString>& ids)
{
    if (ids.contains(m_sId))
        elements.insert(this);
    for (Node* child : m_children)
        child->CollectElementsById(elements, ids);
}

void Node::UpdateSkinnedGeometry(float time)
{
    for (Node* child : m_children) {
        if (child->GetType() & SceneElementAllNodes)
            child->UpdateSkinnedGeometry(time);
    }
}

// Appends the node without looking at a former parent: a node still listed elsewhere stays in that
// list too. SetParent grows the boxes above by the new child, so no recount over the siblings is
// needed.
void Node::AddChild(Node* node, bool notify)
{
    if (!node)
        return;
    m_children.push_back(node);
    m_pScene->NoteTreeChanged();
    node->SetParent(this);
    if (notify)
        Notify(NodeChangedChildren);
}

// Inserts in front of the given sibling, or at the end if that is null or not a child of this
// node. With children A, B, C and before = B the list becomes A, N, B, C.
void Node::InsertChild(Node* node, Node* before)
{
    if (!node)
        return;
    node->SetParent(this);
    node->PropagateVisibility(IsVisibleInTree());
    // Appending needs no search: undoing a deletion of many siblings puts each back at the end.
    const auto place = before ? std::find(m_children.begin(), m_children.end(), before) : m_children.end();
    m_children.insert(place, node);
    m_pScene->NoteTreeChanged();
    // Inside a lock the unlock recounts every box of the tree once; a recount here would walk all siblings
    // for each of many inserted children.
    if (m_pScene->GetLockCount() == 0)
        UpdateAncestorBoundingBoxes();
    Notify(NodeChangedChildren);
}

// Returns the sibling that followed the child, which InsertChild takes as its place for putting
// the child back. Null means either that the child was last or that it wasn't found. The child
// isn't deleted and keeps its parent pointer.
ISceneElement* Node::RemoveChild(Node* child, bool notify)
{
    // Searched from the back: deletions take siblings apart last first.
    const auto found = std::find(m_children.rbegin(), m_children.rend(), child);
    if (!child || found == m_children.rend())
        return nullptr;
    child->PropagateVisibility(false);
    // The base of a reverse iterator points one past the element found. For B in A, B, C it points
    // to C, so one step back erases B, and the erase returns C.
    const auto next = m_children.erase(std::prev(found.base()));
    m_pScene->NoteTreeChanged();
    Node* following = next == m_children.end() ? nullptr : *next;
    if (m_pScene->GetLockCount() == 0)
        UpdateAncestorBoundingBoxes();
    if (notify)
        Notify(NodeChangedChildren);
    return following;
}

// Changes no child list. The order counts: the node's own box must be current before it is used to
// grow the parent's. With a null parent the world matrix becomes the local one and nothing grows.
void Node::SetParent(Node* parent)
{
    m_pParent = parent;
    UpdateWorldMatrices();
    UpdateInstanceTransforms();
    UpdateBoundingBox();
    GrowAncestorBoundingBoxes();
}

void Node::SetVisible(bool visible)
{
    m_visibility.SetValueNoUndo(visible);
    PropagateVisibility(IsVisibleInTree());
    Notify(NodeChangedVisibility);
}

bool Node::IsVisibleInTree() const
{
    for (const Node* node = this; node; node = node->m_pParent) {
        if (!node->m_visibility.GetValue())
            return false;
    }
    return true;
}

// The search starts at the element's parent, so a node is not its own ancestor; null gives false.
bool Node::IsAncestorOf(ISceneElement* element) const
{
    for (INode* parent = element ? element->GetParent(SceneElementAll) : nullptr; parent;
         parent = parent->GetParent(SceneElementAll)) {
        if (parent == this)
            return true;
    }
    return false;
}

bool Node::IsDescendantOf(INode* node) const
{
    for (const Node* parent = m_pParent; parent; parent = parent->m_pParent) {
        if (parent == node)
            return true;
    }
    return false;
}

int Node::GetDepth() const
{
    int depth = 0;
    for (const Node* parent = m_pParent; parent; parent = parent->m_pParent)
        ++depth;
    return depth;
}

// Checks the deepest level that would result: at depth 3, two more levels are tested as depth 5. A
// single new child counts as one level.
bool Node::AcceptsSubtreeLevels(int levels) const
{
    if (IsWithinTreeDepth(GetDepth() + levels))
        return true;
    LogWarning() << QStringLiteral("The scene tree would be too deep.");
    return false;
}

// A leaf has height 0, a node with grandchildren but nothing deeper has 2.
int Node::GetSubtreeHeight() const
{
    int height = 0;
    for (const Node* child : m_children)
        height = std::max(height, 1 + child->GetSubtreeHeight());
    return height;
}

const Node::ChildList& Node::GetChildren() const
{
    return m_children;
}

// Takes many children out in one pass, with the rest kept in order. The set makes each lookup
// cheap, so the cost doesn't grow with the product of both lists. Parent pointers, boxes and
// notifications are left alone.
void Node::DetachChildren(const std::vector<Node*>& children)
{
    if (children.empty())
        return;
    const std::unordered_set<const Node*> taken(children.begin(), children.end());
    const auto kept = std::remove_if(m_children.begin(), m_children.end(),
                                     [&taken](const Node* child) { return taken.count(child) > 0; });
    m_children.resize(int(kept - m_children.begin()));
    m_pScene->NoteTreeChanged();
}

void Node::AppendChildren(const std::vector<Node*>& children)
{
    if (children.empty())
        return;
    std::unordered_set<const Node*> listed(m_children.begin(), m_children.end());
    for (Node* child : children) {
        // Skips null, children already present and repeats: A, B given B, C, C becomes A, B, C.
        if (!child || !listed.insert(child).second)
            continue;
        m_children.push_back(child);
        child->m_pParent = this;
    }
    m_pScene->NoteTreeChanged();
}
