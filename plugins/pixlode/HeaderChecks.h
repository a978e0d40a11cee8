#pragma once

#include <FreeImage.h>

#include <QByteArray>

// Headers that the libraries behind the loaders mishandle, refused before any of their calls: OpenEXR headers cut off
// inside their attributes, with attributes whose size disagrees with their type or a channel list without its end
// (the library's header-only decode never returns), or with a data window beyond our limits (the library sizes its
// tables by it first); Radiance resolution lines whose counts do not fit an int (the library then writes outside its
// bitmap); TIFF directories with several samples of fewer than eight bits (an assertion in the library ends the
// process). Throws ImageFormatException; other formats and well-formed headers pass.
void CheckHeaderBeforeDecoding(FREE_IMAGE_FORMAT format, const QByteArray& data);
