#include "scene/Scene.h"

#include "geometry/BoundingBox.h"
#include "scene/commands/SceneCommands.h"
#include "scene/commands/TransformCommands.h"

#include <glm/gtc/matrix_transform.hpp>

#include <memory>

void Scene::DeleteElements(const std::set<ISceneElement*>& elements)
{
    m_undoStack.push(new CommandDeleteElements(this, elements));
}

void Scene::SetNodesVisibility(const std::vector<INode*>& nodes, bool visible)
{
    m_undoStack.push(new VisibilityCommand(this, nodes, visible));
}

void Scene::MoveNodes(const std::vector<INode*>& nodes, INode* parent, size_t index, const QString& groupName)
{
    // A parent that is no node of ours leaves the command empty.
    Node* target = parent ? qobject_cast<Node*>(parent) : &m_root;
    auto command = std::make_unique<CommandMoveNodes>(this, target, index, groupName, nodes);
    // Refused for the tree's depth: nothing changes, and no undo step.
    if (command->IsRefused())
        return;
    m_undoStack.push(command.release());
}

void Scene::PutOnFloor(const std::vector<INode*>& nodes)
{
    std::vector<Node*> listed;
    for (INode* element : nodes) {
        auto* node = qobject_cast<Node*>(element);
        if (node && node->GetScene() == this)
            listed.push_back(node);
    }
    // Without nodes the box stays empty and the translation would be by -FLT_MAX.
    if (listed.empty())
        return;

    sBoundingBox box;
    for (Node* node : listed)
        node->ExpandWorldBoundingBox(box, false);
    // Content without extent on every axis (flat, or none at all) takes in the nodes' world origins too.
    if (!(box.min.x < box.max.x && box.min.y < box.max.y && box.min.z < box.max.z)) {
        for (Node* node : listed)
            Grow(box, glm::vec3(node->GetWorldMatrix()[3]));
    }
    auto* command = new TransformationCommand(this, nodes, true);
    command->ApplyMatrix(glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, -box.min.z)));
    m_undoStack.push(command);
}
