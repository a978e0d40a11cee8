// The XML and variant forms of a texture's settings.
#include "materials/textures/TextureImpl.h"

#include "scene/parameters/ValueConversions.h"

#include <QDomDocument>
#include <QDomElement>

namespace {

// Left, top, right and bottom as fractions: the whole picture. FromVariantMap falls back to it
// when the map has no crop.
const glm::vec4 NoCrop(0.0f, 0.0f, 1.0f, 1.0f);

} // namespace

// Element names and the bump split must stay in step with ReadXml, which looks for the same names.
void TextureImpl::WriteXml(QDomDocument& document, QDomElement& textureElement, const sModelSavingContext& context)
{
    m_enabled.WriteXml(document, textureElement, "enable");
    m_fileName.WriteXml(document, textureElement, "file", context);
    // Four separate parameters share one element, in the order left, top, right, bottom. ReadXml
    // unpacks x, y, z and w in that same order.
    WriteXmlVec4(document, textureElement, "crop",
                 glm::vec4(m_cropLeft.GetValue(), m_cropTop.GetValue(), m_cropRight.GetValue(),
                           m_cropBottom.GetValue()));
    m_wrapX.WriteXml(document, textureElement, "wrap-x");
    m_wrapY.WriteXml(document, textureElement, "wrap-y");
    m_mapping.WriteXml(document, textureElement, "mapping");
    m_filtering.WriteXml(document, textureElement, "filtering");
    m_repeat.WriteXml(document, textureElement, "repeat");
    m_offset.WriteXml(document, textureElement, "offset");
    m_rotation.WriteXml(document, textureElement, "rotation");
    m_invert.WriteXml(document, textureElement, "invert");
    // Bump textures store the normal-map switch in place of the colour adjustments and channel, so
    // those four elements are absent from their XML.
    if (m_iType == TextureTypeBump) {
        m_normalMap.WriteXml(document, textureElement, "normal-map");
        return;
    }
    m_brightness.WriteXml(document, textureElement, "brightness");
    m_contrast.WriteXml(document, textureElement, "contrast");
    m_gamma.WriteXml(document, textureElement, "gamma");
    m_channel.WriteXml(document, textureElement, "channel");
}

// A null node returns false and changes nothing. Otherwise the result is true even if child
// elements are missing, so true means that the texture element exists, not that it was complete.
bool TextureImpl::ReadXml(const QDomNode& textureElement, const sModelLoadingContext& context)
{
    if (textureElement.isNull())
        return false;
    m_enabled.ReadXml(textureElement, "enable");
    m_fileName.ReadXml(textureElement, "file", context);
    // Without a crop element the current crop stays. This differs from FromVariantMap, where a
    // missing crop resets to the whole picture.
    if (!textureElement.firstChildElement(QStringLiteral("crop")).isNull()) {
        // Starts from the current crop, so a component that the read does not set is written back
        // with its old value.
        glm::vec4 crop(m_cropLeft.GetValue(), m_cropTop.GetValue(), m_cropRight.GetValue(), m_cropBottom.GetValue());
        ReadXmlVec4(crop, textureElement, "crop");
        m_cropLeft.SetValueNoUndo(crop.x);
        m_cropTop.SetValueNoUndo(crop.y);
        m_cropRight.SetValueNoUndo(crop.z);
        m_cropBottom.SetValueNoUndo(crop.w);
    }
    m_wrapX.ReadXml(textureElement, "wrap-x");
    m_wrapY.ReadXml(textureElement, "wrap-y");
    m_mapping.ReadXml(textureElement, "mapping");
    m_filtering.ReadXml(textureElement, "filtering");
    m_repeat.ReadXml(textureElement, "repeat");
    m_offset.ReadXml(textureElement, "offset");
    m_rotation.ReadXml(textureElement, "rotation");
    m_invert.ReadXml(textureElement, "invert");
    if (m_iType == TextureTypeBump) {
        m_normalMap.ReadXml(textureElement, "normal-map");
    } else {
        m_brightness.ReadXml(textureElement, "brightness");
        m_contrast.ReadXml(textureElement, "contrast");
        m_gamma.ReadXml(textureElement, "gamma");
        m_channel.ReadXml(textureElement, "channel");
    }
    // Both calls come after the last setting is read, so they work on the complete new state, not
    // on a mix of old and new values. Move them up and the settings read later would be missed.
    UpdateTransform();
    Reload();
    return true;
}

