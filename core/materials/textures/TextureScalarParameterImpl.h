#pragma once

#include "materials/textures/TextureParameterImpl.h"
#include "scene/parameters/ScalarParameterImpl.h"

#include <QVariantMap>

// A number that a picture can replace or modulate (see TextureParameterImpl.h). Its file form is value x scale.
class TextureScalarParameterImpl : public TextureParameterImpl<ScalarParameterImpl>
{
    Q_OBJECT

public:
    // textureType is an eTextureType.
    TextureScalarParameterImpl(float value, float min, float max, int precision, int id, IParameterOwner* owner,
                               float scale, int textureType);

    // Implementation only API.

    // {"value": the value (not x scale), "image": the texture's map}.
    QVariantMap ToVariantMap() const;
    // The texture from "image" first, then "value" through the clamping no-undo setter (missing reads as 0). An
    // empty map changes nothing.
    void FromVariantMap(const QVariantMap& map);
};
