#pragma once

#include "scene/ElementListEdit.h"

#include <cstddef>

class AnimationManager;

// Takes the animation at the index out of the list; undo puts it back there. The command owns the animation
// while it is out of the list and deletes it with itself. Both directions run under the scene's lock of the
// animations' kind.
class RemoveAnimationCommand final : public ElementListEdit<AnimationList>
{
public:
    RemoveAnimationCommand(AnimationManager* manager, size_t index);
    ~RemoveAnimationCommand() override;
};
