/*
 * Builds the move of a callout style by handing the manager's list and both indices to
 * ElementListEdit.
 */
#include "scene/MoveCalloutStyleCommand.h"

#include "scene/CalloutStyleImpl.h"
#include "scene/CalloutStyleManager.h"

MoveCalloutStyleCommand::MoveCalloutStyleCommand(CalloutStyleManager* manager, size_t from, size_t to)
    : ElementListEdit(CalloutStyleList(manager), from, to)
{
}

MoveCalloutStyleCommand::~MoveCalloutStyleCommand() = default;
