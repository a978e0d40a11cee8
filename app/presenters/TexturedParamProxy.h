#pragma once

#include "ParamProxy.h"

#include <memory>

class ITexture;
class TextureParamProxy;

// What the colour and scalar kinds show beyond the value: the texture slot of a texture-capable parameter, as a
// TextureParamProxy made the first time an update finds a texture and kept until this proxy goes, whatever is
// attached later.
class TexturedParamProxy : public ParamProxy
{
    Q_OBJECT
    Q_PROPERTY(QVariant texture READ GetTexture CONSTANT)

public:
    ~TexturedParamProxy() override;

    // The texture proxy's map; an invalid variant while there is none.
    QVariant GetTexture() const;
    // Null while there is none.
    TextureParamProxy* GetTextureProxy() const;

    // Copies the settings of the texture proxy under the source map's "texture" (TextureParamProxy::CopySettingsFrom)
    // into this one. False when this proxy has no texture proxy.
    Q_INVOKABLE bool setTexture(const QVariant& source);

protected:
    // The texture proxy takes the texture title (for example "Background map").
    TexturedParamProxy(QString title, QString textureTitle);

    // Makes the texture proxy over the texture when there is none yet and the texture is not null.
    void FindTexture(ITexture* texture);

private:
    const QString m_sTextureTitle;
    std::unique_ptr<TextureParamProxy> m_pTextureProxy;
};
