#include "IModelLoadersRegistry.h"

// Out of line so that the vtable and type information live in Shared alone.
IModelLoadersRegistry::IModelLoadersRegistry() = default;
IModelLoadersRegistry::IModelLoadersRegistry(const IModelLoadersRegistry& /*other*/) = default;
IModelLoadersRegistry& IModelLoadersRegistry::operator=(const IModelLoadersRegistry& /*other*/) = default;
IModelLoadersRegistry::~IModelLoadersRegistry() = default;
