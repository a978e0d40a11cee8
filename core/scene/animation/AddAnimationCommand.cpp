#include "scene/animation/AddAnimationCommand.h"

#include "scene/animation/AnimationManager.h"

AddAnimationCommand::AddAnimationCommand(AnimationManager* manager, std::unique_ptr<AnimationImpl> animation,
                                         size_t index)
    : m_pManager(manager), m_pAnimation(std::move(animation)), m_index(index)
{
}

AddAnimationCommand::~AddAnimationCommand() = default;

void AddAnimationCommand::undo()
{
    m_pAnimation = m_pManager->TakeAnimation(m_index);
}

void AddAnimationCommand::redo()
{
    m_pManager->InsertAnimation(std::move(m_pAnimation), m_index);
}
