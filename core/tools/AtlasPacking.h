#pragma once

#include "tools/BakeOptions.h"
#include "tools/LightmapCharts.h"

#include <glm/glm.hpp>

#include <vector>

// Packing charts into a square lightmap atlas: a skyline packer that puts each cell at the lowest top, then the
// leftmost, and the search for the largest scale at which every chart fits.

// The atlas's column heights as runs of equal height, left to right; neighbouring runs differ in height.
struct sSkyline
{
    struct sRun
    {
        int x;      // first column
        int height; // of every column up to the next run's x, or the width
    };
    int width = 0;
    std::vector<sRun> runs;
    // Working space of PlaceOnSkyline, kept so repeated placements do not allocate.
    std::vector<uint32_t> falling;
};

// A skyline of width columns, all of height 0.
sSkyline MakeSkyline(int width);
// The skyline of the given column heights, and back.
sSkyline MakeSkyline(const std::vector<int>& columnHeights);
std::vector<int> ColumnHeights(const sSkyline& skyline);

// Finds the position for a cell of cellWidth x cellHeight texels whose top, the largest column height under the
// cell, is lowest (the leftmost among equal tops) and raises those columns to top + cellHeight. Fails, placing
// nothing, when the cell is wider than the skyline or its top would pass atlasHeight.
bool PlaceOnSkyline(int cellWidth, int cellHeight, int atlasHeight, sSkyline& skyline, glm::ivec2& position);

// Places every chart in list order at the scale (texels per world unit), each in a cell of
// 2 x margin + ceil(scale x size) texels a side (at least 1), setting its x and y. False at the first chart that
// does not fit, or when cancelled (tested every 1,024 charts). An empty list fits.
bool PackCharts(std::vector<sChart>& charts, int width, int height, int margin, float scale,
                const sBakeOptions& options = {});

// Sorts the charts tallest first (stable) and returns the largest scale they all fit at, leaving them placed
// there; 1 without packing when there are no charts; 0 when they fit at none of the tried scales or when
// cancelled (tested between tries).
float FindAtlasScale(std::vector<sChart>& charts, int width, int height, int margin, const sBakeOptions& options = {});
