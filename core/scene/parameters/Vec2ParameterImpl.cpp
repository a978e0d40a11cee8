#include "scene/parameters/Vec2ParameterImpl.h"

#include "scene/parameters/Finite.h"
#include "scene/parameters/SetParameterCommand.h"
#include "scene/parameters/ValueConversions.h"

Vec2ParameterImpl::Vec2ParameterImpl(const glm::vec2& value, int precision, int id, IParameterOwner* owner)
    : ParameterImplBase(id, owner), m_iPrecision(precision), m_value(value)
{
}

int Vec2ParameterImpl::GetPrecision() const
{
    return m_iPrecision;
}

const glm::vec2& Vec2ParameterImpl::GetValue() const
{
    return m_value;
}

void Vec2ParameterImpl::SetValue(const glm::vec2& value)
{
    if (value == m_value || !IsFinite(value))
        return;
    PushCommand(new SetParameterCommand<Vec2ParameterImpl, glm::vec2>(this, SceneOfOwner(GetOwner()), GetId(), &m_value,
                                                                  m_value, value));
}

void Vec2ParameterImpl::SetValueNoUndo(const glm::vec2& value)
{
    if (value == m_value || !IsFinite(value))
        return;
    m_value = value;
    emit changed();
}

bool Vec2ParameterImpl::ReadXml(const QDomNode& parent, const char* name)
{
    glm::vec2 value = m_value;
    ReadXmlVec2(value, parent, name);
    if (IsFinite(value))
        m_value = value;
    return true;
}

void Vec2ParameterImpl::WriteXml(QDomDocument& document, QDomNode& parent, const char* name) const
{
    WriteXmlVec2(document, parent, name, m_value);
}
