/*
 * Passes the manager's callout style list and an index to ElementListEdit, and adds no behaviour
 * of its own.
 */
#include "scene/RemoveCalloutStyleCommand.h"

#include "scene/CalloutStyleImpl.h"
#include "scene/CalloutStyleManager.h"

RemoveCalloutStyleCommand::RemoveCalloutStyleCommand(CalloutStyleManager* manager, size_t index)
    : ElementListEdit(CalloutStyleList(manager), index)
{
}

RemoveCalloutStyleCommand::~RemoveCalloutStyleCommand() = default;
