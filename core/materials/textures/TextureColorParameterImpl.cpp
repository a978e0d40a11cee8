#include "materials/textures/TextureColorParameterImpl.h"

#include "scene/parameters/ValueConversions.h"

#include <QDomDocument>
#include <QDomElement>

TextureColorParameterImpl::TextureColorParameterImpl(const glm::vec3& colour, int id, IParameterOwner* owner,
                                                     int textureType)
    : ColorParameterImpl(colour, id, owner), m_texture(this, id, textureType)
{
}

const ITexture* TextureColorParameterImpl::GetTexture() const
{
    return &m_texture;
}

ITexture* TextureColorParameterImpl::GetTexture()
{
    return &m_texture;
}

ICoreInstance* TextureColorParameterImpl::GetCoreInstance()
{
    return GetOwner()->GetCoreInstance();
}

void TextureColorParameterImpl::PushCommand(QUndoCommand* command)
{
    GetOwner()->PushCommand(command);
}

void TextureColorParameterImpl::OnParameterChanged(int)
{
    emit changed();
    GetOwner()->OnParameterChanged(GetId());
}

bool TextureColorParameterImpl::IsDefault() const
{
    return ColorParameterImpl::IsDefault() && m_texture.IsDefault();
}

void TextureColorParameterImpl::WriteXml(QDomDocument& document, QDomNode& parent, const char* name,
                                         const sModelSavingContext& context)
{
    if (m_texture.IsDefault()) {
        ColorParameterImpl::WriteXml(document, parent, name);
        return;
    }
    QDomElement element = document.createElement(QString::fromLatin1(name));
    parent.appendChild(element);
    ColorParameterImpl::WriteXml(document, element, "value");
    QDomElement textureElement = document.createElement(QStringLiteral("texture"));
    element.appendChild(textureElement);
    m_texture.WriteXml(document, textureElement, context);
}

bool TextureColorParameterImpl::ReadXml(const QDomNode& parent, const char* name, const sModelLoadingContext& context)
{
    const QDomElement element = parent.firstChildElement(QString::fromLatin1(name));
    if (element.isNull())
        return false;
    const QDomElement textureElement = element.firstChildElement(QStringLiteral("texture"));
    if (textureElement.isNull())
        return ColorParameterImpl::ReadXml(parent, name);
    ColorParameterImpl::ReadXml(element, "value");
    return m_texture.ReadXml(textureElement, context);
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
    m_texture.FromVariantMap(map.value(QStringLiteral("image")).toMap());
    const QVariantList colour = map.value(QStringLiteral("color")).toList();
    if (colour.size() != 3)
        return;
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
