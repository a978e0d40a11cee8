#pragma once

#include "scene/parameters/ValueParameterImpl.h"

#include "IEnumParameter.h"

class QDomDocument;
class QDomNode;

// See IEnumParameter.h. The options are a static, null-terminated table of Latin-1 texts; the index given at
// construction is stored as it is.
class EnumParameterImpl : public ValueParameterImpl<IEnumParameter, int>
{
    Q_OBJECT

public:
    EnumParameterImpl(int index, const char* const* options, int id, IParameterOwner* owner);

    int GetCount() const override;
    // An empty text for an index outside the options.
    QString GetItemText(int index) const override;
    void SetValue(int index) override;
    void SetValueNoUndo(int index) override;

    // Implementation only API.
    // The element's integer, then the index clamped to the options whether or not one was read. Assigns
    // without changed(); true when an integer was read.
    bool ReadXml(const QDomNode& parent, const char* name);
    void WriteXml(QDomDocument& document, QDomNode& parent, const char* name) const;

private:
    int Clamp(int index) const;

    const char* const* m_pOptions;
    int m_iCount;
};
