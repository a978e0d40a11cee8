/*
 * Builds the edit that removes a callout style from the manager's list; the list edit base does
 * the work.
 */
#include "scene/callouts/RemoveCalloutStyleCommand.h"

#include "scene/callouts/CalloutStyleImpl.h"
#include "scene/callouts/CalloutStyleManager.h"

RemoveCalloutStyleCommand::RemoveCalloutStyleCommand(CalloutStyleManager* manager, size_t index)
    : ElementListEdit(CalloutStyleList(manager), index)
{
}

RemoveCalloutStyleCommand::~RemoveCalloutStyleCommand() = default;
