#pragma once

#include "IParameter.h"

#include <QString>

// A text, with an optional IStringParameterValidator. A disabled string parameter ignores both setters.
class IStringParameter : public IParameter
{
public:
    virtual const QString& GetValue() const = 0;
    // Passes the text through the validator, when there is one, then follows IParameter's contract.
    virtual void SetValue(const QString& text) = 0;
    // Assigns without validator, undo or owner callback; changed() when it differs.
    virtual void SetValueNoUndo(const QString& text) = 0;
};
