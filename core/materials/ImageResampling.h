#pragma once

#include "IImage.h"
#include "IImageManager.h"

#include <memory>
#include <vector>

// Resizing pictures with the kernels of IImageManager::eResizeFilter: two separable passes over windows of kernel
// weights computed once per pass, summed in double precision. The work behind ImageManager::ResizeImage.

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

// IImageManager::ResizeImage as its header states it, the pictures made and converted through images.
std::shared_ptr<IImage> ResizeImageWithFilter(IImageManager& images, std::shared_ptr<IImage> source, int width,
                                              int height, IImage::eFormat format, IImage::eDataType type,
                                              IImageManager::eResizeFilter filter);

// One resampling pass with the scale target length / source length along it: ResampleImageRows changes the width
// (heights equal), ResampleImageColumns the height (widths equal). Source and target are not empty and share format
// and data type, scale is above 0 and the filter is one of eResizeFilter's values; bytes are rounded and clamped,
// floats stored unclamped. ResizeImageWithFilter runs the same two passes interleaved, target row by target row.
void ResampleImageRows(IImage* source, IImage* target, double scale, IImageManager::eResizeFilter filter,
                       sContributionTable& contributions);
void ResampleImageColumns(IImage* source, IImage* target, double scale, IImageManager::eResizeFilter filter,
                          sContributionTable& contributions);
