#include "SceneTreeUtils.h"

#include "INode.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

// The stack of a depth-first walk: a node and the index of its next child.
using WalkStack = std::vector<std::pair<INode*, size_t>>;

// Depth-first pre-order over the child nodes of start (start included). The child count is asked again
// after every child, and the walk keeps its own stack so deep imported trees cannot overflow the call
// stack; callers that walk many subtrees hand in one stack for all of them. visit returns false to skip
// the node's subtree. passOver sees each child element before the walk reads anything of it and returns true
// to leave it out: on a large tree most children are cache misses, and a caller that knows one by its address
// saves reading it.
template <typename PassOver, typename Visit>
void WalkNodes(INode* start, WalkStack& stack, PassOver passOver, Visit visit)
{
    if (!visit(start))
        return;
    stack.clear();
    stack.emplace_back(start, 0);
    while (!stack.empty()) {
        auto& [node, index] = stack.back();
        if (index >= node->GetChildCount(SceneElementAll)) {
            stack.pop_back();
            continue;
        }
        ISceneElement* child = node->GetChild(index++, SceneElementAll);
        if (!child || passOver(child) || child->GetType() == SceneElementGeometry)
            continue;
        INode* childNode = qobject_cast<INode*>(child);
        if (childNode && visit(childNode))
            stack.emplace_back(childNode, 0);
    }
}

// A set of scene elements in one flat table, open addressing with linear probing. The helpers test every node of
// trees of a hundred thousand; a set that allocates each entry spends longer on that than the walk does. A node is
// kept as its ISceneElement base, the address its parent hands out as a child, so a child is found without
// reading it.
class NodeSet
{
public:
    explicit NodeSet(size_t expectedCount) { Rehash(expectedCount); }

    // True when the node was not in the set yet.
    bool Insert(const ISceneElement* node)
    {
        size_t slot = FindSlot(node);
        if (m_slots[slot])
            return false;
        if (2 * (m_count + 1) > m_slots.size()) {
            Rehash(2 * (m_count + 1));
            slot = FindSlot(node);
        }
        m_slots[slot] = node;
        ++m_count;
        return true;
    }

    bool Contains(const ISceneElement* node) const { return m_slots[FindSlot(node)] != nullptr; }

private:
    // The slot holding node, or the empty slot where it would go.
    size_t FindSlot(const ISceneElement* node) const
    {
        // Fibonacci hashing: the multiply spreads the pointer's middle bits into the top ones the table uses.
        size_t slot = size_t((uint64_t(uintptr_t(node)) * 0x9E3779B97F4A7C15ull) >> m_shift);
        while (m_slots[slot] && m_slots[slot] != node)
            slot = (slot + 1) & (m_slots.size() - 1);
        return slot;
    }

    // At least twice as many slots as entries, so probe runs stay short.
    void Rehash(size_t entryCount)
    {
        int bits = 4;
        while ((size_t(1) << bits) < 2 * entryCount)
            ++bits;
        std::vector<const ISceneElement*> old(size_t(1) << bits, nullptr);
        old.swap(m_slots);
        m_shift = 64 - bits;
        for (const ISceneElement* node : old) {
            if (node)
                m_slots[FindSlot(node)] = node;
        }
    }

    std::vector<const ISceneElement*> m_slots;
    int m_shift = 64;
    size_t m_count = 0;
};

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

// Where the last answer was found. Walking a wide node's children one sibling after another would scan
// them all for each step; the hint makes each step look at one child first. It is only compared, never
// followed: a parent found again through the element is checked against the child at the hinted index.
struct sSiblingHint
{
    const INode* parent = nullptr;
    eSceneElementType mask = SceneElementAll;
    size_t index = 0;
};
thread_local sSiblingHint t_siblingHint;

template <typename Element>
Element* NextSibling(Element* element, eSceneElementType mask)
{
    const INode* parent = element->GetParent(mask);
    if (!parent)
        return nullptr;
    const size_t count = parent->GetChildCount(mask);
    size_t index = 0;
    if (t_siblingHint.parent == parent && t_siblingHint.mask == mask && t_siblingHint.index < count &&
        parent->GetChild(t_siblingHint.index, mask) == element) {
        index = t_siblingHint.index;
    } else {
        while (index < count && parent->GetChild(index, mask) != element)
            ++index;
        if (index == count)
            return nullptr;
    }
    if (index + 1 >= count)
        return nullptr;
    t_siblingHint = {parent, mask, index + 1};
    return parent->GetChild(index + 1, mask);
}

} // namespace

std::vector<INode*> CollectAllChildren(const std::vector<INode*>& nodes)
{
    std::vector<INode*> result;
    result.reserve(nodes.size());
    NodeSet collected(nodes.size());
    WalkStack stack;
    for (INode* node : nodes) {
        // A node already collected has had its whole subtree collected with it, so its walk would add
        // nothing; skipping it keeps "every node listed" linear instead of quadratic.
        WalkNodes(
            node, stack, [&](const ISceneElement* child) { return collected.Contains(child); },
            [&](INode* visited) {
                if (!collected.Insert(visited))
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

    NodeSet wanted(nodes.size());
    for (const INode* node : nodes)
        wanted.Insert(node);
    std::vector<INode*> sorted;
    sorted.reserve(nodes.size());
    WalkStack stack;
    WalkNodes(
        root, stack, [](const ISceneElement*) { return false; },
        [&](INode* visited) {
            if (wanted.Contains(visited))
                sorted.push_back(visited);
            return true;
        });
    if (reverse)
        std::reverse(sorted.begin(), sorted.end());
    return sorted;
}
