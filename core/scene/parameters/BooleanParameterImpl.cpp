#include "scene/parameters/BooleanParameterImpl.h"

#include "scene/parameters/SetParameterCommand.h"
#include "scene/parameters/ValueConversions.h"

BooleanParameterImpl::BooleanParameterImpl(bool value, int id, IParameterOwner* owner)
    : ParameterImplBase(id, owner), m_bValue(value)
{
}

bool BooleanParameterImpl::GetValue() const
{
    return m_bValue;
}

void BooleanParameterImpl::SetValue(bool value)
{
    if (value == m_bValue)
        return;
    PushCommand(new SetParameterCommand<BooleanParameterImpl, bool>(this, SceneOfOwner(GetOwner()), GetId(), &m_bValue,
                                                             m_bValue, value));
}

void BooleanParameterImpl::SetValueNoUndo(bool value)
{
    if (value == m_bValue)
        return;
    m_bValue = value;
    emit changed();
}

bool BooleanParameterImpl::ReadXml(const QDomNode& parent, const char* name)
{
    return ReadXmlBool(m_bValue, parent, name);
}

void BooleanParameterImpl::WriteXml(QDomDocument& document, QDomNode& parent, const char* name) const
{
    WriteXmlBool(document, parent, name, m_bValue);
}
