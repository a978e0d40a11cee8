#pragma once

#include "IApplicationContext.h"

class QByteArray;
class QDomElement;
class QImage;

// What a library listing shows of a material file without building the material: true for a "material"
// document with a name, filling the name, the GUID text when the file has one and the thumbnail when it
// decodes. Data that is not such a document (not XML, past the XML limits, another root, no name) gives false
// and leaves out untouched.
bool ReadMaterialInformation(const QByteArray& data, IApplicationContext::sMaterialInformation& out);

// The picture of the material element's "thumbnail" child (base64 of an encoded picture), decoded by the
// running application's image manager. Null when there is none, it does not decode, there is no image manager,
// or a side exceeds MaxMaterialThumbnailSide.
QImage ReadMaterialThumbnail(const QDomElement& material);

// Larger thumbnails are not what a material file makes; they are dropped rather than held in memory.
constexpr int MaxMaterialThumbnailSide = 4096;
