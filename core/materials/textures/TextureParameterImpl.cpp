/*
 * Joins a parameter and the texture it owns into one unit towards the parameter's owner. Calls
 * that the texture makes on its owner land here and are passed up to the parameter's own owner, so
 * undo commands and change notices from the texture travel the same way as the parameter's. Saving
 * picks a flat or a nested XML shape by whether the texture is at its defaults, and loading
 * recognises the shape by the "texture" child.
 */
#include "materials/textures/TextureParameterImpl.h"

#include "scene/parameters/ColorParameterImpl.h"
#include "scene/parameters/ScalarParameterImpl.h"

#include <QDomDocument>
#include <QDomElement>

#include <cstring>

template <typename TBase>
const ITexture* TextureParameterImpl<TBase>::GetTexture() const
{
    return &m_texture;
}

template <typename TBase>
ITexture* TextureParameterImpl<TBase>::GetTexture()
{
    return &m_texture;
}

template <typename TBase>
ICoreInstance* TextureParameterImpl<TBase>::GetCoreInstance()
{
    return this->GetOwner()->GetCoreInstance();
}

template <typename TBase>
void TextureParameterImpl<TBase>::PushCommand(QUndoCommand* command)
{
    this->GetOwner()->PushCommand(command);
}

// The incoming id is ignored, since the texture was built with this parameter's id and GetId()
// gives the same number. Listeners of changed() run before the owner is told.
template <typename TBase>
void TextureParameterImpl<TBase>::OnParameterChanged(int)
{
    emit this->changed();
    this->GetOwner()->OnParameterChanged(this->GetId());
}

template <typename TBase>
void* TextureParameterImpl<TBase>::qt_metacast(const char* className)
{
    // IParameterOwner is the second base, so its part of the object lies at another address than
    // TBase's; the static_cast adjusts the pointer before it becomes a void*.
    if (className && std::strcmp(className, "IParameterOwner") == 0)
        return static_cast<IParameterOwner*>(this);
    return TBase::qt_metacast(className);
}

template <typename TBase>
bool TextureParameterImpl<TBase>::IsDefault() const
{
    return TBase::IsDefault() && m_texture.IsDefault();
}

template <typename TBase>
void TextureParameterImpl<TBase>::WriteXml(QDomDocument& document, QDomNode& parent, const char* name,
                                           const sModelSavingContext& context)
{
    if (m_texture.IsDefault()) {
        TBase::WriteXml(document, parent, name);
        return;
    }
    QDomElement element = document.createElement(QString::fromLatin1(name));
    parent.appendChild(element);
    TBase::WriteXml(document, element, "value");
    QDomElement textureElement = document.createElement(QStringLiteral("texture"));
    element.appendChild(textureElement);
    m_texture.WriteXml(document, textureElement, context);
}

template <typename TBase>
bool TextureParameterImpl<TBase>::ReadXml(const QDomNode& parent, const char* name, const sModelLoadingContext& context)
{
    const QDomElement element = parent.firstChildElement(QString::fromLatin1(name));
    if (element.isNull())
        return false;
    const QDomElement textureElement = element.firstChildElement(QStringLiteral("texture"));
    if (textureElement.isNull()) {
        // The element exists, so this counts as read even when its text holds no value.
        TBase::ReadXml(parent, name);
        return true;
    }
    // The outcome of reading the value is dropped here; in the nested shape the texture alone
    // decides the result.
    TBase::ReadXml(element, "value");
    return m_texture.ReadXml(textureElement, context);
}

// The member definitions are in this .cpp, so a further base class needs its own line here to
// link.
template class TextureParameterImpl<ColorParameterImpl>;
template class TextureParameterImpl<ScalarParameterImpl>;
