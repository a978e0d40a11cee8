#include "SceneTreeUtils.h"

#include "INode.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace {

// Depth-first pre-order over the child nodes of start (start included). The child count is asked again
// after every child, and the walk keeps its own stack so deep imported trees cannot overflow the call
// stack. visit returns false to skip the node's subtree.
template <typename Visit>
void WalkNodes(INode* start, Visit visit)
{
    if (!visit(start))
        return;
    std::vector<std::pair<INode*, size_t>> stack{{start, 0}};
    while (!stack.empty()) {
        auto& [node, index] = stack.back();
        if (index >= node->GetChildCount(SceneElementAll)) {
            stack.pop_back();
            continue;
        }
        ISceneElement* child = node->GetChild(index++, SceneElementAll);
        if (!child || child->GetType() == SceneElementGeometry)
            continue;
        INode* childNode = qobject_cast<INode*>(child);
        if (childNode && visit(childNode))
            stack.emplace_back(childNode, 0);
    }
}

bool NameMatches(const QString& name, const QString& pattern)
{
    int position = -1;
    for (const QChar character : pattern) {
        position = name.indexOf(character, position + 1, Qt::CaseInsensitive);
        if (position < 0)
            return false;
    }
    return true;
}

void CollectMatching(const INode* parent, const QString& pattern, std::set<ISceneElement*>& found)
{
    std::vector<const ISceneElement*> stack{parent};
    while (!stack.empty()) {
        const ISceneElement* element = stack.back();
        stack.pop_back();
        const size_t count = element->GetChildCount(SceneElementAllNodes);
        // Pushed in reverse so children are tested in their order.
        for (size_t index = count; index-- > 0;) {
            ISceneElement* child = element->GetChild(index, SceneElementAllNodes);
            if (!child)
                continue;
            if (NameMatches(child->GetName(), pattern))
                found.insert(child);
            stack.push_back(child);
        }
    }
}

template <typename Element>
Element* NextSibling(Element* element, eSceneElementType mask)
{
    const INode* parent = element->GetParent(mask);
    if (!parent)
        return nullptr;
    const size_t count = parent->GetChildCount(mask);
    for (size_t index = 0; index < count; ++index) {
        if (parent->GetChild(index, mask) == element)
            return index + 1 < count ? parent->GetChild(index + 1, mask) : nullptr;
    }
    return nullptr;
}

} // namespace

std::vector<INode*> CollectAllChildren(const std::vector<INode*>& nodes)
{
    std::vector<INode*> result;
    std::unordered_set<INode*> collected;
    for (INode* node : nodes) {
        // A node already collected has had its whole subtree collected with it, so its walk would add
        // nothing; skipping it keeps "every node listed" linear instead of quadratic.
        WalkNodes(node, [&](INode* visited) {
            if (!collected.insert(visited).second)
                return false;
            result.push_back(visited);
            return true;
        });
    }
    return result;
}

std::set<ISceneElement*> CollectNodesMatchingName(const INode* root, const QString& pattern)
{
    std::set<ISceneElement*> found;
    if (!pattern.isEmpty() && root)
        CollectMatching(root, pattern, found);
    return found;
}

const ISceneElement* GetFirstChild(const ISceneElement* element, eSceneElementType mask)
{
    if (element->GetChildCount(mask) == 0)
        return nullptr;
    return element->GetChild(0, mask);
}

ISceneElement* GetNextSibling(ISceneElement* element, eSceneElementType mask)
{
    return NextSibling(element, mask);
}

const ISceneElement* GetNextSibling(const ISceneElement* element, eSceneElementType mask)
{
    return NextSibling(element, mask);
}

std::vector<INode*> SortAccordingToTheSceneTree(const std::vector<INode*>& nodes, INode* root, bool reverse)
{
    if (nodes.size() < 2 || !root)
        return nodes.size() < 2 ? nodes : std::vector<INode*>();

    const std::unordered_set<INode*> wanted(nodes.begin(), nodes.end());
    std::vector<INode*> sorted;
    sorted.reserve(wanted.size());
    WalkNodes(root, [&](INode* visited) {
        if (wanted.count(visited))
            sorted.push_back(visited);
        return true;
    });
    if (reverse)
        std::reverse(sorted.begin(), sorted.end());
    return sorted;
}
