#include "IModelSaversRegistry.h"

// Out of line so that the vtable and type information live in Shared alone.
IModelSaversRegistry::IModelSaversRegistry() = default;
IModelSaversRegistry::IModelSaversRegistry(const IModelSaversRegistry& /*other*/) = default;
IModelSaversRegistry& IModelSaversRegistry::operator=(const IModelSaversRegistry& /*other*/) = default;
IModelSaversRegistry::~IModelSaversRegistry() = default;
