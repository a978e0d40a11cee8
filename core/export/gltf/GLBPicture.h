#pragma once

#include "IImage.h"

#include <QByteArray>
#include <QSize>
#include <QStringList>

#include <memory>

class IImageManager;
class IImageSaver;

// What the glTF export reads of its options for a picture.
struct sGlbPictureOptions
{
    int maxTextureSize = 2048;    // largest side, unless the picture's file is white-listed
    int textureSizeShift = 0;     // halvings after the power-of-two rounding
    QStringList textureWhiteList; // file names (exact) that may keep up to 8192 pixels a side
};

// One picture as the export stores it.
struct sGlbPicture
{
    std::shared_ptr<IImage> image; // the picture encoded: resized, as bytes, grey where it was nearly so
    QByteArray bytes;
    bool jpeg = false; // else PNG
};

// Each side: NearestPowerOfTwo, shifted right by shift, 1 when below 2, limit when above it.
QSize GlbPictureSize(int width, int height, int shift, int limit);

// The picture step of the glTF export: resized to its glTF size (triangle filter, byte data, format kept) when the
// size or data type differ, made grey when RGB and nearly grey, encoded by png and, for a PNG above 4096 bytes of a
// grey or RGB picture, by jpeg, the JPEG kept only when it saves more than 4096 bytes. Every encode uses quality 90.
// The picture keeps its file name. Throws ImageFormatException "Unable to encode texture '<file>'" when picture has
// no pixels or png gives no bytes, and what the image manager throws; an empty JPEG only loses the choice. Safe to
// call on several threads at once with savers of their own.
sGlbPicture EncodeGlbPicture(std::shared_ptr<IImage> picture, const sGlbPictureOptions& options, IImageManager& images,
                             IImageSaver& png, IImageSaver& jpeg);
