#pragma once

#include "scene/ElementListEdit.h"

#include <cstddef>
#include <memory>

class CalloutStyleImpl;
class CalloutStyleManager;

// Lists a new style: redo inserts it at the index and announces it, undo takes it back and announces the
// removal. The command owns the style while it is out of the list and deletes it with itself. Both directions
// run under the scene's lock of kind 5. The manager outlives the command (the scene clears its undo stack
// first).
class AddCalloutStyleCommand final : public ElementListEdit<CalloutStyleList>
{
public:
    // The index must not lie past the count when redo runs.
    AddCalloutStyleCommand(CalloutStyleManager* manager, std::unique_ptr<CalloutStyleImpl> style, size_t index);
    ~AddCalloutStyleCommand() override;
};
