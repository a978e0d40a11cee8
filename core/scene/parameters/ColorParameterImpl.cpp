/*
 * Keeps a colour with alpha but compares, reads and writes only red, green and blue, so alpha
 * never reaches the XML.
 */
#include "scene/parameters/ColorParameterImpl.h"

#include "scene/parameters/ValueConversions.h"

#include <QDomElement>

ColorParameterImpl::ColorParameterImpl(const glm::vec3& rgb, int id, IParameterOwner* owner)
    : ValueParameterImpl(glm::vec4(rgb, 1.0f), id, owner), m_default(rgb)
{
}

const ITexture* ColorParameterImpl::GetTexture() const
{
    return nullptr;
}

ITexture* ColorParameterImpl::GetTexture()
{
    return nullptr;
}

bool ColorParameterImpl::IsDefault() const
{
    return glm::vec3(m_value) == m_default;
}

bool ColorParameterImpl::ReadXml(const QDomNode& parent, const char* name)
{
    const QDomElement element = parent.firstChildElement(QString::fromLatin1(name));
    if (element.isNull())
        return false;
    const glm::vec3 rgb = Vec3FromString(element.text(), glm::vec3(m_value));
    // A refused value leaves the colour as it was, yet the result is still true, since it tells
    // only that the element was found.
    if (IsStorableValue(rgb))
        m_value = glm::vec4(rgb, m_value.a);
    return true;
}

void ColorParameterImpl::WriteXml(QDomDocument& document, QDomNode& parent, const char* name) const
{
    WriteXmlVec3(document, parent, name, glm::vec3(m_value));
}
