#pragma once

#include "geometry/GeometryData.h"

class Geometry;

// Fills data from the geometry: vertices, indices, UV sets 0-2 (and 3 when withUvSet3; otherwise data's set 3
// stays as it was), skin, bind matrix and skeleton. The geometry does not change.
void CopyGeometryData(sGeometryData& data, const Geometry* geometry, bool withUvSet3);
// Writes data into the geometry through its setters (indices, vertices, UV sets 0-3, skin), which repair what
// they are given, then rebuilds the ray-casting instance of the geometry's mesh node. The caller holds the
// scene locked for a geometry change.
void ApplyGeometryData(const sGeometryData& data, Geometry* geometry);
// The geometry holds data bit for bit: indices, vertices, the four UV sets, skin, bind matrix and the same skeleton
// (or none on both sides). What a tool wrote is told from a later change so.
bool GeometryHoldsData(const Geometry* geometry, const sGeometryData& data);
