/*
 * Builds the edit that moves a callout style within the manager's list; the list edit base does
 * the work.
 */
#include "scene/callouts/MoveCalloutStyleCommand.h"

#include "scene/callouts/CalloutStyleImpl.h"
#include "scene/callouts/CalloutStyleManager.h"

MoveCalloutStyleCommand::MoveCalloutStyleCommand(CalloutStyleManager* manager, size_t from, size_t to)
    : ElementListEdit(CalloutStyleList(manager), from, to)
{
}

MoveCalloutStyleCommand::~MoveCalloutStyleCommand() = default;
