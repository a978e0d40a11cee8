#pragma once

#include "scene/parameters/ValueParameterImpl.h"

#include "IStringParameter.h"

class IStringParameterValidator;
class QDomDocument;
class QDomNode;

// See IStringParameter.h. The validator is optional and not owned; it must outlive the parameter.
class StringParameterImpl : public ValueParameterImpl<IStringParameter, QString>
{
    Q_OBJECT

public:
    StringParameterImpl(const QString& text, int id, IParameterOwner* owner, IStringParameterValidator* validator);

    void SetValue(const QString& text) override;
    void SetValueNoUndo(const QString& text) override;

    // Implementation only API.
    // The element's text, assigned without changed(); true when the element exists.
    bool ReadXml(const QDomNode& parent, const char* name);
    void WriteXml(QDomDocument& document, QDomNode& parent, const char* name) const;

private:
    IStringParameterValidator* m_pValidator;
};
