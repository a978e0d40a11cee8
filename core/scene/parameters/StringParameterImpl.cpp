#include "scene/parameters/StringParameterImpl.h"

#include "scene/parameters/SetParameterCommand.h"
#include "scene/parameters/ValueConversions.h"

#include "IStringParameterValidator.h"

StringParameterImpl::StringParameterImpl(const QString& text, int id, IParameterOwner* owner,
                                         IStringParameterValidator* validator)
    : ParameterImplBase(id, owner), m_sText(text), m_pValidator(validator)
{
}

const QString& StringParameterImpl::GetValue() const
{
    return m_sText;
}

void StringParameterImpl::SetValue(const QString& text)
{
    if (!IsEnabled())
        return;
    const QString candidate = m_pValidator ? m_pValidator->Validate(this, text) : text;
    if (candidate == m_sText)
        return;
    PushCommand(new SetParameterCommand<StringParameterImpl, QString>(this, SceneOfOwner(GetOwner()), GetId(), &m_sText,
                                                               m_sText, candidate));
}

void StringParameterImpl::SetValueNoUndo(const QString& text)
{
    if (!IsEnabled() || text == m_sText)
        return;
    m_sText = text;
    emit changed();
}

bool StringParameterImpl::ReadXml(const QDomNode& parent, const char* name)
{
    return ReadXmlString(m_sText, parent, name);
}

void StringParameterImpl::WriteXml(QDomDocument& document, QDomNode& parent, const char* name) const
{
    WriteXmlString(document, parent, name, m_sText);
}
