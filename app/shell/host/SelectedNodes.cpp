/*
 * Filters a scene's selection by element type and by visibility parameter. IsCommonNodeType
 * decides what CommonSelectedNodes keeps, IsVisibleNode what AnySelectedNodeVisible stops at, and
 * nothing is remembered between calls.
 */
#include "SelectedNodes.h"

#include "IBooleanParameter.h"
#include "INode.h"
#include "IScene.h"

bool IsCommonNodeType(eSceneElementType type)
{
    return type == SceneElementNode || type == SceneElementMeshNode;
}

std::vector<INode*> CommonSelectedNodes(IScene& scene)
{
    std::vector<INode*> common;
    for (INode* node : scene.GetSelectedNodes()) {
        if (IsCommonNodeType(node->GetType()))
            common.push_back(node);
    }
    return common;
}

bool IsVisibleNode(ISceneElement* element)
{
    // The cast gives null for a null element and for one that is no INode, so both count as not
    // visible, as does a node without a visibility parameter.
    auto* node = qobject_cast<INode*>(element);
    IBooleanParameter* visibility = node ? node->GetVisibilityParameter() : nullptr;
    return visibility && visibility->GetValue();
}

bool AnySelectedNodeVisible(IScene& scene)
{
    for (ISceneElement* element : scene.GetSelection()) {
        // Geometries are no nodes: skipped before the cast.
        if (element->GetType() != SceneElementGeometry && IsVisibleNode(element))
            return true;
    }
    return false;
}
