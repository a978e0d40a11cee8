/*
 * Wraps each of a derived command's two writes, WriteBefore and WriteAfter, in its own
 * SceneLockGuard, and uses a one-time flag to let the first redo pass.
 */
#include "tools/ToolEditCommand.h"

#include "scene/Scene.h"
#include "scene/parameters/SceneLockGuard.h"

ToolEditCommand::ToolEditCommand(Scene* scene, eSceneInternalModification lockKind)
    : m_pScene(scene), m_eLockKind(lockKind)
{
}

void ToolEditCommand::undo()
{
    const SceneLockGuard lock(m_pScene, m_eLockKind);
    WriteBefore();
}

void ToolEditCommand::redo()
{
    if (m_bSkipFirstRedo) {
        m_bSkipFirstRedo = false;
        return;
    }
    const SceneLockGuard lock(m_pScene, m_eLockKind);
    WriteAfter();
}
