#include "scene/parameters/IntegerParameterImpl.h"

#include "scene/parameters/SetParameterCommand.h"
#include "scene/parameters/ValueConversions.h"

#include <algorithm>

IntegerParameterImpl::IntegerParameterImpl(int value, int min, int max, int id, IParameterOwner* owner)
    : ParameterImplBase(id, owner), m_iMin(min), m_iMax(max), m_iValue(value)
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

int IntegerParameterImpl::GetValue() const
{
    return m_iValue;
}

void IntegerParameterImpl::SetValue(int value)
{
    value = Clamp(value);
    if (value == m_iValue)
        return;
    PushCommand(new SetParameterCommand<IntegerParameterImpl, int>(this, SceneOfOwner(GetOwner()), GetId(), &m_iValue,
                                                            m_iValue, value));
}

void IntegerParameterImpl::SetValueNoUndo(int value)
{
    if (value == m_iValue)
        return;
    m_iValue = Clamp(value);
    emit changed();
}

bool IntegerParameterImpl::ReadXml(const QDomNode& parent, const char* name)
{
    const bool read = ReadXmlInt(m_iValue, parent, name);
    m_iValue = Clamp(m_iValue);
    return read;
}

void IntegerParameterImpl::WriteXml(QDomDocument& document, QDomNode& parent, const char* name) const
{
    WriteXmlInt(document, parent, name, m_iValue);
}

int IntegerParameterImpl::Clamp(int value) const
{
    return value <= m_iMin ? m_iMin : std::min(value, m_iMax);
}
