/*
 * Ties a boolean parameter to its XML text: reading writes straight into the stored value, past
 * the setters, and writing passes that value on.
 */
#include "scene/parameters/BooleanParameterImpl.h"

#include "scene/parameters/ValueConversions.h"

BooleanParameterImpl::BooleanParameterImpl(bool value, int id, IParameterOwner* owner)
    : ValueParameterImpl(value, id, owner)
{
}

bool BooleanParameterImpl::ReadXml(const QDomNode& parent, const char* name)
{
    return ReadXmlBool(m_value, parent, name);
}

void BooleanParameterImpl::WriteXml(QDomDocument& document, QDomNode& parent, const char* name) const
{
    WriteXmlBool(document, parent, name, m_value);
}
