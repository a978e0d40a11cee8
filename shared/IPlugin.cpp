/*
 * Compiles the plug-in base's constructor and destructor once, for plug-ins to link against.
 */
#include "IPlugin.h"

IPlugin::IPlugin() = default;
IPlugin::~IPlugin() = default;
