#pragma once

#include <QUndoCommand>

#include <memory>

class AnimationImpl;
class AnimationManager;

// Takes the animation at the index out of the list; undo puts it back there. The command owns the animation
// while it is out of the list and deletes it with itself.
class RemoveAnimationCommand : public QUndoCommand
{
public:
    RemoveAnimationCommand(AnimationManager* manager, size_t index);
    ~RemoveAnimationCommand() override;

    void undo() override;
    void redo() override;

private:
    AnimationManager* m_pManager;
    std::unique_ptr<AnimationImpl> m_pAnimation;
    size_t m_index;
};
