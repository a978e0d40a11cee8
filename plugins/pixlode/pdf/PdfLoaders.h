#pragma once

#include "IImageLoader.h"

// The first page of a PDF file drawn at 300 dpi; Illustrator files are read when they start like a PDF file.
class BasePDFAI_Loader : public IImageLoader
{
public:
    bool CanLoad(const QByteArray& data) override;
    std::shared_ptr<IImage> Load(const QByteArray& data, IImageManager* manager) override;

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
