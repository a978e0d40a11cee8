#include "scene/parameters/Vec3ParameterImpl.h"

#include "scene/parameters/Finite.h"
#include "scene/parameters/SetParameterCommand.h"
#include "scene/parameters/ValueConversions.h"

Vec3ParameterImpl::Vec3ParameterImpl(const glm::vec3& value, int precision, int id, IParameterOwner* owner)
    : ParameterImplBase(id, owner), m_iPrecision(precision), m_value(value)
{
}

int Vec3ParameterImpl::GetPrecision() const
{
    return m_iPrecision;
}

const glm::vec3& Vec3ParameterImpl::GetValue() const
{
    return m_value;
}

void Vec3ParameterImpl::SetValue(const glm::vec3& value)
{
    if (value == m_value || !IsFinite(value))
        return;
    PushCommand(new SetParameterCommand<Vec3ParameterImpl, glm::vec3>(this, SceneOfOwner(GetOwner()), GetId(), &m_value,
                                                                  m_value, value));
}

void Vec3ParameterImpl::SetValueNoUndo(const glm::vec3& value)
{
    if (value == m_value || !IsFinite(value))
        return;
    m_value = value;
    emit changed();
}

bool Vec3ParameterImpl::ReadXml(const QDomNode& parent, const char* name)
{
    glm::vec3 value = m_value;
    ReadXmlVec3(value, parent, name);
    if (IsFinite(value))
        m_value = value;
    return true;
}

void Vec3ParameterImpl::WriteXml(QDomDocument& document, QDomNode& parent, const char* name) const
{
    WriteXmlVec3(document, parent, name, m_value);
}
