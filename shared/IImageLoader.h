#pragma once

#include "SharedGlobal.h"

#include "Exceptions.h"

#include <QByteArray>
#include <QObject>

#include <limits>
#include <memory>

class IImage;
class IImageManager;

// One picture decoder, made on demand by the object factory from its class key ("images.loading." and the
// format's main extension) and deleted by whoever made it, after use. Called on the thread that loads.
class SHARED_EXPORT IImageLoader : public QObject
{
    Q_OBJECT

public:
    // The maxSide of a caller without a limit of its own: only the decoder's own caps apply.
    static constexpr int DecoderCapsOnly = std::numeric_limits<int>::max();

    IImageLoader();
    ~IImageLoader() override;

    // Whether the leading bytes of the whole file content carry this format's signature ("BM", "%PDF", ...).
    // Cheap; never throws.
    virtual bool CanLoad(const QByteArray& data) = 0;
    // Decodes the whole file content into a picture made through the manager (CreateImage or CreateImageFromData).
    // Null means the data was not decoded and the manager goes on to the next decoder; a decoding error throws
    // ImageFormatException and ends the whole load. A picture with a side longer than maxSide (>= 1) is refused
    // from its header, before any pixel is decoded or allocated, with ImageTooLargeException.
    virtual std::shared_ptr<IImage> Load(const QByteArray& data, IImageManager* manager, int maxSide) = 0;
    // With the decoder's own caps only.
    std::shared_ptr<IImage> Load(const QByteArray& data, IImageManager* manager)
    {
        return Load(data, manager, DecoderCapsOnly);
    }
};

// A decoder's refusal of a picture whose header declares a side beyond the caller's maxSide:
// "Image size <width>x<height> is too large".
class SHARED_EXPORT ImageTooLargeException : public ImageFormatException
{
public:
    explicit ImageTooLargeException(const QString& message);
    ImageTooLargeException(const ImageTooLargeException& other);
    ImageTooLargeException(ImageTooLargeException&& other) noexcept;
    ImageTooLargeException& operator=(const ImageTooLargeException& other);
    ImageTooLargeException& operator=(ImageTooLargeException&& other) noexcept;
    ~ImageTooLargeException() override;
};
