#pragma once

#include "BaseLoader.h"

#include "IImageLoader.h"
#include "IImageSaver.h"

// The FreeImage formats. The objects hold nothing: each serves one call of the image manager. Loaders decode through
// BaseLoader.

class FormatBMP_Loader : public IImageLoader, private BaseLoader
{
public:
    bool CanLoad(const QByteArray& data) override;
    std::shared_ptr<IImage> Load(const QByteArray& data, IImageManager* manager) override;
};

class FormatBMP_Saver : public IImageSaver
{
public:
    QByteArray Save(std::shared_ptr<IImage> image, IImageManager* manager, int quality) override;
};

class FormatPNG_Loader : public IImageLoader, private BaseLoader
{
public:
    bool CanLoad(const QByteArray& data) override;
    std::shared_ptr<IImage> Load(const QByteArray& data, IImageManager* manager) override;
};

class FormatPNG_Saver : public IImageSaver
{
public:
    QByteArray Save(std::shared_ptr<IImage> image, IImageManager* manager, int quality) override;
};

class FormatJPG_Loader : public IImageLoader, private BaseLoader
{
public:
    bool CanLoad(const QByteArray& data) override;
    std::shared_ptr<IImage> Load(const QByteArray& data, IImageManager* manager) override;
};

class FormatJPG_Saver : public IImageSaver
{
public:
    QByteArray Save(std::shared_ptr<IImage> image, IImageManager* manager, int quality) override;
};

class FormatTIFF_Loader : public IImageLoader, private BaseLoader
{
public:
    bool CanLoad(const QByteArray& data) override;
    std::shared_ptr<IImage> Load(const QByteArray& data, IImageManager* manager) override;
};

class FormatTIFF_Saver : public IImageSaver
{
public:
    QByteArray Save(std::shared_ptr<IImage> image, IImageManager* manager, int quality) override;
};

class FormatHDR_Loader : public IImageLoader, private BaseLoader
{
public:
    bool CanLoad(const QByteArray& data) override;
    std::shared_ptr<IImage> Load(const QByteArray& data, IImageManager* manager) override;
};

class FormatHDR_Saver : public IImageSaver
{
public:
    QByteArray Save(std::shared_ptr<IImage> image, IImageManager* manager, int quality) override;
};

class FormatEXR_Loader : public IImageLoader, private BaseLoader
{
public:
    bool CanLoad(const QByteArray& data) override;
    std::shared_ptr<IImage> Load(const QByteArray& data, IImageManager* manager) override;
};

class FormatEXR_Saver : public IImageSaver
{
public:
    QByteArray Save(std::shared_ptr<IImage> image, IImageManager* manager, int quality) override;
};
