/*
 * Wraps a texture's settings in child proxies and offers them to QML as one map. The constructor
 * binds each child to its parameter and files it under its key; the map also holds this object
 * itself, which is how CopySettingsFrom() gets from a source map back to the other proxy's
 * children. The preview is a cached string, filled by the first read and refreshed by the
 * texture's change signal.
 */
#include "TextureParamProxy.h"

#include "ITexture.h"

#include <QBuffer>
#include <QImage>

namespace {

// Paired by index with GetChildren(), so both lists must keep the same order: 0 is "enabled" with
// m_enabled, 18 is "channel" with m_channel. A new setting needs an entry in both and a higher
// ChildCount.
const char* const ChildKeys[TextureParamProxy::ChildCount] = {
    "enabled", "fileName",   "normalMap", "invert",  "mapping",   "filtering",  "repeat",
    "offset",  "rotation",   "cropLeft",  "cropTop", "cropRight", "cropBottom", "wrapX",
    "wrapY",   "brightness", "contrast",  "gamma",   "channel"};

// The texture's parameter, or null without a texture.
template <class TParameter>
TParameter* Setting(ITexture* texture, TParameter* (ITexture::*getter)())
{
    return texture ? (texture->*getter)() : nullptr;
}

} // namespace

TextureParamProxy::TextureParamProxy(QString title, ITexture* texture)
    : m_sTitle(std::move(title)), m_pTexture(texture),
      m_enabled(QStringLiteral("Enabled"), Setting(texture, &ITexture::GetEnabledParameter)),
      m_fileName(QStringLiteral("File"), Setting(texture, &ITexture::GetFileNameParameter)),
      m_normalMap(QStringLiteral("Normal Map"), Setting(texture, &ITexture::GetNormalMapParameter)),
      m_invert(QStringLiteral("Invert"), Setting(texture, &ITexture::GetInvertParameter)),
      m_mapping(QStringLiteral("Mapping"), Setting(texture, &ITexture::GetMappingParameter)),
      m_filtering(QStringLiteral("Filtering"), Setting(texture, &ITexture::GetFilteringParameter)),
      m_repeat(QStringLiteral("Repeat"), Setting(texture, &ITexture::GetRepeatParameter)),
      m_offset(QStringLiteral("Offset"), Setting(texture, &ITexture::GetOffsetParameter)),
      m_rotation(QStringLiteral("Rotation"), Setting(texture, &ITexture::GetRotationParameter)),
      m_cropLeft(QStringLiteral("Left"), Setting(texture, &ITexture::GetCropLeftParameter)),
      m_cropTop(QStringLiteral("Top"), Setting(texture, &ITexture::GetCropTopParameter)),
      m_cropRight(QStringLiteral("Right"), Setting(texture, &ITexture::GetCropRightParameter)),
      m_cropBottom(QStringLiteral("Bottom"), Setting(texture, &ITexture::GetCropBottomParameter)),
      m_wrapX(QStringLiteral("Wrap X"), Setting(texture, &ITexture::GetWrapXParameter)),
      m_wrapY(QStringLiteral("Wrap Y"), Setting(texture, &ITexture::GetWrapYParameter)),
      m_brightness(QStringLiteral("Brightness"), Setting(texture, &ITexture::GetBrightnessParameter)),
      m_contrast(QStringLiteral("Contrast"), Setting(texture, &ITexture::GetContrastParameter)),
      m_gamma(QStringLiteral("Gamma"), Setting(texture, &ITexture::GetGammaParameter)),
      m_channel(QStringLiteral("Channel"), Setting(texture, &ITexture::GetChannelParameter))
{
    m_map.insert(QStringLiteral("title"), m_sTitle);
    const std::array<ParamProxy*, ChildCount> children = GetChildren();
    for (int i = 0; i < ChildCount; ++i)
        m_map.insert(QLatin1String(ChildKeys[i]), QVariant::fromValue<QObject*>(children[i]));
    // CopySettingsFrom() looks for this entry in the map it is given.
    m_map.insert(QStringLiteral("texture"), QVariant::fromValue<QObject*>(this));
    if (texture)
        connect(texture, &ITexture::previewChanged, this, &TextureParamProxy::onPreviewChanged);
}

TextureParamProxy::~TextureParamProxy()
{
    // Cuts the connection before the members are destroyed, which the base destructor would do
    // only afterwards. The pointer is null when the texture went first.
    if (m_pTexture)
        disconnect(m_pTexture, nullptr, this, nullptr);
}

const QVariantMap& TextureParamProxy::GetMap() const
{
    return m_map;
}

std::array<ParamProxy*, TextureParamProxy::ChildCount> TextureParamProxy::GetChildren()
{
    return {&m_enabled, &m_fileName,   &m_normalMap, &m_invert,  &m_mapping,   &m_filtering,  &m_repeat,
            &m_offset,  &m_rotation,   &m_cropLeft,  &m_cropTop, &m_cropRight, &m_cropBottom, &m_wrapX,
            &m_wrapY,   &m_brightness, &m_contrast,  &m_gamma,   &m_channel};
}

QString TextureParamProxy::GetPreview() const
{
    // Null stands for both "not read yet" and "no picture", so either case asks the texture again.
    if (m_sPreview.isNull())
        UpdatePreview();
    return m_sPreview;
}

bool TextureParamProxy::CopySettingsFrom(const QVariant& source)
{
    // Each step tolerates a wrong source: a variant that is no map gives an empty map, a missing
    // key an invalid variant, and that a null object, which the cast passes on as null.
    auto* other = qobject_cast<TextureParamProxy*>(source.toMap().value(QStringLiteral("texture")).value<QObject*>());
    if (!other)
        return true;
    const std::array<ParamProxy*, ChildCount> targets = GetChildren();
    // Both arrays come from the same function, so equal indexes name the same setting and the same
    // kind of proxy.
    const std::array<ParamProxy*, ChildCount> sources = other->GetChildren();
    // From 1: the target's own "Enabled" stays.
    for (int i = 1; i < ChildCount; ++i)
        targets[i]->SetValue(sources[i]->GetValue());
    return true;
}

void TextureParamProxy::onPreviewChanged()
{
    // A preview nobody has read is not made.
    if (!m_sPreview.isNull())
        UpdatePreview();
    // Sent even when nothing was remade, so that a reader that got "" before asks again.
    emit previewChanged();
}

void TextureParamProxy::UpdatePreview() const
{
    const QImage image = m_pTexture ? m_pTexture->GetPreview() : QImage();
    if (image.isNull()) {
        // Has to be a null string, as GetPreview() and onPreviewChanged() test isNull().
        m_sPreview = QString();
        return;
    }
    // The buffer writes straight into png, so the image is encoded in memory without a file.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // Base64 is plain ASCII, so Latin-1 converts it without loss.
    m_sPreview = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}
