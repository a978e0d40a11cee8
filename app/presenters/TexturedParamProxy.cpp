/*
 * Holds the optional texture proxy of a parameter; until FindTexture() is given a texture, the
 * getters return nothing and setTexture() answers false.
 */
#include "TexturedParamProxy.h"

#include "TextureParamProxy.h"

TexturedParamProxy::TexturedParamProxy(QString title, QString textureTitle)
    : ParamProxy(std::move(title)), m_sTextureTitle(std::move(textureTitle))
{
}

// Defined here because the unique_ptr needs the complete TextureParamProxy to delete it.
TexturedParamProxy::~TexturedParamProxy() = default;

QVariant TexturedParamProxy::GetTexture() const
{
    return m_pTextureProxy ? QVariant(m_pTextureProxy->GetMap()) : QVariant();
}

TextureParamProxy* TexturedParamProxy::GetTextureProxy() const
{
    return m_pTextureProxy.get();
}

bool TexturedParamProxy::setTexture(const QVariant& source)
{
    return m_pTextureProxy && m_pTextureProxy->CopySettingsFrom(source);
}

void TexturedParamProxy::FindTexture(ITexture* texture)
{
    // Later textures are ignored, so pointers already handed out in the map stay valid.
    if (!m_pTextureProxy && texture)
        m_pTextureProxy = std::make_unique<TextureParamProxy>(m_sTextureTitle, texture);
}
