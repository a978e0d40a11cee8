#pragma once

#include "IImageLoader.h"

// Photoshop files through our own reader (PsdReader.h); the merged composite only.
class FormatPSD_Loader : public IImageLoader
{
public:
    bool CanLoad(const QByteArray& data) override;
    std::shared_ptr<IImage> Load(const QByteArray& data, IImageManager* manager) override;
};
