/*
 * Adds a precision and an XML round trip to the two-component vector parameter, whose value and
 * setters come from ValueParameterImpl.
 */
#include "scene/parameters/Vec2ParameterImpl.h"

#include "scene/parameters/ValueConversions.h"

Vec2ParameterImpl::Vec2ParameterImpl(const glm::vec2& value, int precision, int id, IParameterOwner* owner)
    : ValueParameterImpl(value, id, owner), m_iPrecision(precision)
{
}

int Vec2ParameterImpl::GetPrecision() const
{
    return m_iPrecision;
}

bool Vec2ParameterImpl::ReadXml(const QDomNode& parent, const char* name)
{
    glm::vec2 value = m_value;
    ReadXmlVec2(value, parent, name);
    // Assigning m_value skips the setters, so their finiteness rule is applied here: one bad
    // component rejects both.
    if (IsStorableValue(value))
        m_value = value;
    return true;
}

void Vec2ParameterImpl::WriteXml(QDomDocument& document, QDomNode& parent, const char* name) const
{
    WriteXmlVec2(document, parent, name, m_value);
}
