#pragma once

#include "scene/parameters/ValueParameterImpl.h"

#include "IIntegerParameter.h"

class QDomDocument;
class QDomNode;

// See IIntegerParameter.h. The value given at construction is stored as it is.
class IntegerParameterImpl : public ValueParameterImpl<IIntegerParameter, int>
{
    Q_OBJECT

public:
    IntegerParameterImpl(int value, int min, int max, int id, IParameterOwner* owner);

    int GetMin() const override;
    int GetMax() const override;
    void SetValue(int value) override;
    // Compares the input before clamping, so an input that clamps to the current value still emits changed().
    void SetValueNoUndo(int value) override;

    // Implementation only API.
    // The element's integer, then clamped to the range whether or not one was read. Assigns without
    // changed(); true when an integer was read.
    bool ReadXml(const QDomNode& parent, const char* name);
    void WriteXml(QDomDocument& document, QDomNode& parent, const char* name) const;

private:
    int Clamp(int value) const;

    int m_iMin;
    int m_iMax;
};
