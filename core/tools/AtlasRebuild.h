#pragma once

#include "tools/LightmapCharts.h"

#include "geometry/GeometryData.h"

#include <cstddef>
#include <functional>
#include <vector>

// Writing packed charts back into a geometry's buffers, with the atlas coordinates in UV set 3.

// Orders the charts by owner, keeping their order within each owner, so each geometry's charts lie together in
// the order of the caller's geometry list.
void GroupChartsByOwner(std::vector<sChart>& charts);

// Rebuilds after from the geometry's placed charts (chartCount of them from charts, all of one owner, built with
// before.indices as their unwelded index list) in an atlas of side texels at scale texels per world unit:
// - after holds the welded buffers the charts were built from; afterwards every charted triangle has three
//   corners of its own, at the same place in the index list, and triangles without a chart (degenerate or not
//   finite) are dropped;
// - each corner takes its welded vertex, the entries of before's UV sets 0 to 2 and skin list at its unwelded
//   corner (lists of another length than before's vertices count as absent) and its atlas coordinates as
//   UV set 3; after takes before's bind matrix and skeleton when the skin is carried over;
// - the corners are then welded (OptimizeMesh without reordering): only corners on a chart's seam stay apart.
// Each chart's triangles and border get their atlas uv and boxes (border boxes clipped to the chart's box), and
// placed is called with the chart (may be empty) before its triangles are freed.
void RebuildInAtlas(sGeometryData& after, const sGeometryData& before, sChart* charts, size_t chartCount, int side,
                    float scale, const std::function<void(const sChart&)>& placed = nullptr);
