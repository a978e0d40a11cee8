#pragma once

#include "scene/parameters/ValueParameterImpl.h"

#include "IVec3Parameter.h"

class QDomDocument;
class QDomNode;

// See IVec3Parameter.h.
class Vec3ParameterImpl : public ValueParameterImpl<IVec3Parameter, glm::vec3>
{
    Q_OBJECT

public:
    Vec3ParameterImpl(const glm::vec3& value, int precision, int id, IParameterOwner* owner);

    int GetPrecision() const override;

    // Implementation only API.
    // The element's vector text with the current value as default; a text with a non-finite number keeps the
    // value. Assigns without changed(); always true.
    bool ReadXml(const QDomNode& parent, const char* name);
    void WriteXml(QDomDocument& document, QDomNode& parent, const char* name) const;

private:
    int m_iPrecision;
};
