/*
 * Declares a loader and a saver for each of BMP, PNG, JPEG, TIFF, HDR and EXR. Every class shows
 * the image manager's interface publicly and inherits its FreeImage helper privately, so code that
 * holds one cannot reach the helper's routines. The Load overrides go straight to decoding without
 * calling CanLoad, so a caller tests the data first.
 */
#pragma once

#include "BaseLoader.h"
#include "BaseSaver.h"

#include "IImageLoader.h"
#include "IImageSaver.h"

// The FreeImage formats. The objects hold nothing: each serves one call of the image manager. Loaders decode through
// BaseLoader; savers have the manager convert the picture into their encoder's layout, then encode through BaseSaver.

class FormatBMP_Loader : public IImageLoader, private BaseLoader
{
public:
    // Judges the leading bytes alone, so true does not promise that Load will succeed.
    bool CanLoad(const QByteArray& data) override;
    using IImageLoader::Load;
    // This override would hide the other Load overloads of the interface; the using line keeps
    // them callable on the class itself.
    std::shared_ptr<IImage> Load(const QByteArray& data, IImageManager* manager, int maxSide) override;
};

class FormatBMP_Saver : public IImageSaver, private BaseSaver
{
public:
    QByteArray Save(std::shared_ptr<IImage> image, IImageManager* manager, int quality) override;
};

class FormatPNG_Loader : public IImageLoader, private BaseLoader
{
public:
    bool CanLoad(const QByteArray& data) override;
    using IImageLoader::Load;
    std::shared_ptr<IImage> Load(const QByteArray& data, IImageManager* manager, int maxSide) override;
};

class FormatPNG_Saver : public IImageSaver, private BaseSaver
{
public:
    // Writes grey, RGB or RGBA after the source, at 8 bits a channel.
    QByteArray Save(std::shared_ptr<IImage> image, IImageManager* manager, int quality) override;
};

class FormatJPG_Loader : public IImageLoader, private BaseLoader
{
public:
    bool CanLoad(const QByteArray& data) override;
    using IImageLoader::Load;
    std::shared_ptr<IImage> Load(const QByteArray& data, IImageManager* manager, int maxSide) override;
};

class FormatJPG_Saver : public IImageSaver, private BaseSaver
{
public:
    // Writes grey as one channel and anything else as three.
    QByteArray Save(std::shared_ptr<IImage> image, IImageManager* manager, int quality) override;
};

class FormatTIFF_Loader : public IImageLoader, private BaseLoader
{
public:
    bool CanLoad(const QByteArray& data) override;
    using IImageLoader::Load;
    std::shared_ptr<IImage> Load(const QByteArray& data, IImageManager* manager, int maxSide) override;
};

class FormatTIFF_Saver : public IImageSaver, private BaseSaver
{
public:
    // The quality is passed on to the encoder routine unchanged, as in the other savers.
    QByteArray Save(std::shared_ptr<IImage> image, IImageManager* manager, int quality) override;
};

class FormatHDR_Loader : public IImageLoader, private BaseLoader
{
public:
    bool CanLoad(const QByteArray& data) override;
    using IImageLoader::Load;
    std::shared_ptr<IImage> Load(const QByteArray& data, IImageManager* manager, int maxSide) override;
};

class FormatHDR_Saver : public IImageSaver, private BaseSaver
{
public:
    // Takes pictures of either data type and writes float RGB.
    QByteArray Save(std::shared_ptr<IImage> image, IImageManager* manager, int quality) override;
};

class FormatEXR_Loader : public IImageLoader, private BaseLoader
{
public:
    bool CanLoad(const QByteArray& data) override;
    using IImageLoader::Load;
    std::shared_ptr<IImage> Load(const QByteArray& data, IImageManager* manager, int maxSide) override;
};

class FormatEXR_Saver : public IImageSaver, private BaseSaver
{
public:
    QByteArray Save(std::shared_ptr<IImage> image, IImageManager* manager, int quality) override;
};
