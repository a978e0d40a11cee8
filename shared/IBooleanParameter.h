#pragma once

#include "IParameter.h"

// A bool value. Setters follow IParameter's contract.
class IBooleanParameter : public IParameter
{
public:
    virtual bool GetValue() const = 0;
    virtual void SetValue(bool value) = 0;
    virtual void SetValueNoUndo(bool value) = 0;
};
