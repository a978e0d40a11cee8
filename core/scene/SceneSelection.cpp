/*
 * Changes which scene elements are selected and announces the result. A pick casts a ray to
 * propose a geometry, lets the node tree replace that proposal, and passes the outcome to
 * SelectElement, which applies the requested operation to m_selection. Selecting a geometry brings
 * its parent into the set as well, and removal keeps the two in step. Listeners hear of a change
 * only after the set is final.
 */
#include "scene/Scene.h"

#include "geometry/BoundingBox.h"
#include "scene/Geometry.h"
#include "scene/MeshNode.h"

#include <climits>

void Scene::SelectElement(ISceneElement* element, int operation)
{
    if (!element)
        return;
    const auto insert = [this](ISceneElement* added) {
        m_selection.insert(added);
        if (added->GetType() == SceneElementGeometry) {
            if (INode* owner = added->GetParent(SceneElementAll))
                m_selection.insert(owner);
        }
    };
    const auto remove = [this](ISceneElement* removed) {
        m_selection.erase(removed);
        if (removed->GetType() == SceneElementGeometry) {
            // The mesh node stays while another of its geometries is selected.
            INode* owner = removed->GetParent(SceneElementAll);
            // The geometry is already erased here, so it cannot count as its own sibling. With two
            // geometries of a mesh selected, removing the first keeps the mesh node and removing
            // the second drops it.
            if (owner && !IsAnyGeometrySelected(owner))
                m_selection.erase(owner);
        }
    };

    switch (operation) {
    case SelectionReplace:
        m_selection.clear();
        insert(element);
        break;
    case SelectionAdd:
        // Adding what is already selected returns before the notification, so no signals go out
        // for a set that stays the same.
        if (IsSelected(element))
            return;
        insert(element);
        break;
    case SelectionRemove:
        if (!IsSelected(element))
            return;
        remove(element);
        break;
    case SelectionToggle:
        if (IsSelected(element))
            remove(element);
        else
            insert(element);
        break;
    default:
        break;
    }
    NotifySelectionChanged();
}

bool Scene::IsAnyGeometrySelected(ISceneElement* element)
{
    auto* node = qobject_cast<Node*>(element);
    if (!node || !node->IsMeshNode())
        return false;
    auto* mesh = static_cast<MeshNode*>(node);
    for (size_t index = 0; index < mesh->GetGeometryCount(); ++index) {
        if (IsSelected(mesh->GetGeometryImpl(index)))
            return true;
    }
    return false;
}

bool Scene::SelectAtPoint(float x, float y, const glm::vec2& viewScale, int operation)
{
    // A modification is under way: the tree may be half made.
    if (m_iLockCount.load() > 0)
        return false;

    sRayHit ray;
    MakeViewportRay(ray, x, y);
    ISceneElement* candidate = IntersectRay(ray) ? ray.hitGeometry : nullptr;
    const RTCRay& traced = ray.rayHit.ray;
    const glm::vec3 end = glm::vec3(traced.org_x, traced.org_y, traced.org_z) +
                          glm::vec3(traced.dir_x, traced.dir_y, traced.dir_z) * traced.tfar;
    // After a hit tfar is the hit distance, so end is the hit point. The camera looks along
    // negative z in view space, and the negation turns z = -5 into a depth of 5.
    float depth = -(m_camera.GetViewMatrix() * glm::vec4(end, 1.0f)).z;

    const glm::vec2 screenPoint(x / viewScale.x, y / viewScale.y);
    int priority = INT_MIN;
    for (const bool backLayer : {false, true}) {
        // Priority and depth carry over between the passes. The second pass runs only when the
        // first leaves no candidate.
        m_root.PickAtScreenPoint(screenPoint, candidate, &priority, &depth, backLayer);
        if (candidate) {
            SelectElement(candidate, operation);
            return true;
        }
    }
    if (operation == SelectionReplace) {
        m_selection.clear();
        NotifySelectionChanged();
    }
    return false;
}

float Scene::GetSizeValue()
{
    const sBoundingBox& box = m_root.GetBoundingBox();
    // The size is the box diagonal: extents of 3, 4 and 12 give 13.
    return IsEmpty(box) ? 0.0f : glm::length(box.max - box.min);
}

void Scene::NotifySelectionChanged()
{
    // The keyframe flags are refreshed before the signals, so that a slot reading them sees the
    // new selection's flags.
    UpdateAnimationKeyframeFlags();
    emit selectionChanged();
    emit keyframesChanged();
}
