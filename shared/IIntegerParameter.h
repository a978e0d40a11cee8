#pragma once

#include "IParameter.h"

// An int within [min, max]. Setters clamp to the range and then follow IParameter's contract.
class IIntegerParameter : public IParameter
{
public:
    virtual int GetMin() const = 0;
    virtual int GetMax() const = 0;
    virtual int GetValue() const = 0;
    virtual void SetValue(int value) = 0;
    virtual void SetValueNoUndo(int value) = 0;
};
