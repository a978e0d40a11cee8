/*
 * Holds an integer to a fixed range: both setters and ReadXml pass their number through Clamp.
 * SetValue hands the clamped number to the base class, while the other two write the inherited
 * m_value themselves.
 */
#include "scene/parameters/IntegerParameterImpl.h"

#include "scene/parameters/ValueConversions.h"

#include <algorithm>

IntegerParameterImpl::IntegerParameterImpl(int value, int min, int max, int id, IParameterOwner* owner)
    : ValueParameterImpl(value, id, owner), m_iMin(min), m_iMax(max)
{
}

int IntegerParameterImpl::GetMin() const
{
    return m_iMin;
}

int IntegerParameterImpl::GetMax() const
{
    return m_iMax;
}

void IntegerParameterImpl::SetValue(int value)
{
    ValueParameterImpl::SetValue(Clamp(value));
}

void IntegerParameterImpl::SetValueNoUndo(int value)
{
    if (value == m_value)
        return;
    m_value = Clamp(value);
    emit changed();
}

bool IntegerParameterImpl::ReadXml(const QDomNode& parent, const char* name)
{
    const bool read = ReadXmlInt(m_value, parent, name);
    // ReadXmlInt leaves m_value alone on failure, so this can still move a value from construction
    // into the range.
    m_value = Clamp(m_value);
    return read;
}

void IntegerParameterImpl::WriteXml(QDomDocument& document, QDomNode& parent, const char* name) const
{
    WriteXmlInt(document, parent, name, m_value);
}

int IntegerParameterImpl::Clamp(int value) const
{
    // On the range 0 to 10, -3 gives 0, 7 stays 7 and 12 gives 10.
    return value <= m_iMin ? m_iMin : std::min(value, m_iMax);
}
