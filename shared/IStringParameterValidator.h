#pragma once

#include <QString>

class IStringParameter;

// Decides what a string parameter stores for a proposed text. A parameter made without one accepts every
// text. A further base of the object that validates, never deleted through it: a protected destructor.
class IStringParameterValidator
{
public:
    // The text to store instead of proposed; the parameter's current value refuses the edit, which then
    // comes to nothing.
    virtual QString Validate(const IStringParameter* parameter, QString proposed) = 0;

protected:
    ~IStringParameterValidator() = default;
};
