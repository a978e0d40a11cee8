#pragma once

#include <QString>

class IStringParameter;

// Decides what a string parameter stores for a proposed text. A parameter made without one accepts every
// text. No destructor: it is a further base of the object that validates.
class IStringParameterValidator
{
public:
    // The text to store instead of proposed; the parameter's current value refuses the edit, which then
    // comes to nothing.
    virtual QString Validate(const IStringParameter* parameter, QString proposed) = 0;
};
