#pragma once

#include "IParameter.h"

#include <QString>

// The index of one option of a fixed or list-backed table. Setters clamp the index to [0, count - 1] and
// then follow IParameter's contract.
class IEnumParameter : public IParameter
{
public:
    virtual int GetCount() const = 0;
    // The index must lie in [0, count - 1].
    virtual QString GetItemText(int index) const = 0;
    virtual int GetValue() const = 0;
    virtual void SetValue(int index) = 0;
    virtual void SetValueNoUndo(int index) = 0;
};
