#pragma once

#include "materials/textures/TextureParameterImpl.h"
#include "scene/parameters/ColorParameterImpl.h"

#include <QVariantMap>

// A colour that a picture can replace or modulate (see TextureParameterImpl.h).
class TextureColorParameterImpl : public TextureParameterImpl<ColorParameterImpl>
{
    Q_OBJECT

public:
    // Alpha starts at 1; textureType is an eTextureType.
    TextureColorParameterImpl(const glm::vec3& colour, int id, IParameterOwner* owner, int textureType);

    // Implementation only API.

    // {"color": [r, g, b], "image": the texture's map}.
    QVariantMap ToVariantMap() const;
    // The texture from "image" first; the colour from "color" when it is a list of exactly three numbers (alpha
    // 1, without changed()). An empty map changes nothing.
    void FromVariantMap(const QVariantMap& map);
};
