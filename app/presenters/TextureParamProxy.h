#pragma once

#include "BooleanParamProxy.h"
#include "EnumParamProxy.h"
#include "FileNameParamProxy.h"
#include "ScalarParamProxy.h"
#include "Vec2ParamProxy.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <array>

class ITexture;

// One texture slot shown to QML: a proxy per setting of the texture and its preview picture. The texture is not
// owned and may go first; the children then read as detached. GUI thread.
class TextureParamProxy : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString preview READ GetPreview NOTIFY previewChanged)

public:
    // Number of settings, children and map keys.
    static constexpr int ChildCount = 19;

    TextureParamProxy(QString title, ITexture* texture);
    ~TextureParamProxy() override;

    TextureParamProxy(const TextureParamProxy&) = delete;
    TextureParamProxy& operator=(const TextureParamProxy&) = delete;

    // "title", the children under "enabled", "fileName", "normalMap", "invert", "mapping", "filtering", "repeat",
    // "offset", "rotation", "cropLeft", "cropTop", "cropRight", "cropBottom", "wrapX", "wrapY", "brightness",
    // "contrast", "gamma" and "channel", and this proxy under "texture".
    const QVariantMap& GetMap() const;
    // The children in the order of the map's keys above.
    std::array<ParamProxy*, ChildCount> GetChildren();

    // The texture's preview as a "data:image/png;base64," URL, made on the first read and remade on a change only
    // once read; "" while the texture has no picture, which is asked again at the next read.
    QString GetPreview() const;

    // Applies every child's value of the texture proxy under the source map's "texture" to the same child here, one
    // parameter edit each, "Enabled" excepted. A source that holds no texture proxy copies nothing. True.
    bool CopySettingsFrom(const QVariant& source);

signals:
    void previewChanged();

public slots:
    void onPreviewChanged();

private:
    void UpdatePreview() const;

    const QString m_sTitle;
    QPointer<ITexture> m_pTexture;
    BooleanParamProxy m_enabled;
    FileNameParamProxy m_fileName;
    BooleanParamProxy m_normalMap;
    BooleanParamProxy m_invert;
    EnumParamProxy m_mapping;
    EnumParamProxy m_filtering;
    Vec2ParamProxy m_repeat;
    Vec2ParamProxy m_offset;
    ScalarParamProxy m_rotation;
    ScalarParamProxy m_cropLeft;
    ScalarParamProxy m_cropTop;
    ScalarParamProxy m_cropRight;
    ScalarParamProxy m_cropBottom;
    EnumParamProxy m_wrapX;
    EnumParamProxy m_wrapY;
    ScalarParamProxy m_brightness;
    ScalarParamProxy m_contrast;
    ScalarParamProxy m_gamma;
    EnumParamProxy m_channel;
    QVariantMap m_map;
    // Null until read, and again while the texture has no picture.
    mutable QString m_sPreview;
};
