/*
 * Defines the settings base's constructor and destructor out of line; the object starts without a
 * QObject parent.
 */
#include "ISettings.h"

ISettings::ISettings() = default;
ISettings::~ISettings() = default;
