#pragma once

#include "IParameter.h"

#include <glm/glm.hpp>

// Two floats shown with GetPrecision() decimals. Setters ignore a value with a NaN or infinite component,
// then follow IParameter's contract.
class IVec2Parameter : public IParameter
{
public:
    virtual int GetPrecision() const = 0;
    virtual const glm::vec2& GetValue() const = 0;
    virtual void SetValue(const glm::vec2& value) = 0;
    virtual void SetValueNoUndo(const glm::vec2& value) = 0;
};
