#pragma once

#include "SceneTypes.h"

#include <vector>

class INode;
class IScene;
class ISceneElement;

// What the host's menus, edit commands and tools ask of a selection's nodes. GUI thread.

// Plain and mesh nodes: the kinds that can be grouped, put on the floor and given pivots.
bool IsCommonNodeType(eSceneElementType type);
// The scene's selected nodes of those kinds, in selection order.
std::vector<INode*> CommonSelectedNodes(IScene& scene);
// A node (not a geometry) whose visibility parameter is true; false for null.
bool IsVisibleNode(ISceneElement* element);
// One of the scene's selected nodes is visible.
bool AnySelectedNodeVisible(IScene& scene);
