/*
 * Stores a number and its texture's settings together in one variant map and restores both from
 * such a map.
 */
#include "materials/textures/TextureScalarParameterImpl.h"

// The texture type goes first to the base constructor, which forwards the remaining arguments to
// ScalarParameterImpl in this order.
TextureScalarParameterImpl::TextureScalarParameterImpl(float value, float min, float max, int precision, int id,
                                                       IParameterOwner* owner, float scale, int textureType)
    : TextureParameterImpl(textureType, value, min, max, precision, id, owner, scale)
{
}

QVariantMap TextureScalarParameterImpl::ToVariantMap() const
{
    QVariantMap map;
    map.insert(QStringLiteral("value"), GetValue());
    map.insert(QStringLiteral("image"), m_texture.ToVariantMap());
    return map;
}

void TextureScalarParameterImpl::FromVariantMap(const QVariantMap& map)
{
    if (map.isEmpty())
        return;
    m_texture.FromVariantMap(map.value(QStringLiteral("image")).toMap());
    SetValueNoUndo(map.value(QStringLiteral("value")).toFloat());
}
