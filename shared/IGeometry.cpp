#include "IGeometry.h"

// Out of line so that the vtable, type information and meta-object live in Shared alone.
IGeometry::IGeometry() = default;
IGeometry::~IGeometry() = default;
