#pragma once

#include "IImage.h"

#include <QString>

#include <glm/glm.hpp>

#include <memory>

class IImageManager;

// The running application's image manager (TestApplicationContext) with the test codecs, registered once per
// program. Textures reach it through the application, as in the program.
IImageManager* TestImageManager();

// A picture filled with one colour.
std::shared_ptr<IImage> FilledPicture(int width, int height, IImage::eFormat format, IImage::eDataType type,
                                      const glm::vec4& colour);

// Writes a PNG of that size and colour (opaque) and returns its absolute path.
QString WritePng(const QString& path, int width, int height);
