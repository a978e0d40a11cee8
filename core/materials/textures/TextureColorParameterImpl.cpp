/*
 * Saves and restores a colour together with its texture as one variant map. Alpha is left out when
 * saving and set to 1 when loading.
 */
#include "materials/textures/TextureColorParameterImpl.h"

#include "scene/parameters/ValueConversions.h"

TextureColorParameterImpl::TextureColorParameterImpl(const glm::vec3& colour, int id, IParameterOwner* owner,
                                                     int textureType)
    : TextureParameterImpl(textureType, colour, id, owner)
{
}

QVariantMap TextureColorParameterImpl::ToVariantMap() const
{
    QVariantMap map;
    Vec3ToVariantMap(map, QStringLiteral("color"), glm::vec3(GetValue()));
    map.insert(QStringLiteral("image"), m_texture.ToVariantMap());
    return map;
}

void TextureColorParameterImpl::FromVariantMap(const QVariantMap& map)
{
    if (map.isEmpty())
        return;
    // Applied before the colour is examined, so the texture is restored even if the colour turns
    // out to be unusable.
    m_texture.FromVariantMap(map.value(QStringLiteral("image")).toMap());
    const QVariantList colour = map.value(QStringLiteral("color")).toList();
    if (colour.size() != 3)
        return;
    // Collected here first, so a list such as [1, "x", 0] leaves the old colour whole instead of
    // half replaced.
    glm::vec3 rgb;
    for (int component = 0; component < 3; ++component) {
        bool number = false;
        rgb[component] = colour[component].toFloat(&number);
        if (!number)
            return;
    }
    if (IsStorableValue(rgb))
        m_value = glm::vec4(rgb, 1.0f);
}
