#include "IImageManager.h"

IImageManager::IImageManager() = default;
IImageManager::~IImageManager() = default;
