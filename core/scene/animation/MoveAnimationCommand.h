#pragma once

#include "scene/ElementListEdit.h"

#include <cstddef>

class AnimationManager;

// Moves an animation from one index to another; both indices lie below the count. Both directions run under
// the scene's lock of the animations' kind.
class MoveAnimationCommand final : public ElementListEdit<AnimationList>
{
public:
    MoveAnimationCommand(AnimationManager* manager, size_t from, size_t to);
    ~MoveAnimationCommand() override;
};
