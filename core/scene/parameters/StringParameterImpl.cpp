/*
 * Stores a text that an optional validator may replace first: SetValue passes on what Validate
 * returns, while SetValueNoUndo and ReadXml take the text as given. A disabled parameter ignores
 * both setters but can still be filled by ReadXml.
 */
#include "scene/parameters/StringParameterImpl.h"

#include "scene/parameters/ValueConversions.h"

#include "IStringParameterValidator.h"

StringParameterImpl::StringParameterImpl(const QString& text, int id, IParameterOwner* owner,
                                         IStringParameterValidator* validator)
    : ValueParameterImpl(text, id, owner), m_pValidator(validator)
{
}

void StringParameterImpl::SetValue(const QString& text)
{
    if (!IsEnabled())
        return;
    ValueParameterImpl::SetValue(m_pValidator ? m_pValidator->Validate(this, text) : text);
}

void StringParameterImpl::SetValueNoUndo(const QString& text)
{
    if (IsEnabled())
        ValueParameterImpl::SetValueNoUndo(text);
}

bool StringParameterImpl::ReadXml(const QDomNode& parent, const char* name)
{
    // A missing element leaves the current text; an empty element replaces it with an empty one.
    return ReadXmlString(m_value, parent, name);
}

void StringParameterImpl::WriteXml(QDomDocument& document, QDomNode& parent, const char* name) const
{
    WriteXmlString(document, parent, name, m_value);
}
