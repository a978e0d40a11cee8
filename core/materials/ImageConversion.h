#pragma once

#include "IImage.h"
#include "IImageManager.h"

#include <QImage>

#include <memory>
#include <vector>

// Converting pictures between layouts and data types, and to and from QImage: the work behind ImageManager's
// ConvertImage, ConvertToQImage and CreateImageFromQImage. Refusals name those methods, as their callers know them.

// Rows [first, last) of one conversion chunk.
struct sRowChunk
{
    int first;
    int last;
};

// The rows of a conversion cut into at most 50 chunks of ceil(rowCount / 50) rows each, the last one cut at rowCount;
// no chunk for no rows.
std::vector<sRowChunk> CutConversionRows(int rowCount);

// Throws InvalidParameterException (method "ImageManager::ConvertImage()", "type") for any type but Byte and Float.
// Checked before anything is made, so that a refused type is not logged by CreateImage as well.
void CheckConvertibleType(IImage::eDataType type);

// The first IImageManager::ConvertImage as its header states it: chunks of rows converted on the global pool.
void ConvertImagePixels(IImage* destination, const IImage* source, IImageManager::eAlphaProcessing alpha);

// The second IImageManager::ConvertImage as its header states it, the new picture made through images.
std::shared_ptr<IImage> ConvertImageTo(IImageManager& images, std::shared_ptr<IImage> image, IImage::eFormat format,
                                       IImage::eDataType type);

// IImageManager::ConvertToQImage as its header states it.
QImage ImageToQImage(const IImage* image);

// IImageManager::CreateImageFromQImage as its header states it, the picture made through images.
std::shared_ptr<IImage> ImageFromQImage(IImageManager& images, const QImage& image, IImage::eFormat format,
                                        IImage::eDataType type);
