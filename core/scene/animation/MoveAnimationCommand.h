#pragma once

#include <QUndoCommand>

class AnimationManager;

// Moves an animation from one index to another; both indices lie below the count.
class MoveAnimationCommand : public QUndoCommand
{
public:
    MoveAnimationCommand(AnimationManager* manager, size_t from, size_t to);

    void undo() override;
    void redo() override;

private:
    AnimationManager* m_pManager;
    size_t m_from;
    size_t m_to;
};
