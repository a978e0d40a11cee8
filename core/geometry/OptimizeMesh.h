#pragma once

#include "geometry/GeometryData.h"

// Welds vertices whose every attribute is equal (position, normal, each non-empty UV set, and joints and
// weights when there is skin; floats compared exactly with -0.0 == +0.0 and all NaNs equal), rewrites the
// indices, drops unreferenced vertices and numbers the survivors by first reference; a welded vertex keeps the
// attributes of its first referenced copy. No triangle is dropped, even one welded to fewer than three
// vertices, and an empty index list leaves no vertices. Without reorder the triangles keep their order; with
// it, vertices are put in ascending attribute order (the attributes above compared in that order, joints as
// signed integers, NaN above +inf) and triangles sorted by their three indices (corners keep their order; one
// or two trailing indices are rewritten, not moved). Logs "Mesh optimization V -> n: x.x ms ".
//
// Data that breaks the precondition (an index not below the vertex count, a non-empty UV set or skin list of
// another length than the vertices) is logged as a warning and left unchanged. Keeps no state between calls,
// so worker threads may weld different data at the same time. bindMatrix and skeleton are not touched.
void OptimizeMesh(sGeometryData& data, bool reorder);
