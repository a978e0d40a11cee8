/*
 * Hands the list, the style's ownership and the index to ElementListEdit; the destructor sits here
 * because the header only forward-declares CalloutStyleImpl.
 */
#include "scene/callouts/AddCalloutStyleCommand.h"

#include "scene/callouts/CalloutStyleImpl.h"
#include "scene/callouts/CalloutStyleManager.h"

AddCalloutStyleCommand::AddCalloutStyleCommand(CalloutStyleManager* manager, std::unique_ptr<CalloutStyleImpl> style,
                                               size_t index)
    : ElementListEdit(CalloutStyleList(manager), std::move(style), index)
{
}

AddCalloutStyleCommand::~AddCalloutStyleCommand() = default;
