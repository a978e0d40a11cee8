#pragma once

#include "IImageLoader.h"

// Photoshop files through our own reader (PsdReader.h); the merged composite only. Depth 8 and 16 become RGBA Byte
// pictures converted to sRGB from the file's profile or the mode's default; depth 32 becomes a Float picture as
// stored. Every refusal, the reader's included, is an ImageFormatException, but a float picture that cannot be
// allocated, which is an OutOfMemoryException. A side beyond maxSide is refused from the file header.
class FormatPSD_Loader : public IImageLoader
{
public:
    bool CanLoad(const QByteArray& data) override;
    using IImageLoader::Load;
    std::shared_ptr<IImage> Load(const QByteArray& data, IImageManager* manager, int maxSide) override;
};
