#pragma once

#include <QUndoCommand>

class Scene;

// Brackets a keyframe macro, pushed first (first true) and last (first false): the first one's undo and the
// last one's redo refresh the scene's keyframe flags and emit keyframesChanged, so that both directions end
// with the state after all the macro's key edits. No text, never merges. The scene clears its undo stack
// before it goes.
class ModifyAnimationKeyframeCommand : public QUndoCommand
{
public:
    ModifyAnimationKeyframeCommand(Scene* scene, bool first);

    void undo() override;
    void redo() override;

private:
    void Refresh();

    Scene* m_pScene;
    bool m_bFirst;
};
