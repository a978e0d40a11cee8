/*
 * Defines the tool base's constructor and destructor out of line; neither starts or stops a
 * computation.
 */
#include "IPolygonReduction.h"

IPolygonReduction::IPolygonReduction() = default;
IPolygonReduction::~IPolygonReduction() = default;
