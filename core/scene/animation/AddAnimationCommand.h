#pragma once

#include "scene/ElementListEdit.h"

#include <cstddef>
#include <memory>

class AnimationImpl;
class AnimationManager;

// Lists a new animation: redo inserts it at the index, undo takes it back. The command owns the animation
// while it is out of the list and deletes it with itself. Both directions run under the scene's lock of the
// animations' kind.
class AddAnimationCommand final : public ElementListEdit<AnimationList>
{
public:
    AddAnimationCommand(AnimationManager* manager, std::unique_ptr<AnimationImpl> animation, size_t index);
    ~AddAnimationCommand() override;
};
