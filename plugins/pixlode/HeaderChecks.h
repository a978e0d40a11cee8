#pragma once

#include <FreeImage.h>

#include <QByteArray>

// Headers that the libraries behind the loaders mishandle, refused before any of their calls: an OpenEXR header cut
// off inside its attributes (the library's header-only decode never returns) and a Radiance resolution line whose
// counts do not fit an int (the library then writes outside its bitmap). Throws ImageFormatException; other formats
// and well-formed headers pass.
void CheckHeaderBeforeDecoding(FREE_IMAGE_FORMAT format, const QByteArray& data);
