/*
 * Fixes the shared list edit to the callout-style list as an adding edit, so redo and undo are
 * inherited from ElementListEdit.
 */
#include "scene/AddCalloutStyleCommand.h"

#include "scene/CalloutStyleImpl.h"
#include "scene/CalloutStyleManager.h"

AddCalloutStyleCommand::AddCalloutStyleCommand(CalloutStyleManager* manager, std::unique_ptr<CalloutStyleImpl> style,
                                               size_t index)
    : ElementListEdit(CalloutStyleList(manager), std::move(style), index)
{
}

AddCalloutStyleCommand::~AddCalloutStyleCommand() = default;
