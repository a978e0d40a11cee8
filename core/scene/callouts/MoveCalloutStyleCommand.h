#pragma once

#include "scene/ElementListEdit.h"

#include <cstddef>

class CalloutStyleManager;

// Moves a style from one index to the other and announces it; both indices lie below the count. Both directions
// run under the scene's lock of kind 5. The manager outlives the command (the scene clears its undo stack first).
class MoveCalloutStyleCommand final : public ElementListEdit<CalloutStyleList>
{
public:
    MoveCalloutStyleCommand(CalloutStyleManager* manager, size_t from, size_t to);
    ~MoveCalloutStyleCommand() override;
};
