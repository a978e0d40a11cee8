#pragma once

#include "scene/ElementListEdit.h"

#include <cstddef>

class CalloutStyleManager;

// Takes the style at the index out of the list and announces the removal; undo puts the same object back there
// and announces it, so choices that name its id find it again. The command owns the style while it is out of
// the list and deletes it with itself. Both directions run under the scene's lock of kind 5. The manager
// outlives the command (the scene clears its undo stack first).
class RemoveCalloutStyleCommand final : public ElementListEdit<CalloutStyleList>
{
public:
    RemoveCalloutStyleCommand(CalloutStyleManager* manager, size_t index);
    ~RemoveCalloutStyleCommand() override;
};
