/*
 * Compiles the manager base's constructor and destructor in Shared, with a fallback for picture
 * creation.
 */
#include "IImageManager.h"

IImageManager::IImageManager() = default;
IImageManager::~IImageManager() = default;

std::shared_ptr<IImage> IImageManager::CreateImageForOverwrite(int width, int height, IImage::eFormat format,
                                                               IImage::eDataType type)
{
    // Dispatches virtually, so CreateImage's exceptions pass through unchanged.
    return CreateImage(width, height, format, type);
}
