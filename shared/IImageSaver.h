#pragma once

#include "SharedGlobal.h"

#include <QByteArray>
#include <QObject>

#include <memory>

class IImage;
class IImageManager;

// One picture encoder, made by IImageManager::CreateImageSaver; the caller holds it. Callers cast created
// encoders through this class's meta-object (it has no interface id).
class SHARED_EXPORT IImageSaver : public QObject
{
    Q_OBJECT

public:
    IImageSaver();
    ~IImageSaver() override;

    // The encoded file content. The saver first converts the picture through the manager (the second
    // IImageManager::ConvertImage) to the layout and data type it writes; quality 0..100 matters to lossy formats
    // only. Encoding failures throw an Exception subclass. Any thread, one call at a time per encoder.
    virtual QByteArray Save(std::shared_ptr<IImage> image, IImageManager* manager, int quality) = 0;
};
