/*
 * Defines the interface's constructor and destructor out of line, so derived classes link to this
 * single copy.
 */
#include "ICoreInstance.h"

ICoreInstance::ICoreInstance() = default;
ICoreInstance::~ICoreInstance() = default;
