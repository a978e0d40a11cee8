/*
 * Adds a precision and an XML round trip to the three-component vector parameter, whose value and
 * setters come from ValueParameterImpl.
 */
#include "scene/parameters/Vec3ParameterImpl.h"

#include "scene/parameters/ValueConversions.h"

Vec3ParameterImpl::Vec3ParameterImpl(const glm::vec3& value, int precision, int id, IParameterOwner* owner)
    : ValueParameterImpl(value, id, owner), m_iPrecision(precision)
{
}

int Vec3ParameterImpl::GetPrecision() const
{
    return m_iPrecision;
}

bool Vec3ParameterImpl::ReadXml(const QDomNode& parent, const char* name)
{
    glm::vec3 value = m_value;
    ReadXmlVec3(value, parent, name);
    // The copy is tested as a whole, so one non-finite component keeps all three old ones, as in
    // the setters.
    if (IsStorableValue(value))
        m_value = value;
    return true;
}

void Vec3ParameterImpl::WriteXml(QDomDocument& document, QDomNode& parent, const char* name) const
{
    WriteXmlVec3(document, parent, name, m_value);
}
