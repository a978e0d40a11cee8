#pragma once

#include "SceneTypes.h"
#include "SharedGlobal.h"

#include <QString>

#include <set>
#include <vector>

class INode;
class ISceneElement;

// Walks of the scene tree through ISceneElement and INode alone, so they serve any implementation. None of
// them takes ownership or changes the tree; geometries (type 64) are never collected or descended into.

// The nodes and all their descendant nodes, each once, in depth-first pre-order: a node listed after one
// of its ancestors adds nothing, a node listed before its ancestor puts its own subtree first.
SHARED_EXPORT std::vector<INode*> CollectAllChildren(const std::vector<INode*>& nodes);

// The nodes below root (never root itself) whose name holds the pattern's characters in order, not
// necessarily next to each other, without regard to case: "brs" matches "Chair Brass" and "Bars".
// An empty pattern matches nothing. The set is ordered by pointer value, which carries no meaning.
SHARED_EXPORT std::set<ISceneElement*> CollectNodesMatchingName(const INode* root, const QString& pattern);

// The first child under the mask, or null when the mask selects none.
SHARED_EXPORT const ISceneElement* GetFirstChild(const ISceneElement* element, eSceneElementType mask);

// The child of the element's parent that follows it under the mask; null for the last one, for an element
// that is not among its parent's children under this mask (a geometry asked with 63) and for the root.
SHARED_EXPORT ISceneElement* GetNextSibling(ISceneElement* element, eSceneElementType mask);
SHARED_EXPORT const ISceneElement* GetNextSibling(const ISceneElement* element, eSceneElementType mask);

// The nodes that lie in root's subtree, each once, in pre-order (parents before children, children in
// their parents' order); nodes outside the subtree are dropped. reverse puts every node after all of its
// descendants and later siblings, the order in which a subtree can be taken apart from the bottom.
// A list of fewer than two nodes comes back unchanged, without being compared with the tree.
SHARED_EXPORT std::vector<INode*> SortAccordingToTheSceneTree(const std::vector<INode*>& nodes, INode* root,
                                                              bool reverse);
