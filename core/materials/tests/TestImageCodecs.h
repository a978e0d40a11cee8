#pragma once

#include "IImage.h"
#include "IImageLoader.h"
#include "IImageSaver.h"

#include <QByteArray>

class IImageManager;

// PNG and JPEG decoders and encoders over QImage, standing in for the image plug-in in tests. Registered with
// RegisterTestImageCodecs under the plug-in's class keys, MIME types and descriptions.

// Decodes PNG into RGBA and JPEG into RGB Byte pictures; data that carries the signature but does not decode
// throws ImageFormatException "Damaged <format> data". A side beyond maxSide is refused from the header, as the
// plug-in does, with ImageTooLargeException.
class QtTestImageLoader : public IImageLoader
{
    Q_OBJECT

public:
    bool CanLoad(const QByteArray& data) override;
    std::shared_ptr<IImage> Load(const QByteArray& data, IImageManager* manager, int maxSide) override;

    // How many times any of these loaders has decoded pixels, in this process: what shows a refusal came first.
    static int GetDecodeCount();

protected:
    QtTestImageLoader(const char* qtFormat, const QByteArray& signature, IImage::eFormat pictureFormat);

private:
    const char* m_pQtFormat;
    QByteArray m_aSignature;
    IImage::eFormat m_ePictureFormat;
};

// Reads the picture's pixels directly (rounded to bytes); JPEG drops alpha.
class QtTestImageSaver : public IImageSaver
{
    Q_OBJECT

public:
    QByteArray Save(std::shared_ptr<IImage> image, IImageManager* manager, int quality) override;

protected:
    explicit QtTestImageSaver(const char* qtFormat);

private:
    const char* m_pQtFormat;
};

class PngTestLoader : public QtTestImageLoader
{
    Q_OBJECT

public:
    PngTestLoader();
};

class JpgTestLoader : public QtTestImageLoader
{
    Q_OBJECT

public:
    JpgTestLoader();
};

class PngTestSaver : public QtTestImageSaver
{
    Q_OBJECT

public:
    PngTestSaver();
};

class JpgTestSaver : public QtTestImageSaver
{
    Q_OBJECT

public:
    JpgTestSaver();
};

// Registers the four class keys ("images.loading.png", "images.saving.png", "images.loading.jpg",
// "images.saving.jpg") and adds them to the manager in the plug-in's order: PNG encoder, PNG decoder, JPEG
// encoder, JPEG decoder.
void RegisterTestImageCodecs(IImageManager& manager);
