#pragma once

#include "IApplicationContext.h"

class QByteArray;

// What a library listing shows of a material file without building the material: true for a "material"
// document with a name, filling the name, the GUID text when the file has one and the thumbnail when it
// decodes (as the material reader decodes it). Data that is not such a document (not XML, past the XML limits,
// another root, no name) gives false and leaves out untouched.
bool ReadMaterialInformation(const QByteArray& data, IApplicationContext::sMaterialInformation& out);
