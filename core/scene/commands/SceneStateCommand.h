#pragma once

#include <QUndoCommand>
#include <QVariantMap>

#include <memory>

class IImage;
class Scene;

// Applies another scene state (a snapshot) as one undo step: both directions run Scene::SetSceneState with the
// same flags, then hand their lightmap to Scene::SetLightmap, which keeps the current one for a null picture.
// No text, never merges. The scene clears its undo stack before it goes.
class SceneStateCommand : public QUndoCommand
{
public:
    // The old lightmap is the scene's baked one now.
    SceneStateCommand(Scene* scene, QVariantMap oldState, QVariantMap newState, unsigned flags,
                      std::shared_ptr<IImage> newLightmap);

    void undo() override;
    void redo() override;

private:
    Scene* m_pScene;
    QVariantMap m_oldState;
    QVariantMap m_newState;
    std::shared_ptr<IImage> m_pOldLightmap;
    std::shared_ptr<IImage> m_pNewLightmap;
    unsigned m_flags;
};
