#pragma once

#include <QUndoCommand>

#include <memory>

class AnimationImpl;
class AnimationManager;

// Lists a new animation: redo inserts it at the index, undo takes it back. The command owns the animation
// while it is out of the list and deletes it with itself.
class AddAnimationCommand : public QUndoCommand
{
public:
    AddAnimationCommand(AnimationManager* manager, std::unique_ptr<AnimationImpl> animation, size_t index);
    ~AddAnimationCommand() override;

    void undo() override;
    void redo() override;

private:
    AnimationManager* m_pManager;
    std::unique_ptr<AnimationImpl> m_pAnimation;
    size_t m_index;
};
