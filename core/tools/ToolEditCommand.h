#pragma once

#include "scene/parameters/SceneInternalModification.h"

#include <QUndoCommand>

class Scene;

// The undo step of an accepted tool: undo writes the scene as it was before the tool, redo the tool's result, each
// inside one scene lock of the command's kind. The tool has written the result already when the step is pushed, so
// the first redo, the one QUndoStack::push makes, changes nothing and takes no lock. No text and the id -1, so it
// never merges: each Accept is a step of its own. The scene owns the stack, so it outlives the command.
class ToolEditCommand : public QUndoCommand
{
public:
    void undo() final;
    void redo() final;

protected:
    ToolEditCommand(Scene* scene, eSceneInternalModification lockKind);

    Scene& GetScene() const { return *m_pScene; }

private:
    // Inside the command's lock.
    virtual void WriteBefore() = 0;
    virtual void WriteAfter() = 0;

    Scene* m_pScene;
    eSceneInternalModification m_eLockKind;
    bool m_bSkipFirstRedo = true;
};
