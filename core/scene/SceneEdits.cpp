#include "scene/Scene.h"

// TODO: the tree commands.
void Scene::DeleteElements(const std::set<ISceneElement*>&) {}

void Scene::SetNodesVisibility(const std::vector<INode*>&, bool) {}

void Scene::MoveNodes(const std::vector<INode*>&, INode*, size_t, const QString&) {}

void Scene::PutOnFloor(const std::vector<INode*>&) {}
