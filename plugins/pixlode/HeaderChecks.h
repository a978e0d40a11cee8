#pragma once

#include <FreeImage.h>

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Headers that the libraries behind the loaders mishandle, refused before any of their calls: OpenEXR headers cut off
// inside their attributes, with attributes whose size disagrees with their type or a channel list without its end
// (the library's header-only decode never returns), with a data window beyond our limits or the caller's maxSide, or
// tiled with tiles of no pixel or larger than the picture, an unknown level or rounding mode, or more tiles or chunks
// than the file holds offsets for (the library sizes its tables by the window, the tiles and the chunk count first);
// Radiance resolution lines whose counts do not fit an int (the library then writes outside its bitmap) or pass
// maxSide, or that fewer bytes follow than the smallest coding of so many pixels takes; TIFF directories with several
// samples of fewer than eight bits, or such samples in separate planes (an assertion in the library ends the
// process); JPEG frames beyond our limits or maxSide, or whose blocks the bytes cannot hold (the header-only decode
// already takes a progressive picture's coefficients). Throws as CheckDeclaredSize for sizes, else
// ImageFormatException; other formats and well-formed headers pass. Returns the bytes to decode: the data, or for an
// OpenEXR file whose tiled data window starts left of or above the origin (which the library misreads) a copy with
// the window moved to the origin, the same picture since tiles count from the window's corner.
QByteArray CheckHeaderBeforeDecoding(FREE_IMAGE_FORMAT format, const QByteArray& data, int maxSide);

// A size that a header declares, before anything is decoded: a side beyond the caller's maxSide throws
// ImageTooLargeException, a size PixlodeLimits refuses ImageFormatException, both "Image size %1x%2 is too large".
void CheckDeclaredSize(qint64 width, qint64 height, int maxSide);
// The caller's maxSide alone, for decoders that refuse beyond PixlodeLimits in words of their own.
void CheckCallerMaxSide(qint64 width, qint64 height, int maxSide);
