/*
 * Refreshes the scene's keyframe state once per pass over a macro, as Qt undoes a macro's commands
 * in reverse order.
 */
#include "scene/animation/ModifyAnimationKeyframeCommand.h"

#include "scene/Scene.h"

ModifyAnimationKeyframeCommand::ModifyAnimationKeyframeCommand(Scene* scene, bool first)
    : m_pScene(scene), m_bFirst(first)
{
}

void ModifyAnimationKeyframeCommand::undo()
{
    if (m_bFirst)
        Refresh();
}

void ModifyAnimationKeyframeCommand::redo()
{
    if (!m_bFirst)
        Refresh();
}

void ModifyAnimationKeyframeCommand::Refresh()
{
    // Both updates come before the signal, so that directly connected receivers find them done.
    m_pScene->UpdateCanSetKeyframe();
    m_pScene->UpdateCanDeleteKeyframe();
    emit m_pScene->keyframesChanged();
}
