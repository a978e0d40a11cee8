#pragma once

#include "materials/ResamplingWindows.h"

#include "IImage.h"
#include "IImageManager.h"

#include <memory>

// Resizing pictures with the kernels of IImageManager::eResizeFilter: two separable passes over windows of kernel
// weights computed once per pass (ResamplingWindows.h), summed in double precision. The work behind
// ImageManager::ResizeImage.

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
