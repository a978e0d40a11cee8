/*
 * Switches the scene between two stored states, each paired with its own lightmap. Undo and redo
 * mirror each other and only read the members, so they can alternate any number of times.
 */
#include "scene/commands/SceneStateCommand.h"

#include "scene/Scene.h"

// The shared pointer keeps the old lightmap alive for undo after the scene has taken another.
SceneStateCommand::SceneStateCommand(Scene* scene, QVariantMap oldState, QVariantMap newState, unsigned flags,
                                     std::shared_ptr<IImage> newLightmap)
    : m_pScene(scene), m_oldState(std::move(oldState)), m_newState(std::move(newState)),
      m_pOldLightmap(scene->GetBakedLightmap()), m_pNewLightmap(std::move(newLightmap)), m_flags(flags)
{
}

void SceneStateCommand::undo()
{
    m_pScene->SetSceneState(m_oldState, m_flags);
    m_pScene->SetLightmap(m_pOldLightmap);
}

void SceneStateCommand::redo()
{
    m_pScene->SetSceneState(m_newState, m_flags);
    m_pScene->SetLightmap(m_pNewLightmap);
}
