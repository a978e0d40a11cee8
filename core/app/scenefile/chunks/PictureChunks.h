#pragma once

#include <QByteArray>

#include <memory>

class IImage;
class IImageManager;

// Pictures kept in scene-file chunks as PNG files (the scene's lightmap, snapshot previews and lightmaps).

// The picture encoded by the manager's "image/png" saver at quality 90; throws as the saver does.
QByteArray EncodePngPicture(IImageManager& images, std::shared_ptr<IImage> picture);

// The picture of a chunk's bytes: null for none, for data that does not decode without placeholder (the
// manager logs why), and for a picture larger than maxSide on a side, which is logged as a warning with
// tooLargeText. The decoder refuses that size from the header, before anything is decoded.
std::shared_ptr<IImage> DecodePngPicture(IImageManager& images, const QByteArray& bytes, int maxSide, bool placeholder,
                                         const char* tooLargeText);