// Flags, file name, wrap and mapping are written in all cases; the other keys appear under the
// conditions below. The defaults in FromVariantMap therefore belong to this format and must be
// changed together with it.
QVariantMap TextureImpl::ToVariantMap() const
{
    QVariantMap map;
    map.insert(QStringLiteral("flags"), GetFlags());
    map.insert(QStringLiteral("filename"), m_fileName.GetValue());
    // Left out when there is no crop; the reader then assumes 0, 0, 1, 1.
    if (m_bCrop) {
        const float crop[4] = {m_cropLeft.GetValue(), m_cropTop.GetValue(), m_cropRight.GetValue(),
                               m_cropBottom.GetValue()};
        FloatsToVariantMap(map, QStringLiteral("crop"), crop, 4);
    }
    const int wrap[2] = {m_wrapX.GetValue(), m_wrapY.GetValue()};
    IntsToVariantMap(map, QStringLiteral("wrap"), wrap, 2);
    map.insert(QStringLiteral("mapping"), m_mapping.GetValue());
    // The three transform keys are written or left out together. Without them the reader takes
    // repeat 1, offset 0 and rotation 0.
    if (m_bTransform) {
        Vec2ToVariantMap(map, QStringLiteral("repeat"), m_repeat.GetValue());
        Vec2ToVariantMap(map, QStringLiteral("offset"), m_offset.GetValue());
        map.insert(QStringLiteral("rotation"), m_rotation.GetValue());
    }
    // One changed value writes all three: contrast 0.2 alone also stores brightness 0 and gamma 1.
    // The tested neutral values equal the reader's defaults, so leaving the keys out loses
    // nothing.
    if (m_brightness.GetValue() != 0.0f || m_contrast.GetValue() != 0.0f || m_gamma.GetValue() != 1.0f) {
        map.insert(QStringLiteral("brightness"), m_brightness.GetValue());
        map.insert(QStringLiteral("contrast"), m_contrast.GetValue());
        map.insert(QStringLiteral("gamma"), m_gamma.GetValue());
    }
    if (IsSingleValue() && m_channel.GetValue() != 0)
        map.insert(QStringLiteral("channel"), m_channel.GetValue());
    if (m_filtering.GetValue() != 1)
        map.insert(QStringLiteral("filtering"), m_filtering.GetValue());
    return map;
}

// Gathers all values into locals, compares them with the current state and applies them in one
// SetValues call. Missing keys fall into two groups: crop, repeat, offset, rotation, brightness,
// contrast and gamma go to neutral values, while flags, file name, wrap, mapping, filtering and
// channel keep their current ones. An empty map is different: it returns at once and resets
// nothing.
void TextureImpl::FromVariantMap(const QVariantMap& map)
{
    if (map.isEmpty())
        return;
    const int flags = map.value(QStringLiteral("flags"), GetFlags()).toInt();
    const QString fileName = map.value(QStringLiteral("filename"), m_fileName.GetValue()).toString();
    // Filled with the neutral crop before reading, so an absent key resets an earlier crop.
    float crop[4] = {NoCrop.x, NoCrop.y, NoCrop.z, NoCrop.w};
    FloatsFromVariantMap(map, QStringLiteral("crop"), crop, 4);
    // Filled with the current modes, unlike the crop above, so an absent key leaves wrapping as it
    // is.
    int wrap[2] = {m_wrapX.GetValue(), m_wrapY.GetValue()};
    IntsFromVariantMap(map, QStringLiteral("wrap"), wrap, 2);
    const int mapping = map.value(QStringLiteral("mapping"), m_mapping.GetValue()).toInt();
    const glm::vec2 repeat = Vec2FromVariantMap(map, QStringLiteral("repeat"), glm::vec2(1.0f));
    const glm::vec2 offset = Vec2FromVariantMap(map, QStringLiteral("offset"), glm::vec2(0.0f));
    const float rotation = map.value(QStringLiteral("rotation"), 0.0f).toFloat();
    const float brightness = map.value(QStringLiteral("brightness"), 0.0f).toFloat();
    const float contrast = map.value(QStringLiteral("contrast"), 0.0f).toFloat();
    const float gamma = map.value(QStringLiteral("gamma"), 1.0f).toFloat();
    const int filtering = map.value(QStringLiteral("filtering"), m_filtering.GetValue()).toInt();
    const int channel = map.value(QStringLiteral("channel"), m_channel.GetValue()).toInt();

    const glm::vec4 cropValue(crop[0], crop[1], crop[2], crop[3]);
    const glm::vec4 currentCrop(m_cropLeft.GetValue(), m_cropTop.GetValue(), m_cropRight.GetValue(),
                                m_cropBottom.GetValue());
    // Floats are compared exactly, so the smallest difference counts as a change. When all values
    // match, SetValues is skipped, and restoring an identical map does no work. A setting added to
    // this form must be added here too, or a change to it alone would be ignored.
    const bool unchanged =
        flags == GetFlags() && fileName == m_fileName.GetValue() && cropValue == currentCrop &&
        wrap[0] == m_wrapX.GetValue() && wrap[1] == m_wrapY.GetValue() && mapping == m_mapping.GetValue() &&
        repeat == m_repeat.GetValue() && offset == m_offset.GetValue() && rotation == m_rotation.GetValue() &&
        brightness == m_brightness.GetValue() && contrast == m_contrast.GetValue() && gamma == m_gamma.GetValue() &&
        filtering == m_filtering.GetValue() && channel == m_channel.GetValue();
    if (unchanged)
        return;
    // The low three bits of flags are split into separate switches: flags 5 passes true, false and
    // true, in the order of bits 0, 1 and 2. These positions must agree with GetFlags, which
    // supplies the value that ToVariantMap stores.
    SetValues((flags & 1) != 0, fileName, cropValue, wrap[0], wrap[1], mapping, repeat, offset, rotation,
              ((flags >> 1) & 1) != 0, brightness, contrast, gamma, ((flags >> 2) & 1) != 0, filtering, channel);
}
