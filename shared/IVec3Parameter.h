#pragma once

#include "IParameter.h"

#include <glm/glm.hpp>

// Three floats shown with GetPrecision() decimals. Setters ignore a value with a NaN or infinite component,
// then follow IParameter's contract.
class IVec3Parameter : public IParameter
{
public:
    virtual int GetPrecision() const = 0;
    virtual const glm::vec3& GetValue() const = 0;
    virtual void SetValue(const glm::vec3& value) = 0;
    virtual void SetValueNoUndo(const glm::vec3& value) = 0;
};
