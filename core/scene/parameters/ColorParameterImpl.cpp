#include "scene/parameters/ColorParameterImpl.h"

#include "scene/parameters/Finite.h"
#include "scene/parameters/SetParameterCommand.h"
#include "scene/parameters/ValueConversions.h"

#include <QDomElement>

ColorParameterImpl::ColorParameterImpl(const glm::vec3& rgb, int id, IParameterOwner* owner)
    : ParameterImplBase(id, owner), m_value(rgb, 1.0f), m_default(rgb)
{
}

const glm::vec4& ColorParameterImpl::GetValue() const
{
    return m_value;
}

void ColorParameterImpl::SetValue(const glm::vec4& value)
{
    if (value == m_value || !IsFinite(value))
        return;
    PushCommand(new SetParameterCommand<ColorParameterImpl, glm::vec4>(this, SceneOfOwner(GetOwner()), GetId(), &m_value,
                                                                m_value, value));
}

void ColorParameterImpl::SetValueNoUndo(const glm::vec4& value)
{
    if (value == m_value || !IsFinite(value))
        return;
    m_value = value;
    emit changed();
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
    if (IsFinite(rgb))
        m_value = glm::vec4(rgb, m_value.a);
    return true;
}

void ColorParameterImpl::WriteXml(QDomDocument& document, QDomNode& parent, const char* name) const
{
    WriteXmlVec3(document, parent, name, glm::vec3(m_value));
}
