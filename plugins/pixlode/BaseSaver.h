#pragma once

#include "BaseLoader.h"

#include <QByteArray>

#include <memory>

class IImage;

// The encoding core of the raster savers: copies a picture already in the encoder's layout into a FreeImage bitmap
// and encodes it into memory. Float pictures hold sRGB-encoded values and files linear ones, so DoSaveFloat undoes
// the sRGB curve. Stateless, any thread.
// A picture of the wrong data type or format (or none) throws InvalidParameterException naming the entry point and
// "pImage"; encoding failures throw ImageFormatException.
class BaseSaver
{
public:
    // Gray Byte, written as an 8-bit bitmap.
    static QByteArray DoSave8(FREE_IMAGE_FORMAT format, std::shared_ptr<IImage> image, int flags);
    // RGB Byte, written as a 24-bit bitmap.
    static QByteArray DoSave24(FREE_IMAGE_FORMAT format, std::shared_ptr<IImage> image, int flags);
    // RGBA Byte, written as a 32-bit bitmap.
    static QByteArray DoSave32(FREE_IMAGE_FORMAT format, std::shared_ptr<IImage> image, int flags);
    // RGB Float, written as linear float RGB; OpenEXR keeps every component within [-65000, 65000], which half
    // floats can hold.
    static QByteArray DoSaveFloat(FREE_IMAGE_FORMAT format, std::shared_ptr<IImage> image, int flags);
    // The file's bytes. The flags count for JPEG only (its quality); every other format has its own. JPEG and TIFF
    // carry lcms2's sRGB profile.
    static QByteArray Encode(BitmapPtr bitmap, FREE_IMAGE_FORMAT format, int flags);
};
