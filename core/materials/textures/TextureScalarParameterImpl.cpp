#include "materials/textures/TextureScalarParameterImpl.h"

#include <QDomDocument>
#include <QDomElement>

TextureScalarParameterImpl::TextureScalarParameterImpl(float value, float min, float max, int precision, int id,
                                                       IParameterOwner* owner, float scale, int textureType)
    : ScalarParameterImpl(value, min, max, precision, id, owner, scale), m_texture(this, id, textureType)
{
}

const ITexture* TextureScalarParameterImpl::GetTexture() const
{
    return &m_texture;
}

ITexture* TextureScalarParameterImpl::GetTexture()
{
    return &m_texture;
}

ICoreInstance* TextureScalarParameterImpl::GetCoreInstance()
{
    return GetOwner()->GetCoreInstance();
}

void TextureScalarParameterImpl::PushCommand(QUndoCommand* command)
{
    GetOwner()->PushCommand(command);
}

void TextureScalarParameterImpl::OnParameterChanged(int)
{
    emit changed();
    GetOwner()->OnParameterChanged(GetId());
}

bool TextureScalarParameterImpl::IsDefault() const
{
    return ScalarParameterImpl::IsDefault() && m_texture.IsDefault();
}

void TextureScalarParameterImpl::WriteXml(QDomDocument& document, QDomNode& parent, const char* name,
                                          const sModelSavingContext& context)
{
    if (m_texture.IsDefault()) {
        ScalarParameterImpl::WriteXml(document, parent, name);
        return;
    }
    QDomElement element = document.createElement(QString::fromLatin1(name));
    parent.appendChild(element);
    ScalarParameterImpl::WriteXml(document, element, "value");
    QDomElement textureElement = document.createElement(QStringLiteral("texture"));
    element.appendChild(textureElement);
    m_texture.WriteXml(document, textureElement, context);
}

bool TextureScalarParameterImpl::ReadXml(const QDomNode& parent, const char* name, const sModelLoadingContext& context)
{
    const QDomElement element = parent.firstChildElement(QString::fromLatin1(name));
    if (element.isNull())
        return false;
    const QDomElement textureElement = element.firstChildElement(QStringLiteral("texture"));
    if (textureElement.isNull()) {
        ScalarParameterImpl::ReadXml(parent, name);
        return true;
    }
    ScalarParameterImpl::ReadXml(element, "value");
    return m_texture.ReadXml(textureElement, context);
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
