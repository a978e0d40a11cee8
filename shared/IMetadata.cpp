#include "IMetadata.h"

// Out of line so that the vtable and type information live in Shared alone.
IMetadata::IMetadata() = default;
IMetadata::IMetadata(const IMetadata&) {}
IMetadata& IMetadata::operator=(const IMetadata&)
{
    return *this;
}
IMetadata::~IMetadata() = default;
