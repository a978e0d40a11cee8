#include "IImageLoader.h"

IImageLoader::IImageLoader() = default;
IImageLoader::~IImageLoader() = default;
