#pragma once

#include "scene/parameters/ValueParameterImpl.h"

#include "IVec2Parameter.h"

class QDomDocument;
class QDomNode;

// See IVec2Parameter.h.
class Vec2ParameterImpl : public ValueParameterImpl<IVec2Parameter, glm::vec2>
{
    Q_OBJECT

public:
    Vec2ParameterImpl(const glm::vec2& value, int precision, int id, IParameterOwner* owner);

    int GetPrecision() const override;

    // Implementation only API.
    // The element's vector text with the current value as default; a text with a non-finite number keeps the
    // value. Assigns without changed(); always true.
    bool ReadXml(const QDomNode& parent, const char* name);
    void WriteXml(QDomDocument& document, QDomNode& parent, const char* name) const;

private:
    int m_iPrecision;
};
