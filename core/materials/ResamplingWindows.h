#pragma once

#include "IImageManager.h"

#include <vector>

// The kernels of IImageManager::eResizeFilter and the windows of weights they give one resampling pass, all in
// double precision: what both passes of ImageResampling sum over.

// One tap of a resampling window: the index of the first component of a source pixel within its row (rows pass) or
// of a source row within the picture (columns pass; ResizeImageWithFilter's own column windows hold row numbers),
// and its weight.
struct sContribution
{
    int offset;
    double weight;
};

// Every window of one resampling pass, computed once: tapCapacity taps apart, with how many taps each holds. A table
// handed to several passes keeps its storage.
struct sContributionTable
{
    std::vector<sContribution> taps;
    std::vector<int> tapCounts;
    int tapCapacity = 0;
};

// eResizeFilter's values are 0 to ResizeFilterCount - 1.
constexpr int ResizeFilterCount = IImageManager::Sinc + 1;

// Every window of one pass from sourceLength to targetLength samples at scale (targetLength / sourceLength) with
// the kernel of filter, one of eResizeFilter's values: a tap's offset is its source index times offsetStep, and
// each window's weights are scaled to sum to 1 unless they sum to 0. The table keeps its storage from an earlier pass.
void MakeResamplingWindows(int sourceLength, int targetLength, double scale, IImageManager::eResizeFilter filter,
                           int offsetStep, sContributionTable& table);
