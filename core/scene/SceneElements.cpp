/*
 * Builds nodes by element type and keeps the scene's bookkeeping: a tree revision counter, the
 * registered skeletons, and a set of issued ids that one mutex guards together with the source of
 * new ones.
 */
#include "scene/Scene.h"

#include "scene/MeshNode.h"
#include "scene/annotations/DecalNode.h"
#include "scene/annotations/ImageNode.h"
#include "scene/callouts/CalloutNode.h"
#include "scene/callouts/NoteNode.h"

#include <algorithm>
#include <cmath>

Node* Scene::CreateNode(const QString& name, eSceneElementType type, bool visible)
{
    Node* node = nullptr;
    switch (type) {
    case SceneElementNode:
        node = new Node(name, this);
        break;
    case SceneElementMeshNode:
        node = new MeshNode(name, this);
        break;
    case SceneElementCalloutNode:
        node = new CalloutNode(name, this);
        break;
    case SceneElementImageNode:
        node = new ImageNode(name, this);
        break;
    case SceneElementNoteNode:
        node = new NoteNode(name, this);
        break;
    case SceneElementDecalNode:
        node = new DecalNode(name, this);
        break;
    // Types without a case give null, so the caller has to check the result.
    default:
        return nullptr;
    }
    node->GetVisibilityParameter()->SetValueNoUndo(visible);
    return node;
}

void Scene::NoteTreeChanged()
{
    ++m_treeRevision;
}

std::uint64_t Scene::GetTreeRevision() const
{
    return m_treeRevision;
}

// Draws from the source until an id is new to the set: with "a" issued, a source giving "a" then
// "b" yields "b". The source runs under the mutex, so it must not call the id methods.
QString Scene::CreateUniqueId()
{
    std::lock_guard<std::mutex> guard(m_idMutex);
    QString id;
    do
        id = m_idSource();
    while (!m_issuedIds.insert(id).second);
    return id;
}

// Reserves an id for CreateUniqueId to skip; a repeated one changes nothing.
void Scene::RegisterElementId(const QString& id)
{
    std::lock_guard<std::mutex> guard(m_idMutex);
    m_issuedIds.insert(id);
}

void Scene::SetIdSource(std::function<QString()> source)
{
    std::lock_guard<std::mutex> guard(m_idMutex);
    m_idSource = std::move(source);
}

void Scene::RegisterSkeleton(ISkeleton* skeleton)
{
    m_skeletons.insert(skeleton);
}

void Scene::UnregisterSkeleton(ISkeleton* skeleton)
{
    m_skeletons.erase(skeleton);
}

const std::set<ISkeleton*>& Scene::GetSkeletons() const
{
    return m_skeletons;
}
