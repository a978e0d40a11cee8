#pragma once

#include "SharedGlobal.h"

#include <QByteArray>
#include <QObject>

#include <memory>

class IImage;
class IImageManager;

// One picture decoder, made on demand by the object factory from its class key ("images.loading." and the
// format's main extension) and deleted by whoever made it, after use. Called on the thread that loads.
class SHARED_EXPORT IImageLoader : public QObject
{
    Q_OBJECT

public:
    IImageLoader();
    ~IImageLoader() override;

    // Whether the leading bytes of the whole file content carry this format's signature ("BM", "%PDF", ...).
    // Cheap; never throws.
    virtual bool CanLoad(const QByteArray& data) = 0;
    // Decodes the whole file content into a picture made through the manager (CreateImage or CreateImageFromData).
    // Null means the data was not decoded and the manager goes on to the next decoder; a decoding error throws
    // ImageFormatException and ends the whole load.
    virtual std::shared_ptr<IImage> Load(const QByteArray& data, IImageManager* manager) = 0;
};
