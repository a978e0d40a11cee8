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
