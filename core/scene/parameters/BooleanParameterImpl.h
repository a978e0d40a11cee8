#pragma once

#include "scene/parameters/ValueParameterImpl.h"

#include "IBooleanParameter.h"

class QDomDocument;
class QDomNode;

// See IBooleanParameter.h.
class BooleanParameterImpl : public ValueParameterImpl<IBooleanParameter, bool>
{
    Q_OBJECT

public:
    BooleanParameterImpl(bool value, int id, IParameterOwner* owner);

    // Implementation only API.
    // The element's text as an integer, non-zero for true; the value stays when it is no integer. Assigns
    // without changed(); true when an integer was read.
    bool ReadXml(const QDomNode& parent, const char* name);
    // "1" or "0".
    void WriteXml(QDomDocument& document, QDomNode& parent, const char* name) const;
};
