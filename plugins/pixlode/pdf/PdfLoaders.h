#pragma once

#include "IImageLoader.h"

// The first page of a PDF file drawn at 300 dpi, its longer side at most 8192 pixels; Illustrator files are read
// when they start like a PDF file. A file that does not open, has no pages or no usable page size gives null, so
// that the image manager tries its other decoders. A drawing with a side beyond maxSide is refused before it is
// drawn, with ImageTooLargeException.
class BasePDFAI_Loader : public IImageLoader
{
public:
    bool CanLoad(const QByteArray& data) override;
    using IImageLoader::Load;
    std::shared_ptr<IImage> Load(const QByteArray& data, IImageManager* manager, int maxSide) override;

protected:
    // Opaque white below the page, or full transparency.
    virtual bool HasWhiteBackground() const = 0;
};

class FormatPDF_Loader : public BasePDFAI_Loader
{
protected:
    bool HasWhiteBackground() const override { return true; }
};

class FormatAI_Loader : public BasePDFAI_Loader
{
protected:
    bool HasWhiteBackground() const override { return false; }
};
